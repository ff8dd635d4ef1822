// Sections of the runtime profile and the values the facade reads from it.
#include "cfgsections.h"

#include <cstdlib>
#include <cstring>

#include "callframe.h"
#include "envtable.h"
#include "inireader.h"
#include "runtime.h"

namespace ze {

std::uint8_t abSubSysOrder[4] = {kSubSysKernel, kSubSysZeLan, kSubSysZeNet, 0};
bool fZedSubSysProfileRead = false;

const char *RuntimeProfilePath()
{
    const char *seam = std::getenv("ZE_PROFILE_FILE");
    return (seam && *seam) ? seam : kRuntimeProfilePath;
}

void PreloadProfile()
{
    LoadIniCache(RuntimeProfilePath());
}

const char *ProfileSectionName(int number)
{
    switch (number) {
    case 0:
        return "General";
    case 1:
    case 2:
        return "Driver";
    case 7:
        return "ZeLAN";
    case 8:
        return "User";
    case 9:
        return "ZeLAN Client";
    case 10:
        return "ZeNet Clients";
    default:
        return nullptr;
    }
}

namespace {

// The row a key records into; -1 when none.
int RowOfKey(const char *key)
{
    for (int row = 0; row < kEnvValueCount; ++row) {
        const char *name = gaevZE[row].name;
        if (std::strncmp(key, name, std::strlen(name)) == 0)
            return row;
    }
    if (std::strcmp(key, "IpPort") == 0)
        return 5;
    if (std::strcmp(key, "ConnectTimeout") == 0)
        return 11;
    if (std::strcmp(key, "SubSystem") == 0)
        return 2;
    if (std::strcmp(key, "Baudrate") == 0)
        return 6;
    if (std::strncmp(key, "SERVER", 6) == 0)
        return 4;
    return -1;
}

} // namespace

std::size_t ReadProfileValue(int number, const char *key, char *buffer, std::size_t length)
{
    if (!buffer || length == 0)
        return 0;
    const int saved = CallError();
    std::memset(buffer, 0, length);
    std::size_t n =
        ReadIniString(ProfileSectionName(number), key, "", buffer, length, RuntimeProfilePath());
    if (key) {
        int row = RowOfKey(key);
        if (row < 0) {
            SetEnvValue(kEnvValueCount, buffer); // no row: call error 4
        } else {
            const char *current = gaevZE[row].current;
            if (!current || std::strncmp(current, buffer, std::strlen(buffer)) != 0)
                SetEnvValue(static_cast<unsigned>(row), buffer);
        }
    }
    if (saved != 0)
        SetCallError(saved);
    return n;
}

const char *MatchUpperPrefix(const char *text, const char *word)
{
    for (; *word; ++text, ++word)
        if (*text == '\0' ||
            ::mtoupper(static_cast<unsigned char>(*text)) != static_cast<unsigned char>(*word))
            return nullptr;
    return text;
}

void SkipBlanks(const char **pos)
{
    while (**pos == ' ' || **pos == '\t')
        ++*pos;
}

void SkipSeparator(const char **pos)
{
    SkipBlanks(pos);
    if (**pos == ',') {
        ++*pos;
        SkipBlanks(pos);
    }
}

void ReadSubSystemOrder()
{
    if (fZedSubSysProfileRead)
        return;
    fZedSubSysProfileRead = true;
    abSubSysOrder[0] = kSubSysKernel;
    abSubSysOrder[1] = kSubSysZeLan;
    abSubSysOrder[2] = kSubSysZeNet;
    abSubSysOrder[3] = 0;
    constexpr std::size_t kRoom = 256;
    char *value = static_cast<char *>(std::malloc(kRoom + 1));
    if (!value)
        return;
    ReadProfileValue(1, "SubSystem", value, kRoom);
    value[kRoom] = '\0';
    std::size_t len = std::strlen(value);
    if (len >= 1 && len <= kRoom) {
        static const struct {
            const char *word;
            std::uint8_t code;
        } kWords[] = {{"KERNEL", kSubSysKernel}, {"ZELAN", kSubSysZeLan}, {"ZENET", kSubSysZeNet}};
        int count = 0;
        const char *p = value;
        while (*p && count < 3) {
            SkipBlanks(&p);
            for (const auto &w : kWords) {
                const char *behind = MatchUpperPrefix(p, w.word);
                if (!behind)
                    continue;
                SkipBlanks(&behind);
                if (*behind == ',' || *behind == '\0')
                    abSubSysOrder[count++] = w.code;
                break;
            }
            const char *comma = std::strchr(p, ',');
            if (!comma)
                break;
            p = comma;
            SkipSeparator(&p);
        }
        abSubSysOrder[count] = 0;
    }
    std::free(value);
}

bool SubSysOrderNames(std::uint8_t code)
{
    for (int i = 0; i < 3 && abSubSysOrder[i]; ++i)
        if (abSubSysOrder[i] == code)
            return true;
    return false;
}

} // namespace ze
