// libFuzzer target: the INI parser and text builder. Any bytes (UTF-8 or
// UTF-16) are decoded as a profile file is; the text built from the parse
// must parse to the same topics and values, and build to itself again. The
// strict decoding of files agrees with the lenient one wherever it succeeds.
#include "../ini_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const vrn::StringBase<char> bytes(reinterpret_cast<const char *>(data), size);
    const vrn::StringBase<char> text = vrn::ProfilingIni::DecodeText(bytes);
    vrn::StringBase<char> copy(bytes), strict;
    if (vrn::ProfilingIni::DecodeFileText(copy, strict) && strict != text)
        std::abort();
    const std::string difference = RoundTripDifference(text);
    if (!difference.empty()) {
        std::fprintf(stderr, "round trip: %s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
