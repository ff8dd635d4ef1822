// libFuzzer target: the runtime profile reader on any file contents. Every
// lookup must stay inside its destination and end in a NUL where it says so.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "inireader.h"

namespace {

std::string ProfilePath()
{
    char tmpl[] = "/tmp/zefuzz_profile_XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd >= 0)
        close(fd);
    return tmpl;
}

void RemoveProfile();

const std::string &Path()
{
    static const std::string path = ProfilePath();
    static const int removed = atexit(RemoveProfile);
    (void)removed;
    return path;
}

void RemoveProfile()
{
    unlink(Path().c_str());
}

void Check(const char *section, const char *key, size_t size)
{
    char dest[300];
    memset(dest, 0x7F, sizeof dest);
    size_t n = ze::ReadIniString(section, key, "default", dest, size, Path().c_str());
    if (size == 0) {
        if (n != 0 || dest[0] != 0x7F)
            __builtin_trap();
        return;
    }
    if (n > size || dest[size] != 0x7F)
        __builtin_trap();
    if (section && key && (n >= size || dest[n] != '\0' || strlen(dest) != n))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *f = fopen(Path().c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    ze::DropIniCache();
    char sections[300];
    size_t n = ze::ReadIniString(nullptr, nullptr, "", sections, sizeof sections, Path().c_str());
    const char *first = n > 1 ? sections : "Driver";
    for (size_t s : {size_t(0), size_t(1), size_t(2), size_t(5), size_t(64), size_t(299)}) {
        Check(nullptr, nullptr, s);
        Check(first, nullptr, s);
        Check(first, "SubSystem", s);
        Check("Driver", "ZELANG", s);
    }
    return 0;
}
