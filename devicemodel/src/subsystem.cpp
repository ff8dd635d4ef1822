// Subsystems: the local one and those of key servers, with their ports.
#include <cstring>

#include "internal.h"

namespace dkn {

using detail::Load32;

namespace detail {

// Gives an empty text when the catalogue lacks the number.
String LocationWord(int number)
{
    String word;
    if (!vrn::LoadMessageText(String("dkne"), number, true, word))
        word.clear();
    return word;
}

// Turns a driver error into an Exception with a message number. Code -1 stands for the driver's
// last error, so no other driver call may come between the failure and this one.
void ThrowRuntimeError(int code, const String &argument)
{
    if (code == -1)
        code = ZebGetLastError();
    Exception e;
    String first = argument;
    // Codes above 999 are message numbers already; the driver's last error is kept beside them.
    // OpenServer's 1305 arrives here with error 9, 11 or 96 still set.
    if (code > 999) {
        e.number = code;
        e.errorCode = ZebGetLastError();
    } else {
        e.errorCode = code;
        switch (code) {
        case 99:
            e.number = 1308;
            break;
        case 102:
            e.number = 1307;
            break;
        case 103:
            e.number = 1310;
            break;
        case 105:
            e.number = 1306;
            break;
        // An unmapped code takes the place of the caller's argument: code 30 gives message 1202
        // with "30" as its first argument.
        default:
            e.number = 1202;
            first = Decimal(code);
            break;
        }
    }
    e.argument1 = first;
    e.argument2.clear();
    e.argument3.clear();
    throw Exception(e);
}

} // namespace detail

namespace {
constexpr std::uint32_t kSystemBuffer = 280;
// Text in an answer can start only behind the fixed structure, so this is the lowest offset
// accepted for the name.
constexpr std::uint32_t kSystemFixed = sizeof(ZebSystem);
constexpr std::size_t kNameSlot = offsetof(ZebSystem, name);
} // namespace

// ---------------------------------------------------------------------------
SubSystem::SubSystem() : flags(Open), handle(kLocalHandle)
{
    QuerySystem();
}

// Close can throw when the release fails, and an exception leaving a destructor would end the
// program.
SubSystem::~SubSystem()
{
    if (flags & Open) {
        try {
            Close();
        } catch (...) {
        }
    }
}

// No pointer to the box is kept here, so the caller has to delete it.
Box *SubSystem::CreateBox()
{
    return new Box();
}

String SubSystem::GetClientName()
{
    vrn::StartUpLock lock;
    return vrn::FileString::GetFileName(vrn::GetExecutablePath(), false);
}

void SubSystem::Reserved()
{
}

void SubSystem::ThrowError(int code, const String &argument)
{
    detail::ThrowRuntimeError(code, argument);
}

void SubSystem::QuerySystem()
{
    systemName.clear();
    serverAddress.clear();
    if (handle == kLocalHandle)
        return;

    std::vector<std::uint8_t> buffer(kSystemBuffer, 0);
    std::uint32_t length = kSystemBuffer;
    std::uint32_t r = ZebQuerySystem2(handle, ZEB_LEVEL_1, buffer.data(), length);
    if (r == 0)
        ThrowError(-1);
    if (r > length) {
        buffer.assign(r, 0);
        length = r;
        r = ZebQuerySystem2(handle, ZEB_LEVEL_1, buffer.data(), length);
        if (r == 0 || r > length)
            ThrowError(-1);
    }

    // The name slot holds an address, or with ZEB_FLAG_OFFSETS in the flags word an
    // offset; either way only text inside the answer is taken.
    if (length > kSystemFixed) {
        const std::uint8_t *begin = buffer.data();
        const std::uint8_t *end = begin + length;
        const std::uint8_t *text = nullptr;
        if (Load32(begin, 0) & ZEB_FLAG_OFFSETS) {
            const std::uint32_t offset = Load32(begin, kNameSlot);
            if (offset >= kSystemFixed && offset < length)
                text = begin + offset;
        } else {
            const std::uint8_t *slot;
            std::memcpy(&slot, begin + kNameSlot, sizeof slot);
            if (slot && slot >= begin + kSystemFixed && slot < end)
                text = slot;
        }
        if (text) {
            const std::size_t room = std::min<std::size_t>(end - text, length - kSystemFixed);
            const char *chars = reinterpret_cast<const char *>(text);
            systemName.assign(chars, strnlen(chars, room));
        }
    }

    buffer[0] = 0;
    r = ZebQuerySystem2(handle, ZEB_SUBFUNCTION_20, buffer.data(), length);
    if (r == 0) {
        const std::uint32_t error = ZebGetLastError();
        if (error == ZEB_OK || error == ZEB_ERR_INVALID_PARAM || error == ZEB_ERR_NOT_SUPPORTED)
            return; // no address
        ThrowError(-1);
    }
    if (r > length) {
        buffer.assign(r, 0);
        length = r;
        r = ZebQuerySystem2(handle, ZEB_LEVEL_1 | ZEB_SUBFUNCTION_20, buffer.data(), length);
        if (r == 0 || r > length)
            ThrowError(-1);
    }
    const char *chars = reinterpret_cast<const char *>(buffer.data());
    serverAddress.assign(chars, strnlen(chars, length));
}

void SubSystem::ClearPortNames()
{
    portNames.clear();
    flags &= ~static_cast<unsigned>(PortNamesRead);
}

void SubSystem::DropPorts()
{
    ClearPortNames();
}

void SubSystem::OpenServer(ServerList &serverList, int index)
{
    const char *entry = serverList.GetDriverVersion() < kDriverVersionAddresses
        ? serverList.GetName(index)
        : serverList.GetAddress(index);
    const String server = entry ? String(entry) : String();
    if (flags & Open)
        Close();
    DropPorts();
    if (server.empty()) {
        handle = kLocalHandle;
    } else {
        const String client = GetClientName();
        const std::uint32_t opened = ZeOpenSubSystem(client.c_str(), server.c_str());
        if (opened == 0) {
            const std::uint32_t error = ZebGetLastError();
            handle = 0;
            flags = 0;
            if (error == ZEB_ERR_NO_FUNCTION || error == ZEB_ERR_NOT_SUPPORTED ||
                error == ZEB_ERR_NO_NETWORK)
                ThrowError(1305, server);
            ThrowError(int(error), server);
        }
        handle = opened;
    }
    flags = Open;
    QuerySystem();
}

// The local handle and 0 are never released. A failed release is reported only after the names and
// flags are cleared, so the destructor does not try it a second time.
void SubSystem::Close()
{
    bool released = true;
    if (handle != kLocalHandle && handle != 0)
        released = ZeReleaseSubSystem(handle);
    systemName.clear();
    serverAddress.clear();
    ClearPortNames();
    flags = 0;
    if (!released)
        ThrowError(-1);
}

// Reads the port names once and keeps them until ClearPortNames. The returned reference is to the
// member itself, so its contents change when the subsystem is closed or reopened.
const std::vector<String> &SubSystem::EnumPorts()
{
    if (flags & PortNamesRead)
        return portNames;
    const std::uint32_t n = ZebEnumPorts2(handle, ZEB_LEVEL_1, nullptr, 0);
    if (n == 0)
        ThrowError(-1);
    std::vector<char> buffer(static_cast<std::size_t>(n) + 1, 0);
    const std::uint32_t r = ZebEnumPorts2(handle, ZEB_LEVEL_1, buffer.data(), n);
    if (!((r != 0 && r <= n) || ZebGetLastError() == 0))
        ThrowError(-1);
    portNames.clear();
    const char *text = buffer.data();
    const char *end = text + strnlen(text, n);
    // An empty piece before a '|' is a name; an empty remainder is not.
    while (text < end) {
        const char *bar = static_cast<const char *>(std::memchr(text, '|', end - text));
        if (!bar) {
            portNames.emplace_back(String(text, end - text));
            break;
        }
        portNames.emplace_back(String(text, bar - text));
        text = bar + 1;
    }
    flags |= PortNamesRead;
    return portNames;
}

int SubSystem::GetPortCount()
{
    return static_cast<int>(EnumPorts().size());
}

// An index out of range gives an empty text, and so does a port whose name is empty; GetPortCount
// tells the two apart.
String SubSystem::GetPortName(int i)
{
    const std::vector<String> &names = EnumPorts();
    if (i < 0 || static_cast<std::size_t>(i) >= names.size())
        return String();
    return names[static_cast<std::size_t>(i)];
}

// ---------------------------------------------------------------------------
ExtendedSubSystem::ExtendedSubSystem()
    : SubSystem(), extFlags(0), serverIndex(-1), firstPort(nullptr), serverList(nullptr)
{
    Init();
}

// Runs before the base destructor, so the ports are deleted while the subsystem's handle is still
// open.
ExtendedSubSystem::~ExtendedSubSystem()
{
    DeletePorts();
}

void ExtendedSubSystem::Init()
{
    DeletePorts();
    serverIndex = -1;
    serverList = nullptr;
}

void ExtendedSubSystem::DeletePorts()
{
    for (ExtendedPort *port = firstPort; port;) {
        // The successor is read first, since the port is gone after the delete.
        ExtendedPort *next = port->GetNext();
        delete port;
        port = next;
    }
    // Both are reset so that a second call deletes nothing twice and the next GetFirstPort builds
    // a new list.
    firstPort = nullptr;
    extFlags = 0;
}

// Reopened on another server: the old ports belong to the old one.
void ExtendedSubSystem::DropPorts()
{
    SubSystem::DropPorts();
    DeletePorts();
}

// Builds the linked list of ports on first use, in the order of EnumPorts. The ports stay owned by
// this object, so callers must not delete them.
ExtendedPort *ExtendedSubSystem::GetFirstPort()
{
    // The flag, not firstPort, tells whether the list was built: a subsystem without ports has a
    // null firstPort and is still not enumerated again.
    if (!(extFlags & PortsCreated)) {
        const int count = GetPortCount();
        ExtendedPort *last = nullptr;
        for (int i = 0; i < count; ++i) {
            ExtendedPort *port = new ExtendedPort();
            port->SetSubSystem(this);
            if (last)
                last->SetNext(port);
            else
                firstPort = port;
            last = port;
            port->SetName(GetPortName(i));
            port->GetHandle();
        }
        extFlags |= PortsCreated;
    }
    return firstPort;
}

} // namespace dkn
