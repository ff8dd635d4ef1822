// Helpers shared by the device model's sources; not part of its interface.
#ifndef DKN_INTERNAL_H
#define DKN_INTERNAL_H

#include <cstdint>
#include <cstring>
#include <string>

#include <le_bytes.h>

#include "dkn/dkn.h"

namespace dkn {
namespace detail {

// Little-endian field reads from raw answers.
using le::Load16;
using le::Load32;

inline String Decimal(long long value)
{
    return String(std::to_string(value).c_str());
}

// A location word (port, box, entry) from the catalogue; empty when absent.
String LocationWord(int number);

// The subsystem and server-list mapping of a runtime code to a message:
// -1 is the runtime's last error; codes above 999 are message numbers.
[[noreturn]] void ThrowRuntimeError(int code, const String &argument);

} // namespace detail
} // namespace dkn

#endif
