// Keys on a port, the capability table, the layout identifier and the
// device exception.
#include <cstring>

#include "internal.h"

namespace dkn {

using detail::Decimal;

// ---------------------------------------------------------------------------
Exception::Exception() : vrn::Exception(), errorCode(0)
{
}

// The composed text is not copied: the copy composes its own.
Exception::Exception(const Exception &other) : vrn::Exception(), errorCode(other.errorCode)
{
    vrn::Exception::operator=(other);
}

Exception &Exception::operator=(const Exception &other)
{
    if (this != &other) {
        vrn::Exception::operator=(other);
        errorCode = other.errorCode;
    }
    return *this;
}

Exception::~Exception() = default;

// ---------------------------------------------------------------------------
const std::uint8_t CapabilityTable[kCapabilityRows][kCapabilityVersions] = {
    {0, 1, 1, 1, 2, 3, 4},
    {1, 0, 1, 1, 0, 1, 0},
    {0, 1, 1, 1, 0, 1, 0},
    {0, 0, 0, 0, 1, 0, 1},
    {0, 0, 0, 0, 0, 1, 0},
    {0, 0, 0, 0, 0, 0, 1},
    {0, 1, 1, 1, 0, 1, 0},
    {0, 1, 1, 1, 1, 1, 1},
    {0, 0, 1, 1, 1, 1, 1},
    {0, 0, 1, 1, 1, 1, 1},
    {0, 0, 1, 1, 1, 1, 1},
    {0, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 0, 0},
    {0, 1, 1, 1, 1, 0, 0},
    {10, 10, 10, 10, 1, 10, 1},
    {72, 8, 8, 8, 8, 8, 8},
};

const LayoutIdentifier layoutIdentifier = {
    0x00090001u, 0x0000u, 0x1200u, {0x80, 0x02, 0x00, 0x00, 0xC0, 0x6B, 0x51, 0x61}};

void LayoutIdentifier::GetBytes(std::uint8_t out[16]) const
{
    // Shifting instead of copying the struct gives the same bytes on any host: data1 0x00090001
    // goes out as 01 00 09 00.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(data1 >> (8 * i));
    out[4] = static_cast<std::uint8_t>(data2);
    out[5] = static_cast<std::uint8_t>(data2 >> 8);
    out[6] = static_cast<std::uint8_t>(data3);
    out[7] = static_cast<std::uint8_t>(data3 >> 8);
    std::memcpy(out + 8, data4, 8);
}

bool LayoutIdentifier::Matches(const std::uint8_t bytes[16]) const
{
    std::uint8_t own[16];
    GetBytes(own);
    return std::memcmp(own, bytes, 16) == 0;
}

// ---------------------------------------------------------------------------
namespace {
constexpr std::size_t kConfigMarkOffset = 18; // byte of ZebBoxConfig
} // namespace

Box::Box() : selectedEntry(0), flags(0), port(nullptr), index(0)
{
    std::memset(&config, 0, sizeof config);
    std::memset(&data, 0, sizeof data);
}

// An attached box calls its port here, so the port must outlive the box.
Box::~Box()
{
    if ((flags & Attached) && port)
        port->ReleaseBox(static_cast<int>(index), this);
    flags = 0;
}

void Box::Attach(Port *newPort, std::uint32_t newIndex)
{
    if (flags & Attached) {
        // The old port is told with the old index, so this has to run before port and index are
        // replaced.
        if (port)
            port->ReleaseBox(static_cast<int>(index), this);
        flags = Attached; // both records must be read again
    } else {
        flags |= Attached;
    }
    port = newPort;
    index = newIndex;
    // -1 means no entry is selected; FillException then leaves the entry out of the location.
    selectedEntry = -1;
}

std::uint8_t Box::GetCapability(std::uint32_t row, std::uint32_t version)
{
    if (version < 1 || version > kCapabilityVersions || row >= kCapabilityRows)
        throw vrn::Exception(1204);
    // Versions count from 1 and columns from 0: row 14 for version 5 reads column 4, which is 1.
    return CapabilityTable[row][version - 1];
}

// A read through the port failed: the runtime's error, "no key at the port"
// reported as "key not ready".
void Box::ThrowReadFailure()
{
    // Fetched before anything else can replace the last error. The change from 8 to 7 also changes
    // the message: FillErrorCode maps 8 to 1212, but 7 to 1202 with the code as argument.
    int code = ZebGetLastError();
    if (code == 8)
        code = 7;
    ThrowError(code);
}

const ZebBoxConfig &Box::GetConfig()
{
    if (!(flags & ConfigRead)) {
        if (!(flags & Attached) || !port)
            ThrowError(7);
        if (!port->ReadBoxConfig(static_cast<int>(index), config))
            ThrowReadFailure();
        // Set only after a successful read, so a call that threw is tried again next time.
        flags |= ConfigRead;
    }
    return config;
}

const ZebBoxData &Box::GetData()
{
    if (!(flags & DataRead)) {
        if (!(flags & Attached) || !port)
            ThrowError(7);
        if (!port->ReadBoxData(static_cast<int>(index), data))
            ThrowReadFailure();
        // Must be set before GetVersion: with neither record marked as read, RawVersion would call
        // GetData again without end.
        flags |= DataRead;
        // The slot count is not used; the call is made for its exception 1204 when the effective
        // version is outside 1 to 7.
        GetCapability(kCapabilityEntrySlots, static_cast<std::uint32_t>(GetVersion()));
    }
    return data;
}

// The version in the data record wins over the one in the configuration. On each path the
// configuration has been read by the time this returns, which GetVersion relies on.
int Box::RawVersion()
{
    if (flags & DataRead) {
        if (!(flags & ConfigRead))
            GetConfig();
        return data.version;
    }
    if (flags & ConfigRead)
        return config.version;
    GetData();
    if (!(flags & ConfigRead))
        GetConfig();
    return data.version;
}

namespace {
// The key's identity; a key that left the list counts as "no key at the port".
const ZebSerial &Identity(Box &box)
{
    const ZebSerial *id =
        box.GetPort() ? box.GetPort()->GetBoxHeader(static_cast<int>(box.GetIndex())) : nullptr;
    // The identity points into the port's key list, so it holds only until that list is read again
    // or reset.
    if (!id)
        box.ThrowError(7);
    return *id;
}
} // namespace

int Box::GetVersion()
{
    // Has to come first, since it loads the configuration that the mark below is taken from.
    int raw = RawVersion();
    const std::uint16_t prefix = Identity(*this).prefix;
    const std::uint8_t mark = reinterpret_cast<const std::uint8_t *>(&config)[kConfigMarkOffset];
    // A set mark or a prefix above 7 lifts the version and keeps its lowest bit: 4 becomes 6 and 5
    // becomes 7.
    if (mark != 0 || prefix > 7)
        return (raw & 1) | 6;
    return raw;
}

String Box::GetVersionText()
{
    int raw = RawVersion();
    String text = Decimal(raw);
    // Raw 4 reads "4c" when the effective version is 6, otherwise "4a" for prefix 5, "4b" for
    // prefix 6 and plain "4" for the rest. Raw 5 lifted to 7 reads "5a".
    if (raw == 4) {
        if (GetVersion() == 6) {
            text += "c";
        } else {
            const std::uint16_t prefix = Identity(*this).prefix;
            if (prefix == 5)
                text += "a";
            else if (prefix == 6)
                text += "b";
        }
    } else if (raw == 5 && GetVersion() == 7) {
        text += "a";
    }
    return text;
}

bool Box::ReadExtInfo(ExtInfo &record)
{
    if (!(flags & Attached) || !port)
        ThrowError(7);
    if (port->ReadExtInfo(static_cast<int>(index), record))
        return true;
    // The port decides whether a failed read is an exception or just false; Port itself does not
    // tolerate errors.
    if (port->ToleratesErrors())
        return false;
    ThrowReadFailure();
}

void Box::FillException(
    Exception &e, int code, const String &a1, const String &a2, const String &a3)
{
    if (port)
        port->FillException(e, code, a1, a2, a3);
    else
        Port::FillErrorCode(e, code, a1, a2, a3);
    if (!(flags & Attached))
        return;
    String suffix;
    // Index and entry are shown counting from 1. The comma is written only when some text stands
    // before it, so a box without a port location starts with its own word.
    auto part = [&](int word, long long value) {
        if (!e.location.empty() || !suffix.empty())
            suffix += ", ";
        suffix += detail::LocationWord(word);
        suffix += " ";
        suffix += Decimal(value);
    };
    part(51201, static_cast<long long>(index) + 1);
    if (selectedEntry >= 0)
        part(51202, static_cast<long long>(selectedEntry) + 1);
    e.location += suffix;
}

void Box::ThrowError(int code, const String &a1, const String &a2, const String &a3)
{
    Exception e;
    // A virtual call, so a derived box that overrides FillException shapes the errors thrown here
    // too.
    FillException(e, code, a1, a2, a3);
    throw Exception(e);
}

} // namespace dkn
