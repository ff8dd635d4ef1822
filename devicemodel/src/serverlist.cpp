// The key servers of the network and the local driver's version.
#include <cstring>

#include "internal.h"

namespace dkn {

namespace {
constexpr std::uint32_t kNames = ZEB_LEVEL_1;
constexpr std::uint32_t kAddresses = ZEB_LEVEL_1 | ZEB_SERVERS_ADDRESSES;

// Every '|' becomes a NUL and one more NUL ends the list.
void ToEntries(std::vector<char> &list)
{
    // The text counts up to its first NUL, so the spare zero bytes that Read adds behind it are
    // dropped. An empty list has length 0 and becomes just two NULs.
    const std::size_t length = list.empty() ? 0 : strnlen(list.data(), list.size());
    // "a|b" in a 5-byte buffer has length 3 and ends as a, NUL, b, NUL, NUL. Entry stops at that
    // second NUL.
    list.resize(length + 2);
    list[length] = 0;
    list[length + 1] = 0;
    for (std::size_t i = 0; i < length; ++i)
        if (list[i] == '|')
            list[i] = 0;
}
} // namespace

ServerList::ServerList() : flags(0), count(0)
{
    std::memset(&driverVersion, 0, sizeof driverVersion);
}

ServerList::~ServerList() = default;

void ServerList::ThrowError(int code, const String &argument)
{
    detail::ThrowRuntimeError(code, argument);
}

unsigned ServerList::GetDriverVersion()
{
    if (!(flags & VersionKnown)) {
        ZebVersion version;
        std::memset(&version, 0, sizeof version);
        const std::uint32_t r =
            ZebQueryInfo2(0, ZEB_SUBFUNCTION_10 | ZEB_INFO_DRIVER, &version, sizeof version);
        // An answer of zero or one larger than the structure is discarded whole, and the packed
        // word of the older call is used instead: major in bits 8 to 15, minor in bits 0 to 7.
        if (r == 0 || r > sizeof version) {
            std::memset(&version, 0, sizeof version);
            const unsigned word = ZebGetVersion3(0);
            version.major = static_cast<std::uint16_t>((word >> 8) & 0xFF);
            version.minor = static_cast<std::uint16_t>(word & 0xFF);
            version.revision = 500;
        }
        // Thrown before VersionKnown is set, so a later call asks the driver again.
        if (version.major == 0)
            throw vrn::Exception(1228);
        driverVersion = version;
        flags |= VersionKnown;
    }
    // Major 9 and minor 6 give 0x0906, or 2310, so versions compare as plain integers.
    return (static_cast<unsigned>(driverVersion.major) << 8) | (driverVersion.minor & 0xFFu);
}

void ServerList::Read()
{
    if (flags & ListsRead)
        return;
    const bool withAddresses = GetDriverVersion() >= kDriverVersionAddresses;
    // Starts over whenever a list grew between two calls, a bounded number of times.
    for (int round = 0;; ++round) {
        if (round == kMaxRounds) {
            names.clear();
            addresses.clear();
            ThrowError(-1);
        }
        const std::uint32_t n = ZebEnumServers2(kNames, nullptr, 0);
        if (n == 0)
            ThrowError(-1);
        // The extra zero byte keeps the text terminated even if the call fills all n bytes.
        names.assign(static_cast<std::size_t>(n) + 1, 0);
        std::uint32_t r = ZebEnumServers2(kNames, names.data(), n);
        // A return of zero is a failure only when an error is also set.
        if (r == 0 && ZebGetLastError() != 0)
            ThrowError(-1);
        if (r > n)
            continue;
        addresses.clear();
        if (withAddresses) {
            const std::uint32_t m = ZebEnumServers2(kAddresses, nullptr, 0);
            if (m == 0)
                ThrowError(-1);
            addresses.assign(static_cast<std::size_t>(m) + 1, 0);
            r = ZebEnumServers2(kAddresses, addresses.data(), m);
            if (r == 0 && ZebGetLastError() != 0)
                ThrowError(-1);
            if (r > m)
                continue;
            // Names and addresses come from separate calls but share one index, so the names are
            // read again into a scratch buffer. For "a|b", n is 4 with the NUL, and an unchanged
            // list must return 3.
            std::vector<char> scratch(static_cast<std::size_t>(n) + 1, 0);
            r = ZebEnumServers2(kNames, scratch.data(), n);
            if (r == 0 && ZebGetLastError() != 0)
                ThrowError(-1);
            if (r != n - 1)
                continue; // the names changed meanwhile
        }
        break;
    }
    ToEntries(names);
    if (withAddresses)
        ToEntries(addresses);
    // Set last, so a read that threw is repeated by the next call.
    flags |= ListsRead;
}

// Walks from entry to entry, as their lengths differ. In a, NUL, b, c, NUL, NUL, entry 1 starts at
// 2, and entry 2 lands on the NUL at 5 and gives null.
const char *ServerList::Entry(const std::vector<char> &list, int i)
{
    if (i < 0 || list.empty())
        return nullptr;
    std::size_t at = 0;
    for (int k = 0; k < i; ++k) {
        if (at >= list.size() || list[at] == 0)
            return nullptr; // past the end
        at += strnlen(list.data() + at, list.size() - at) + 1;
    }
    if (at >= list.size() || list[at] == 0)
        return nullptr;
    return list.data() + at;
}

int ServerList::GetCount()
{
    if (flags & CountKnown)
        return count;
    Read();
    int n = 0;
    while (Entry(names, n))
        ++n;
    count = n;
    flags |= CountKnown;
    return count;
}

// The pointer leads into the list itself and is valid until Clear or the end of this object.
const char *ServerList::GetName(int i)
{
    Read();
    return Entry(names, i);
}

// Gives null for every index when the driver is older than kDriverVersionAddresses, as Read then
// leaves the addresses empty.
const char *ServerList::GetAddress(int i)
{
    Read();
    return Entry(addresses, i);
}

void ServerList::Clear()
{
    // VersionKnown stays set, because the driver's version does not depend on the lists.
    flags &= ~static_cast<unsigned>(ListsRead | CountKnown);
    names.clear();
    addresses.clear();
    count = 0;
}

} // namespace dkn
