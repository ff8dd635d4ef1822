// libFuzzer target: the structure helpers on a buffer whose contents,
// "in use" count and string offsets come from the fuzzer, with positions and
// field ids from the fuzzer too. The buffer is exactly as large as its
// header says, so any access outside it is reported.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include <ze>

namespace {

struct Input {
    const uint8_t *p;
    size_t n;
    uint8_t u8() { return n ? (--n, *p++) : 0; }
    uint16_t u16() { return uint16_t(u8() | u8() << 8); }
    uint32_t u32() { return uint32_t(u16()) | uint32_t(u16()) << 16; }
};

const uint32_t kTypes[] = {194, 195, 196, 197, 199, 200, 203, 204, 205, 206, 207, 209, 191, 198};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in {data, size};
    const uint32_t type = kTypes[in.u8() % (sizeof kTypes / sizeof kTypes[0])];
    const uint32_t extra1 = in.u16() % 600, extra2 = in.u16() % 300;
    uint32_t total = ZebStructCalcSize(type, extra1, extra2);
    if (!total)
        total = 16 + 64;
    std::vector<uint8_t> buf(total);
    if (!ZebStructInit(buf.data(), type, extra1, extra2)) {
        uint32_t h[4] = {type, 0, 0, 0};
        std::memcpy(buf.data(), h, 16);
    }
    // Record bytes (slots, flags word) and the "in use" count from the input.
    const size_t fill = in.u16() % (total - 16 + 1);
    for (size_t i = 0; i < fill; ++i)
        buf[16 + i] = in.u8();
    if (in.u8() & 1) {
        uint32_t used = in.u32();
        std::memcpy(buf.data() + 12, &used, 4);
    }
    std::vector<uint8_t> other(16 + 208 + 64);
    ZebStructInit(other.data(), kTypes[in.u8() % 12], 64, 0);
    char text[64];
    uint8_t raw[256];
    for (int step = 0; step < 32 && in.n; ++step) {
        const uint8_t op = in.u8();
        const uint32_t id = in.u8();
        uint32_t pos = (op & 0x80)
            ? in.u32()
            : ZebStructGetPosition(buf.data(), 0, id, int32_t(int8_t(in.u8())));
        if (op & 0x40)
            pos = 0;
        const uint32_t n = in.u8();
        switch (op % 10) {
        case 0:
            ZebStructGetValue(buf.data(), pos, id);
            break;
        case 1:
            ZebStructSetValue(buf.data(), pos, id, in.u32());
            break;
        case 2:
            ZebStructGetString(buf.data(), pos, id, text, n % sizeof text);
            break;
        case 3: {
            size_t len = n % (sizeof text - 1);
            for (size_t i = 0; i < len; ++i)
                text[i] = char(in.u8() | 1);
            text[len] = 0;
            ZebStructSetString(buf.data(), pos, id, text);
            break;
        }
        case 4:
            ZebStructGetData(buf.data(), pos, id, raw, n);
            break;
        case 5:
            ZebStructSetData(buf.data(), pos, id, raw, n);
            break;
        case 6:
            ZebStructGetStruct(buf.data(), pos, id, other.data());
            break;
        case 7:
            ZebStructSetStruct(buf.data(), pos, id, other.data());
            break;
        case 8:
            ZebStructGetSize(buf.data());
            ZebStructGetAddr(buf.data());
            break;
        default:
            ZebStructGetPosition(buf.data(), 0, id, int32_t(in.u32()));
            break;
        }
    }
    return 0;
}
