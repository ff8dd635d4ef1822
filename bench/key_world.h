// A simulated world for the key benchmarks: one port "P80" (number 1) with
// 80 keys, serials 1000 to 1079, prefix 4, version 4; and for each count N
// asked for a port "PN" with N keys, serials 0 to N-1, prefix N % 65536.
#ifndef BENCH_KEY_WORLD_H
#define BENCH_KEY_WORLD_H

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#include <ze>

namespace bench {

constexpr ZebSerial kLastKey = {1000 + 79, 4, 0};

// Writes the world with `entries` (entry lines) in every key, points
// ZESIM_FILE at it and returns its path, for the caller to remove.
inline std::string WriteKeyWorld(const std::string &entries, const std::vector<int> &portSizes = {})
{
    std::string text = "[World]\nports = p80";
    for (int n : portSizes)
        text += ", p" + std::to_string(n);
    text += "\n[Port p80]\nname = P80\nnumber = 1\nkeys = ";
    std::string keys;
    for (int i = 0; i < 80; ++i) {
        text += (i ? ", k" : "k") + std::to_string(i);
        keys += "[Key k" + std::to_string(i) + "]\nserial = " + std::to_string(1000 + i) +
            "\nprefix = 4\nversion = 4\n" + entries;
    }
    text += "\n";
    int number = 2;
    for (int n : portSizes) {
        const std::string p = "p" + std::to_string(n);
        text += "[Port " + p + "]\nname = P" + std::to_string(n) +
            "\nnumber = " + std::to_string(number++) + "\nkeys = ";
        for (int i = 0; i < n; ++i) {
            const std::string id = p + "k" + std::to_string(i);
            text += (i ? ", " : "") + id;
            keys += "[Key " + id + "]\nserial = " + std::to_string(i) +
                "\nprefix = " + std::to_string(n % 65536) + "\n";
        }
        text += "\n";
    }
    text += keys;
    char path[] = "/tmp/zebench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0)
        close(fd);
    std::ofstream(path) << text;
    setenv("ZESIM_FILE", path, 1);
    return path;
}

} // namespace bench

#endif
