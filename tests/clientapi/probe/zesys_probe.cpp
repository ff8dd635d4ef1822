// A fresh process for the tests that depend on what a process reads once
// (the runtime profile, the subsystem order) or on its environment (LANG).
// Runs one command and prints one line per answer: "result error text".
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <ze>

namespace {

void PrintText(uint32_t code, uint32_t length)
{
    char buf[512];
    memset(buf, 0, sizeof buf);
    ZebSetLastError(code);
    uint32_t r = ZebQueryInfo2(1, 0x00, length ? buf : nullptr, length);
    printf("%u %u %s\n", r, ZebGetLastError(), buf);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const char *cmd = argv[1];
    if (!strcmp(cmd, "text") && argc == 4) {
        PrintText(uint32_t(strtoul(argv[2], nullptr, 0)), uint32_t(strtoul(argv[3], nullptr, 0)));
    } else if (!strcmp(cmd, "alltexts")) {
        for (uint32_t code = 0; code <= 130; ++code)
            PrintText(code, 200);
    } else if (!strcmp(cmd, "status") && argc == 4) {
        unsigned char area[8];
        memset(area, 0xAA, sizeof area);
        uint32_t r = ZebQueryStatus2(uint32_t(strtoul(argv[2], nullptr, 0)), 0, area,
            uint32_t(strtoul(argv[3], nullptr, 0)));
        printf("%u %u %02X%02X%02X%02X%02X\n", r, ZebGetLastError(), area[1], area[0], area[3],
            area[2], area[4]);
    } else if (!strcmp(cmd, "enum") && argc == 3) {
        char buf[256] = "";
        uint32_t r = ZebEnumServers2(uint32_t(strtoul(argv[2], nullptr, 0)), buf, sizeof buf);
        printf("%u %u %s\n", r, ZebGetLastError(), buf);
    } else {
        return 2;
    }
    return 0;
}
