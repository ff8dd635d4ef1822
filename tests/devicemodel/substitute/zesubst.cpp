// The scripted stand-in for libze. Only the functions the device model calls
// are here; a function without a handler fails with error 9.
#include "zesubst.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <ze>

namespace zesubst {
namespace {

// Each exported function packs its arguments into a Call and passes it to Dispatch, which logs it
// and lets the handler stored under that exported name supply the result. Handlers, log and last
// error sit in one State that outlives a single test, so a test starts with Reset and installs its
// handlers with On before the device model runs. ZebGetLastError and ZebSetLastError go straight
// to the stored error, so they are neither logged nor answered by a handler.
struct State {
    std::map<std::string, Handler> handlers;
    std::vector<std::string> log;
    std::uint32_t lastError = 0;
};

State &S()
{
    static State state;
    return state;
}

std::uint32_t Dispatch(Call &c)
{
    char line[160];
    std::snprintf(
        line, sizeof line, "%s %u 0x%x %u", c.function.c_str(), c.handle, c.flags, c.length);
    // Logging comes before the lookup, so calls without a handler show up too. Handle 3, flags 2
    // and length 100 give "ZebEnumPorts2 3 0x2 100"; port, key, client and server are not logged.
    S().log.push_back(line);
    auto it = S().handlers.find(c.function);
    if (it == S().handlers.end()) {
        S().lastError = 9;
        return 0;
    }
    // The last error stays as an earlier call left it unless the handler sets it. A handler must
    // not call Reset, which would destroy it while it runs.
    return it->second(c);
}

} // namespace

void Reset()
{
    S().handlers.clear();
    S().log.clear();
    S().lastError = 0;
}

void On(const std::string &function, Handler handler)
{
    S().handlers[function] = std::move(handler);
}

const std::vector<std::string> &Log()
{
    // This is the live log, not a snapshot: later calls append to it and Reset empties it.
    return S().log;
}

std::vector<std::string> Calls(const std::string &function)
{
    std::vector<std::string> out;
    // The added space makes the whole name match, so a name that merely begins with function is
    // not taken.
    for (const std::string &line : S().log)
        if (line.compare(0, function.size() + 1, function + " ") == 0)
            out.push_back(line);
    return out;
}

void SetError(int code)
{
    S().lastError = static_cast<std::uint32_t>(code);
}
int Error()
{
    return static_cast<int>(S().lastError);
}

std::uint32_t AnswerText(Call &c, const std::string &text)
{
    const std::uint32_t n = static_cast<std::uint32_t>(text.size());
    // The terminator needs room as well: "abc" fits from length 4 and returns 3, while length 3
    // leaves the buffer alone, sets error 5 and returns the needed 4.
    if (c.buffer && c.length > n) {
        std::memcpy(c.buffer, text.c_str(), n + 1);
        S().lastError = 0;
        return n;
    }
    S().lastError = 5;
    return n + 1;
}

void Put(Call &c, std::size_t offset, const void *bytes, std::size_t n)
{
    // A write that does not fit completely is dropped without an error.
    if (c.buffer && offset + n <= c.length)
        std::memcpy(static_cast<std::uint8_t *>(c.buffer) + offset, bytes, n);
}
void PutU16(Call &c, std::size_t offset, std::uint16_t v)
{
    Put(c, offset, &v, sizeof v);
}
void PutU32(Call &c, std::size_t offset, std::uint32_t v)
{
    Put(c, offset, &v, sizeof v);
}

} // namespace zesubst

using zesubst::Call;

namespace {
Call Make(const char *function, std::uint32_t handle, std::uint32_t flags, void *buffer,
    std::uint32_t length)
{
    Call c;
    c.function = function;
    c.handle = handle;
    c.flags = flags;
    c.buffer = buffer;
    c.length = length;
    return c;
}
} // namespace

uint32_t ZebGetLastError(void)
{
    return static_cast<uint32_t>(zesubst::Error());
}

uint32_t ZebSetLastError(uint32_t code)
{
    zesubst::SetError(static_cast<int>(code));
    return code;
}

uint32_t ZebQuerySystem2(uint32_t handle, uint32_t flags, void *buffer, uint32_t length)
{
    Call c = Make("ZebQuerySystem2", handle, flags, buffer, length);
    return zesubst::Dispatch(c);
}

uint32_t ZebQueryInfo2(uint32_t handle, uint32_t flags, void *buffer, uint32_t length)
{
    Call c = Make("ZebQueryInfo2", handle, flags, buffer, length);
    return zesubst::Dispatch(c);
}

uint32_t ZebGetVersion3(uint32_t handle)
{
    Call c = Make("ZebGetVersion3", handle, 0, nullptr, 0);
    return zesubst::Dispatch(c);
}

uint32_t ZebEnumServers2(uint32_t flags, void *buffer, uint32_t length)
{
    Call c = Make("ZebEnumServers2", 0, flags, buffer, length);
    return zesubst::Dispatch(c);
}

uint32_t ZebEnumPorts2(uint32_t handle, uint32_t flags, char *buffer, uint32_t length)
{
    Call c = Make("ZebEnumPorts2", handle, flags, buffer, length);
    return zesubst::Dispatch(c);
}

uint32_t ZebQueryPort2(
    uint32_t handle, uint32_t flags, const char *port, void *buffer, uint32_t length)
{
    Call c = Make("ZebQueryPort2", handle, flags, buffer, length);
    // The pointer may carry a port number instead of an address, so it is kept as an integer and
    // not dereferenced here.
    c.port = reinterpret_cast<std::uintptr_t>(port);
    return zesubst::Dispatch(c);
}

uint32_t ZebListPort2(
    uint32_t handle, uint32_t flags, const char *port, void *buffer, uint32_t length)
{
    Call c = Make("ZebListPort2", handle, flags, buffer, length);
    c.port = reinterpret_cast<std::uintptr_t>(port);
    return zesubst::Dispatch(c);
}

uint32_t ZebListBox2(uint32_t handle, uint32_t flags, const char *port, const ZebSerial *key,
    void *buffer, uint32_t length)
{
    Call c = Make("ZebListBox2", handle, flags, buffer, length);
    c.port = reinterpret_cast<std::uintptr_t>(port);
    c.key = key;
    return zesubst::Dispatch(c);
}

uint32_t ZeOpenSubSystem(const char *clientName, const char *server)
{
    Call c = Make("ZeOpenSubSystem", 0, 0, nullptr, 0);
    // A std::string must not be built from null, so null arrives at the handler as empty text.
    c.client = clientName ? clientName : "";
    c.server = server ? server : "";
    return zesubst::Dispatch(c);
}

ZebBool ZeReleaseSubSystem(uint32_t handle)
{
    Call c = Make("ZeReleaseSubSystem", handle, 0, nullptr, 0);
    return zesubst::Dispatch(c) != 0;
}
