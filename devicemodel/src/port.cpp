// Ports: names, numbers, key lists, key records and the texts that
// describe a port.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "internal.h"

namespace dkn {

using detail::Decimal;
using detail::Load16;
using detail::Load32;

namespace {

// A port argument of the client API: a number (flag bit 3) or a name.
inline const char *ByNumber(std::uint32_t number)
{
    // The number itself travels as the pointer's value, so it is meaningful only together with
    // ZEB_FLAG_BY_NUMBER.
    return reinterpret_cast<const char *>(static_cast<std::uintptr_t>(number));
}
inline const char *ByName(const String &name)
{
    return name.c_str();
}

constexpr std::size_t kNameOffset = sizeof(ZebPortName); // the name follows the record
constexpr std::size_t kNameBuffer = 48;
constexpr std::size_t kNameMax = 32;
constexpr std::uint32_t kItemBuffer = 40;
// A key list is this header followed by one identity per key; 80 keys take 8 + 80 * 8 = 648 bytes,
// which is Port::kScratchSize.
constexpr std::size_t kListHeader = 8;
constexpr std::size_t kIdentitySize = 8;
constexpr int kMaxListRounds = 10;

const char *const kBusWords[] = {"Local", "ISA", "EISA", "MCA", "TurbC", "PCI"};

} // namespace

// ---------------------------------------------------------------------------
Port::Port() : flags(0), subSystem(nullptr), portNumber(0), address(0)
{
}

Port::~Port()
{
    if (flags & (NameKnown | NumberKnown))
        Port::Reset();
}

std::uint32_t Port::GetSubSystemHandle() const
{
    return subSystem ? subSystem->GetHandle() : SubSystem::kLocalHandle;
}

// Tests the same flag as PortArgument. Take both without a change of NumberKnown in between, or a
// name would be passed as a number or the reverse.
std::uint32_t Port::PortFlags(std::uint32_t base) const
{
    return (flags & NumberKnown) ? (base | ZEB_FLAG_BY_NUMBER) : base;
}

const char *Port::PortArgument() const
{
    return (flags & NumberKnown) ? ByNumber(portNumber) : ByName(name);
}

void Port::SetHandle(std::uint32_t number)
{
    // Reset comes first because it zeroes the flags; run afterwards, it would also wipe the
    // NumberKnown set below.
    if (flags & (NameKnown | NumberKnown))
        Reset();
    portNumber = number;
    flags |= NumberKnown;
}

void Port::SetName(const String &newName)
{
    if (flags & (NameKnown | NumberKnown))
        Reset();
    name = newName;
    flags |= NameKnown;
}

void Port::SetSubSystem(SubSystem *newSubSystem)
{
    subSystem = newSubSystem;
    // This forgets the port's name and number as well, so the subsystem has to be set before
    // SetHandle or SetName.
    if (flags & (NameKnown | NumberKnown))
        Reset();
}

// The number, the address texts and the scratch buffer stay.
void Port::Reset()
{
    if (flags & CapabilityBuilt)
        capabilityText.clear();
    if (flags & ListRead)
        boxList.clear();
    if (flags & NameKnown)
        name.clear();
    // Dropping NumberKnown means the kept portNumber no longer counts: PortArgument goes back to
    // the name, and GetHandle looks the number up again.
    flags = 0;
}

// Asked once: a failed look-up gives "(none)" and is not repeated.
const char *Port::GetName()
{
    if (!(flags & NameKnown)) {
        // The extra byte is not offered to the call and stays zero.
        std::uint8_t buffer[kNameBuffer + 1] = {};
        std::uint32_t r = ZebQueryPort2(GetSubSystemHandle(),
            ZEB_LEVEL_1 | ZEB_SUBFUNCTION_10 | ZEB_FLAG_BY_NUMBER, ByNumber(portNumber), buffer,
            kNameBuffer);
        // A result above the buffer size or an empty name counts as a failed look-up, just like 0.
        if (r >= 1 && r <= kNameBuffer && buffer[kNameOffset] != 0) {
            const char *text = reinterpret_cast<const char *>(buffer + kNameOffset);
            name.assign(text, strnlen(text, kNameMax));
        } else {
            name = "(none)";
        }
        flags |= NameKnown;
    }
    return name.c_str();
}

// A failed look-up is tried again next time.
std::uint32_t Port::GetHandle()
{
    if (flags & NumberKnown)
        return portNumber;
    // Set before the call so that a failure returns kUnknownNumber while NumberKnown stays off.
    portNumber = kUnknownNumber;
    std::uint8_t record[16] = {};
    // The size needed (error 5) also counts: the record part is written then.
    if (ZebQueryPort2(GetSubSystemHandle(), ZEB_LEVEL_1 | ZEB_SUBFUNCTION_10, ByName(name), record,
            sizeof record) != 0) {
        portNumber = Load32(record, 4);
        flags |= NumberKnown;
    }
    return portNumber;
}

bool Port::QueryPortInfo(ZebPort &out)
{
    const char *port = PortArgument();
    // At least the full 16 bytes must be reported; 0 or a shorter record counts as failure.
    return ZebQueryPort2(GetSubSystemHandle(), PortFlags(ZEB_LEVEL_1), port, &out, 16) > 15;
}

void Port::RefreshDescription()
{
    if (flags & DescriptionBuilt)
        return;
    addressText.clear();
    description.clear();
    ZebPort info;
    std::memset(&info, 0, sizeof info);
    // Without the flag being set, both texts stay empty and the next call asks again.
    if (!QueryPortInfo(info))
        return;
    address = info.address;
    if (address != 0) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(address));
        addressText = text;
    }
    const unsigned bus = info.busType;
    // Bus type 5 with unit 0 gives "PCI[0]"; type 9, beyond the word table, gives "#9[0]"; 255
    // leaves the description empty.
    if (bus != 255) {
        String text = bus < 6 ? String(kBusWords[bus]) : String("#") + Decimal(bus);
        text += "[";
        text += Decimal(info.unit);
        text += "]";
        description = text;
    }
    flags |= DescriptionBuilt;
}

const char *Port::GetCapabilityText()
{
    if (!(flags & CapabilityBuilt)) {
        // Four groups of five characters, one for each item between bars in the answer. The item
        // "AB,XY" turns its group into "+XYAB"; an empty or absent item leaves it as it stands
        // here, such as "-  C2".
        char text[] = "-  C1-  C2-  C3-  C4";
        // The byte beyond kItemBuffer stays zero, so the string functions below find an end even
        // in a full answer.
        char buffer[kItemBuffer + 1] = {};
        const char *port = PortArgument();
        if (ZebQueryPort2(GetSubSystemHandle(), PortFlags(ZEB_LEVEL_1 | ZEB_SUBFUNCTION_20), port,
                buffer, kItemBuffer) == 0)
            ThrowError(ZebGetLastError());
        const char *item = buffer;
        for (int group = 0; group < 4 && item; ++group) {
            const char *bar = std::strchr(item, '|');
            const std::size_t length =
                bar ? static_cast<std::size_t>(bar - item) : std::strlen(item);
            char *g = text + 5 * group;
            if (length > 0) {
                // Characters the item does not have leave the group as it was.
                g[0] = '+';
                const char *comma = static_cast<const char *>(std::memchr(item, ',', length));
                if (comma) {
                    // Counts the characters after the comma, so that nothing past this item, such
                    // as the bar or the next item, is copied.
                    const std::size_t behind = length - static_cast<std::size_t>(comma - item) - 1;
                    if (behind >= 1)
                        g[1] = comma[1];
                    if (behind >= 2)
                        g[2] = comma[2];
                }
                g[3] = item[0];
                if (length >= 2)
                    g[4] = item[1];
            }
            item = bar ? bar + 1 : nullptr;
        }
        capabilityText = text;
        flags |= CapabilityBuilt;
    }
    return capabilityText.c_str();
}

void Port::ReadBoxList(bool force)
{
    if (flags & ListRead) {
        if (!force)
            return;
        // The old list and its flag go before the new read, so a read that throws leaves the list
        // unread, not stale. Pointers from GetBoxHeader end here.
        boxList.clear();
        flags &= ~static_cast<unsigned>(ListRead);
    }
    if (scratch.empty())
        scratch.assign(kScratchSize, 0);
    const std::uint32_t handle = GetSubSystemHandle();
    const std::uint32_t callFlags = PortFlags(ZEB_LEVEL_1);
    const char *port = PortArgument();
    std::uint32_t r = ZebListPort2(handle, callFlags, port, scratch.data(), kScratchSize);
    // The call returns a byte count: up to the buffer size the answer is complete, above it the
    // value is the size needed, and 0 means no answer.
    if (r != 0 && r <= kScratchSize) {
        boxList.assign(scratch.begin(), scratch.begin() + r);
        flags |= ListRead;
        return;
    }
    // More than 80 keys: read again at the exact size. The list may grow in
    // between; only an answer that fits the allocation is taken.
    for (int round = 0; r > kScratchSize; ++round) {
        if (round == kMaxListRounds) {
            boxList.clear();
            ThrowError(ZebGetLastError());
        }
        const std::uint32_t n = r;
        boxList.assign(n, 0);
        r = ZebListPort2(handle, callFlags, port, boxList.data(), n);
        if (r != 0 && r <= n) {
            boxList.resize(r);
            flags |= ListRead;
            return;
        }
    }
    // Only r of 0 gets here. The error is saved at once because it decides between a failure and a
    // port without keys.
    const int error = ZebGetLastError();
    boxList.clear();
    if (error != 0)
        ThrowError(error);
    flags |= ListRead; // no list: no keys
}

int Port::GetBoxCount()
{
    if (!(flags & ListRead))
        ReadBoxList(false);
    // The count comes from the header, not from the length of the list; GetBoxHeader checks it
    // against the bytes held.
    return boxList.size() >= kListHeader ? Load16(boxList.data(), 4) : 0;
}

const ZebSerial *Port::GetBoxHeader(int i)
{
    const std::uint32_t count = static_cast<std::uint32_t>(GetBoxCount());
    // Number of identities the bytes can really hold: a 24-byte list holds (24 - 8) / 8 = 2,
    // whatever count its header gives.
    const std::uint32_t held = boxList.size() >= kListHeader
        ? static_cast<std::uint32_t>((boxList.size() - kListHeader) / kIdentitySize)
        : 0;
    // As an unsigned value a negative index becomes huge and fails the same range check.
    const std::uint32_t u = static_cast<std::uint32_t>(i);
    if (u >= count || u >= held)
        return nullptr;
    return reinterpret_cast<const ZebSerial *>(boxList.data() + kListHeader + kIdentitySize * u);
}

int Port::FindBox(const ZebSerial &identity)
{
    const int count = GetBoxCount();
    for (int i = 0; i < count; ++i) {
        const ZebSerial *id = GetBoxHeader(i);
        // Serial and prefix must both match. The header can be null when the count exceeds the
        // identities held.
        if (id && id->serial == identity.serial && id->prefix == identity.prefix)
            return i;
    }
    return -1;
}

namespace {
// The identity of a key of the list, or null with "no key at the port" as
// the runtime's error, so that no null identity reaches the client API.
const ZebSerial *KeyIdentity(Port &port, int index)
{
    const ZebSerial *id = port.GetBoxHeader(index);
    if (!id)
        ZebSetLastError(8);
    return id;
}
} // namespace

bool Port::ReadBoxData(int i, ZebBoxData &out)
{
    const ZebSerial *id = KeyIdentity(*this, i);
    if (!id)
        return false;
    // Key calls name the port by number, so GetHandle may first look it up from the name. It does
    // not touch the key list, so id stays valid.
    return ZebListBox2(GetSubSystemHandle(), ZEB_LEVEL_1 | ZEB_FLAG_BY_NUMBER,
               ByNumber(GetHandle()), id, &out, 208) != 0;
}

bool Port::ReadExtInfo(int i, ExtInfo &record)
{
    const ZebSerial *id = KeyIdentity(*this, i);
    if (!id)
        return false;
    // The record goes both ways: the call reads the request words from it and writes the answer
    // into it.
    return ZebListBox2(GetSubSystemHandle(), ZEB_LEVEL_1 | ZEB_SUBFUNCTION_20 | ZEB_FLAG_BY_NUMBER,
               ByNumber(GetHandle()), id, &record, 44) != 0;
}

bool Port::ReadBoxConfig(int i, ZebBoxConfig &out)
{
    std::memset(&out, 0, sizeof out);
    const ZebSerial *id = KeyIdentity(*this, i);
    if (!id)
        return false;
    if (ZebListBox2(GetSubSystemHandle(), ZEB_LEVEL_1 | ZEB_SUBFUNCTION_10 | ZEB_FLAG_BY_NUMBER,
            ByNumber(GetHandle()), id, &out, 20) != 0)
        return true;
    if (ZebGetLastError() == ZEB_ERR_NOT_SUPPORTED) {
        // A key without configuration: zeros with record version 1.
        std::memset(&out, 0, sizeof out);
        out.version = 1;
        return true;
    }
    return false;
}

bool Port::GetExtMemLayout(int i, std::uint32_t size, ExtMemLayout &layout)
{
    std::memset(&layout, 0, sizeof layout);
    // Sizes whose halves do not fit the 16-bit request value and page sizes.
    if (size < 2 || size / 2 > 0xFFFFu)
        return false;
    ExtInfo request;
    std::memset(&request, 0, sizeof request);
    // The request carries the last word's index in one half: a size of 128 bytes gives 64 words
    // and the value 63.
    request.requestValue = static_cast<std::uint16_t>(size / 2 - 1);
    if (!ReadExtInfo(i, request))
        return false;
    const std::uint16_t half = static_cast<std::uint16_t>(size / 2);
    // Without the identifier, pages 0 and 4 each cover a whole half and start at 0; the other
    // pages stay empty.
    if (!layoutIdentifier.Matches(request.answer)) {
        layout.pageSize[0] = half;
        layout.pageSize[4] = half;
        return true;
    }
    layout.formatted = 1;
    for (int p = 0; p < 8; ++p)
        layout.pageSize[p] = Load16(request.answer, 16 + 2 * p);
    // One word of each half is kept out of the pages: with 64 words, 63 can be shared out.
    const std::int32_t top = static_cast<std::int32_t>(half) - 1;
    // Puts a page at the end of the room left and shrinks the room by it. With room 63, a page of
    // 16 words starts at 47; a following page of 100 is cut to 47 and starts at 0.
    auto place = [&](int p, std::int32_t &room) {
        const std::int32_t s =
            std::min<std::int32_t>(layout.pageSize[p], std::max<std::int32_t>(room, 0));
        layout.pageSize[p] = static_cast<std::uint16_t>(s);
        room -= s;
        layout.pageStart[p] = static_cast<std::uint16_t>(std::max<std::int32_t>(room, 0));
    };
    // Pages 4 to 7 and 0 to 3 fill separate halves, each from its top down, so the order of both
    // loops fixes the starts.
    std::int32_t h = top;
    for (int p = 7; p >= 4; --p)
        place(p, h);
    std::int32_t d = top;
    for (int p = 3; p >= 1; --p)
        place(p, d);
    // Page 0 takes what is left, whatever size the answer gave. With 63 words and pages 1 to 3 of
    // 16, 8 and 4, they start at 35, 51 and 59, and page 0 gets 35.
    layout.pageSize[0] = static_cast<std::uint16_t>(std::max<std::int32_t>(d, 0));
    layout.pageStart[0] = 0;
    return true;
}

// A derived port that returns true makes Box::ReadExtInfo return false on a failed read instead of
// throwing.
bool Port::ToleratesErrors()
{
    return false;
}

// Called by a box that is destroyed or attached elsewhere. This class keeps no record of its
// boxes, so it has nothing to undo.
void Port::ReleaseBox(int, Box *)
{
}

void Port::FillErrorCode(
    Exception &e, int code, const String &a1, const String &a2, const String &a3)
{
    int number;
    int errorCode = code;
    String first = a1;
    if (code > 999) {
        number = code;
        errorCode = 0;
    } else if (code == 3) {
        number = 1200;
    } else if (code == 32) {
        number = 1210;
    } else if (code == 8) {
        number = 1212;
    } else {
        // These codes have no message of their own, so the code replaces the caller's first
        // argument: 20 gives 1201 with "20", 7 gives 1202 with "7".
        number = (code >= 16 && code <= 31) ? 1201 : 1202;
        first = Decimal(code);
    }
    e.number = number;
    e.argument1 = first;
    e.argument2 = a2;
    e.argument3 = a3;
    e.errorCode = errorCode;
}

void Port::FillException(
    Exception &e, int code, const String &a1, const String &a2, const String &a3)
{
    FillErrorCode(e, code, a1, a2, a3);
    if (flags & (NameKnown | NumberKnown)) {
        String location = detail::LocationWord(51200);
        location += " ";
        // GetName may itself call the runtime, but the code has been stored by then, and a failed
        // look-up only puts "(none)" into the location.
        location += GetName();
        e.location = location;
    }
}

void Port::ThrowError(int code, const String &a1, const String &a2, const String &a3)
{
    Exception e;
    e.errorCode = 0;
    FillException(e, code, a1, a2, a3);
    throw Exception(e);
}

// ---------------------------------------------------------------------------
ExtendedPort::ExtendedPort() : Port(), next(nullptr)
{
}

// The next port is not deleted here; the chain belongs to the subsystem.
ExtendedPort::~ExtendedPort() = default;

void ExtendedPort::Reserved()
{
}

} // namespace dkn
