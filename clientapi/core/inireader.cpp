// Cached reader of the runtime profile. The compiled form is a list of
// sections with their keys in file order; keys in front of the first header
// belong to no section and are never found.
#include "inireader.h"

#include "filereader.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace ze {
namespace {

struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
};

struct Cache {
    bool cacheable = false;
    std::vector<Section> sections;
};

// Null before the first read of the process (or after DropIniCache). Never
// destroyed at exit, so that a late reader finds it still there.
Cache *gCache = nullptr;

constexpr std::size_t kMaxNameLength = 254; // section names
constexpr std::size_t kMaxItemLength = 255; // keys and values

// The profile's text: a regular file of 1 to kMaxProfileSize bytes.
bool ReadProfileText(const char *path, std::string &text)
{
    int error = 0;
    return ReadWholeFile(path, kMaxProfileSize, text, nullptr, error) == FileRead::Done &&
        !text.empty();
}

inline bool IsControl(unsigned char c)
{
    return c < 32;
}

// Compiles the profile text; false when the file is not cacheable.
bool Compile(const std::string &text, std::vector<Section> &out)
{
    // The text ends at its first NUL, as the runtime's C strings do.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text.c_str());
    bool first = true;
    Section *current = nullptr;
    Section orphan; // keys before the first header
    while (true) {
        if (first) {
            while (*p == ' ')
                ++p;
        } else {
            while (*p >= 1 && *p <= 32)
                ++p;
        }
        if (*p == 0)
            break;
        bool wasFirst = first;
        first = false;
        if (*p == ';' || *p == '\r') {
            while (*p && *p != '\n')
                ++p;
            continue;
        }
        if (*p == '\n') {
            // An empty first line: a blank line, nothing more (only blanks are
            // skipped before the first line).
            ++p;
            continue;
        }
        if (*p == '[') {
            ++p;
            const unsigned char *start = p;
            while (*p && *p != ']' && !IsControl(*p))
                ++p;
            std::size_t len = static_cast<std::size_t>(p - start);
            if (len > kMaxNameLength)
                return false;
            out.push_back(Section {std::string(reinterpret_cast<const char *>(start), len), {}});
            current = &out.back();
            while (*p && *p != '\n')
                ++p;
            continue;
        }
        if (wasFirst)
            return false; // a key line as the very first line
        const unsigned char *keyStart = p;
        while (*p && *p != '=' && !IsControl(*p))
            ++p;
        const unsigned char *keyEnd = p;
        while (keyEnd > keyStart && keyEnd[-1] == ' ')
            --keyEnd;
        std::size_t keyLen = static_cast<std::size_t>(keyEnd - keyStart);
        std::size_t valueLen = 0;
        const unsigned char *valueStart = p;
        if (*p == '=') {
            ++p;
            while (*p == ' ')
                ++p;
            valueStart = p;
            while (*p && !IsControl(*p))
                ++p;
            const unsigned char *valueEnd = p;
            while (valueEnd > valueStart && valueEnd[-1] == ' ')
                --valueEnd;
            valueLen = static_cast<std::size_t>(valueEnd - valueStart);
        }
        if (valueLen >= 2 && valueStart[0] == '"' && valueStart[valueLen - 1] == '"') {
            ++valueStart;
            valueLen -= 2;
        }
        if (keyLen > kMaxItemLength || valueLen > kMaxItemLength)
            return false;
        // A line with an empty key ("=value") names nothing: skipped.
        if (keyLen == 0)
            continue;
        Section *target = current ? current : &orphan;
        target->keys.emplace_back(std::string(reinterpret_cast<const char *>(keyStart), keyLen),
            std::string(reinterpret_cast<const char *>(valueStart), valueLen));
    }
    return true;
}

const Cache &LoadCache(const char *path)
{
    if (!gCache) {
        gCache = new Cache;
        std::string text;
        std::vector<Section> sections;
        if (ReadProfileText(path, text) && Compile(text, sections)) {
            gCache->cacheable = true;
            gCache->sections = std::move(sections);
        }
    }
    return *gCache;
}

// Copies text cut to size - 1 characters with a NUL; the characters copied.
std::size_t CopyCut(char *dest, std::size_t size, const char *text, std::size_t len)
{
    if (len > size - 1)
        len = size - 1;
    std::memcpy(dest, text, len);
    dest[len] = '\0';
    return len;
}

} // namespace

std::size_t ReadIniString(const char *section, const char *key, const char *def, char *dest,
    std::size_t size, const char *path)
{
    if (!dest || size == 0)
        return 0;
    const Cache &cache = LoadCache(path);
    if (cache.cacheable) {
        if (!section) {
            std::size_t written = 0;
            for (const Section &s : cache.sections) {
                std::size_t len = s.name.size();
                if (written + len + 2 > size)
                    break; // name, NUL and one more byte
                std::memcpy(dest + written, s.name.data(), len);
                written += len;
                dest[written++] = '\0';
            }
            if (written < size)
                dest[written++] = '\0';
            return written;
        }
        if (!key) {
            for (const Section &s : cache.sections) {
                if (strcasecmp(s.name.c_str(), section) != 0)
                    continue;
                std::size_t written = 0;
                for (const auto &kv : s.keys) {
                    std::size_t len = kv.first.size();
                    if (written + len + 1 > size)
                        break; // name and NUL
                    std::memcpy(dest + written, kv.first.data(), len);
                    written += len;
                    dest[written++] = '\0';
                }
                if (written < size)
                    dest[written++] = '\0';
                return written;
            }
        } else {
            for (const Section &s : cache.sections) {
                if (strcasecmp(s.name.c_str(), section) != 0)
                    continue;
                for (const auto &kv : s.keys)
                    if (strcasecmp(kv.first.c_str(), key) == 0)
                        return CopyCut(dest, size, kv.second.data(), kv.second.size());
            }
        }
    }
    if (!def)
        def = "";
    return CopyCut(dest, size, def, std::strlen(def));
}

void LoadIniCache(const char *path)
{
    LoadCache(path);
}

void DropIniCache()
{
    delete gCache;
    gCache = nullptr;
}

} // namespace ze
