// The 32-bit peer of the shared-segment test: uses a server handle that the
// 64-bit process opened, opens one of its own, reports its record layouts,
// and holds its handle until told to end. With "fill": takes every handle it
// can get and holds them until killed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ze>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    if (std::strcmp(argv[1], "fill") == 0) {
        // As many memory handles as it gets; then it waits to be killed.
        unsigned n = 0;
        while (ZebAllocMem(0, 8) != 0)
            ++n;
        std::printf("filled %u\n", n);
        std::fflush(stdout);
        char line[8];
        return std::fgets(line, sizeof line, stdin) ? 0 : 1;
    }
    const uint32_t theirs = uint32_t(std::strtoul(argv[1], nullptr, 0));
    char list[64] = "";
    uint32_t n = ZebEnumPorts2(theirs, 0, list, sizeof list);
    alignas(8) unsigned char rec[64];
    uint32_t q = ZebQueryPort2(theirs, 0x10, "LPT1", rec, sizeof rec);
    ZebPortName name;
    std::memcpy(&name, rec, sizeof name);
    const bool slotIsAddress = name.name == reinterpret_cast<const char *>(rec + sizeof name);
    uint32_t mine = ZeOpenSubSystem("peer32", "beta");
    std::printf("pointer %u list %u %s query %u slot %d sizes %u %u %u offset %u mine %u\n",
        unsigned(sizeof(void *)), n, list, q, int(slotIsAddress), ZebStructSizeOf(200),
        ZebStructSizeOf(205), ZebStructSizeOf(196), unsigned(astdTable[205 - 192].fields[2].offset),
        mine);
    std::fflush(stdout);
    char line[8];
    if (!std::fgets(line, sizeof line, stdin))
        return 1;
    return 0; // the exit clean-up releases `mine`
}
