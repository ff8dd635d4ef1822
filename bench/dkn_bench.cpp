// The device model against the client API calls it stands on, in one run,
// with their ratios: a port's key list of 80 keys (one ZebListPort2 into the
// kept scratch buffer) and a key's version text (its data and configuration
// records). Run it in a private IPC namespace:
//   scripts/ipcns build/bench/bench_dkn
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

#include <dkn>

namespace {

ZebSerial gLastKey{0, 0, 0};

void RawListPort(benchmark::State &state) {
    unsigned char buffer[dkn::Port::kScratchSize];
    for (auto _ : state) benchmark::DoNotOptimize(ZebListPort2(1, 0x108, reinterpret_cast<const char *>(1), buffer, sizeof buffer));
}
BENCHMARK(RawListPort);

void PortReadBoxList(benchmark::State &state) {
    dkn::Port port;
    port.SetHandle(1);
    for (auto _ : state) {
        port.ReadBoxList(true);
        benchmark::DoNotOptimize(port.GetBoxCount());
    }
    if (port.GetBoxCount() != 80) state.SkipWithError("no 80 keys");
}
BENCHMARK(PortReadBoxList);

void RawKeyRecords(benchmark::State &state) {
    ZebBoxData data;
    ZebBoxConfig config;
    const char *port = reinterpret_cast<const char *>(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZebListBox2(1, 0x108, port, &gLastKey, &data, sizeof data));
        benchmark::DoNotOptimize(ZebListBox2(1, 0x118, port, &gLastKey, &config, sizeof config));
    }
}
BENCHMARK(RawKeyRecords);

void BoxVersionText(benchmark::State &state) {
    dkn::Port port;
    port.SetHandle(1);
    port.ReadBoxList(false);
    for (auto _ : state) {
        dkn::Box box;
        box.Attach(&port, 79);
        benchmark::DoNotOptimize(box.GetVersionText());
    }
}
BENCHMARK(BoxVersionText);

class Collect : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs) ns[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

std::string WriteWorld() {
    std::string text = "[World]\nports = p80\n[Port p80]\nname = P80\nnumber = 1\nkeys = ";
    std::string keys;
    for (int i = 0; i < 80; ++i) {
        text += (i ? ", k" : "k") + std::to_string(i);
        keys += "[Key k" + std::to_string(i) + "]\nserial = " + std::to_string(1000 + i) +
                "\nprefix = 4\nversion = 4\nentry0 = 0x100, 1, 2, 3, 4\n";
    }
    text += "\n" + keys;
    gLastKey = ZebSerial{1000 + 79, 4, 0};
    char path[] = "/tmp/dknbench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    std::ofstream(path) << text;
    setenv("ZESIM_FILE", path, 1);
    return path;
}

}  // namespace

int main(int argc, char **argv) {
    const std::string world = WriteWorld();
    benchmark::Initialize(&argc, argv);
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::pair<const char *, const char *> pairs[] = {{"PortReadBoxList", "RawListPort"},
                                                           {"BoxVersionText", "RawKeyRecords"}};
    for (const auto &p : pairs)
        if (reporter.ns[p.second] > 0)
            std::printf("%s / %s: %.2f\n", p.first, p.second, reporter.ns[p.first] / reporter.ns[p.second]);
    unlink(world.c_str());
    return 0;
}
