// The device model against the client API calls it stands on, in one run,
// with their ratios: a port's key list of 80 keys (one ZebListPort2 into the
// kept scratch buffer) and a key's version text (its data and configuration
// records). Run it in a private IPC namespace:
//   scripts/ipcns build/bench/bench_dkn
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include <dkn>

#include "key_world.h"
#include "ratio_reporter.h"

namespace {

const ZebSerial gLastKey = bench::kLastKey;

void RawListPort(benchmark::State &state)
{
    unsigned char buffer[dkn::Port::kScratchSize];
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ZebListPort2(1, 0x108, reinterpret_cast<const char *>(1), buffer, sizeof buffer));
}
BENCHMARK(RawListPort);

void PortReadBoxList(benchmark::State &state)
{
    dkn::Port port;
    port.SetHandle(1);
    for (auto _ : state) {
        port.ReadBoxList(true);
        benchmark::DoNotOptimize(port.GetBoxCount());
    }
    if (port.GetBoxCount() != 80)
        state.SkipWithError("no 80 keys");
}
BENCHMARK(PortReadBoxList);

void RawKeyRecords(benchmark::State &state)
{
    ZebBoxData data;
    ZebBoxConfig config;
    const char *port = reinterpret_cast<const char *>(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZebListBox2(1, 0x108, port, &gLastKey, &data, sizeof data));
        benchmark::DoNotOptimize(ZebListBox2(1, 0x118, port, &gLastKey, &config, sizeof config));
    }
}
BENCHMARK(RawKeyRecords);

void BoxVersionText(benchmark::State &state)
{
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

} // namespace

int main(int argc, char **argv)
{
    const std::string world = bench::WriteKeyWorld("entry0 = 0x100, 1, 2, 3, 4\n");
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::pair<const char *, const char *> pairs[] = {
        {"PortReadBoxList", "RawListPort"}, {"BoxVersionText", "RawKeyRecords"}};
    for (const auto &p : pairs)
        if (double r = reporter.Ratio(p.first, p.second))
            std::printf("%s / %s: %.2f\n", p.first, p.second, r);
    unlink(world.c_str());
    return 0;
}
