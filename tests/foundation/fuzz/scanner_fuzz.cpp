// libFuzzer target: the text scanner on a text of exactly its own size, driven
// by a script of operations and mode bits from the fuzzer. After every
// operation, error or not, the positions must lie inside the text.
#include <vrn>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

const unsigned kModes[] = {0x1, 0x4, 0x400, 0x800, 0x80000, 0x100000, 0x200000, 0x400000, 0x800000};

unsigned ModeOf(std::uint8_t a, std::uint8_t b)
{
    unsigned bits = static_cast<unsigned>(a) | static_cast<unsigned>(b) << 8;
    unsigned mode = 0;
    for (unsigned i = 0; i < sizeof kModes / sizeof kModes[0]; ++i)
        if (bits & (1u << i))
            mode |= kModes[i];
    return mode;
}

void CheckInside(const char *p, const std::vector<char> &text)
{
    if (p && (p < text.data() || p > text.data() + text.size() - 1))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Script: a count, then three bytes an operation; the rest is the text.
    if (size < 1)
        return 0;
    std::size_t steps = data[0] % 16;
    std::size_t script = 1 + 3 * steps;
    if (script > size)
        return 0;
    std::vector<char> text(data + script, data + size);
    text.push_back('\0');
    vrn::Parsing p(text.data());
    vrn::Guid id;
    for (std::size_t i = 0; i < steps; ++i) {
        const std::uint8_t *op = data + 1 + 3 * i;
        unsigned mode = ModeOf(op[1], op[2]);
        try {
            switch (op[0] % 12) {
            case 0:
                p.ReadKeyword("read\twrite\treset\ta1\t\tr", mode);
                break;
            case 1:
                p.ReadDecimal(mode, op[1] & 1 ? op[2] : 0);
                break;
            case 2:
                p.ReadHex(op[1] & 1 ? 0xFFFFu : 0);
                break;
            case 3:
                p.Expect(static_cast<char>(op[1]), mode);
                break;
            case 4:
                p.Accept(static_cast<char>(op[1]), mode);
                break;
            case 5:
                p.AtEnd(mode);
                break;
            case 6:
                p.ExpectEnd(mode);
                break;
            case 7:
                p.ReadGuid(id, mode);
                break;
            case 8:
                p.GetToken(mode);
                break;
            case 9:
                p.SkipBlanks();
                break;
            case 10:
                p.ThrowBadSpecification();
            case 11:
                // set back or forward within the text, as a caller may
                p.SetPosition(text.data() + op[1] % text.size());
                break;
            }
        } catch (const vrn::Exception &) {
        }
        CheckInside(p.position, text);
        CheckInside(p.tokenStart, text);
        CheckInside(p.tokenEnd, text);
        p.GetToken(0);
    }
    return 0;
}
