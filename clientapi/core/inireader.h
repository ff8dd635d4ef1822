// Cached reader of the runtime profile (library-internal). The file is read
// and compiled once per process; every later read uses that cache, whatever
// path it names, until DropIniCache.
#ifndef ZE_INIREADER_H
#define ZE_INIREADER_H

#include <cstddef>

namespace ze {

// Largest profile that is cached; larger, empty or unreadable files read as
// their defaults.
constexpr std::size_t kMaxProfileSize = 0xFFFE;

// section null: the names of all sections; key null: the key names of the
// first section of that name; both: the value. Each list entry ends in a NUL
// and the list in one more NUL when room is left. Values and defaults are cut
// to size - 1 characters. The result counts the bytes (lists) or characters
// (values) written; a size of 0 writes nothing and gives 0.
std::size_t ReadIniString(const char *section, const char *key, const char *def, char *dest,
    std::size_t size, const char *path);

// Reads and compiles the file into the cache unless it is cached already.
void LoadIniCache(const char *path);

// Frees the cache; the next read loads the file again.
void DropIniCache();

} // namespace ze

#endif
