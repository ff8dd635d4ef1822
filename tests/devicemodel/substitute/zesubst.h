// A scripted stand-in for libze: each exported function the device model
// calls is logged and answered by a handler that the test installs.
#ifndef ZESUBST_H
#define ZESUBST_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zesubst {

struct Call {
    std::string function;
    std::uint32_t handle = 0;
    std::uint32_t flags = 0;
    std::uintptr_t port = 0;   // number, or address of the name
    const void *key = nullptr; // key identity of ZebListBox2
    void *buffer = nullptr;
    std::uint32_t length = 0;
    std::string client; // opening a server's subsystem
    std::string server;
};

using Handler = std::function<std::uint32_t(Call &)>;

// Forgets every handler and the log; the last error becomes 0.
void Reset();
// Installs the handler of one function (by its exported name).
void On(const std::string &function, Handler handler);
// Calls made so far, one line each: "name handle flags length".
const std::vector<std::string> &Log();
std::vector<std::string> Calls(const std::string &function);
void SetError(int code);
int Error();

// Helpers for handlers: copy text or bytes into the caller's buffer.
std::uint32_t AnswerText(Call &c, const std::string &text); // list semantics of 0x00
void Put(Call &c, std::size_t offset, const void *bytes, std::size_t n);
void PutU16(Call &c, std::size_t offset, std::uint16_t v);
void PutU32(Call &c, std::size_t offset, std::uint32_t v);

} // namespace zesubst

#endif
