// Key lists and key records against the lock primitives every such call must
// take (the process mutex and one semaphore enter/leave pair), in one run,
// with their ratio; and a key's lookup on ports of 10 to 4,096 keys, the
// large ports' cost over the small ones'. Run it in a private IPC namespace:
//   scripts/ipcns build/bench/bench_zerec
#include <benchmark/benchmark.h>

#include <cstdio>
#include <pthread.h>
#include <string>
#include <vector>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>

#include "key_world.h"
#include "ratio_reporter.h"

namespace {

int gSem = -1;
pthread_mutex_t gMutex = PTHREAD_MUTEX_INITIALIZER;
const ZebSerial gLastKey = bench::kLastKey;

void LockPrimitives(benchmark::State &state)
{
    sembuf enter {0, -1, SEM_UNDO}, leave {0, 1, SEM_UNDO | IPC_NOWAIT};
    for (auto _ : state) {
        pthread_mutex_lock(&gMutex);
        semop(gSem, &enter, 1);
        semop(gSem, &leave, 1);
        pthread_mutex_unlock(&gMutex);
    }
}
BENCHMARK(LockPrimitives);

void ListPort80Keys(benchmark::State &state)
{
    unsigned char buf[8 + 8 * 80];
    for (auto _ : state)
        benchmark::DoNotOptimize(ZebListPort2(1, 0, "P80", buf, sizeof buf));
    if (ZebListPort2(1, 0, "P80", buf, sizeof buf) != sizeof buf)
        state.SkipWithError("no 80 keys");
}
BENCHMARK(ListPort80Keys);

void ListBoxData(benchmark::State &state)
{
    unsigned char buf[208];
    for (auto _ : state)
        benchmark::DoNotOptimize(ZebListBox2(1, 0, "P80", &gLastKey, buf, sizeof buf));
    if (ZebListBox2(1, 0, "P80", &gLastKey, buf, sizeof buf) != 208)
        state.SkipWithError("no key data");
}
BENCHMARK(ListBoxData);

const std::vector<int> kPortSizes = {10, 100, 1000, 4096};

// The configuration record of the last key on a port of `state.range(0)`
// keys: the one a scan of the port would find last.
void KeyLookup(benchmark::State &state)
{
    const int n = int(state.range(0));
    const std::string port = "P" + std::to_string(n);
    const ZebSerial last = {uint32_t(n - 1), uint16_t(n % 65536), 0};
    unsigned char buf[20];
    for (auto _ : state)
        benchmark::DoNotOptimize(ZebListBox2(1, 0x10, port.c_str(), &last, buf, sizeof buf));
    if (ZebListBox2(1, 0x10, port.c_str(), &last, buf, sizeof buf) != 20)
        state.SkipWithError("no such key");
}
BENCHMARK(KeyLookup)->Arg(10)->Arg(100)->Arg(1000)->Arg(4096);

} // namespace

int main(int argc, char **argv)
{
    gSem = semget(IPC_PRIVATE, 1, IPC_CREAT | 0600);
    if (gSem < 0)
        return 1;
    unsigned short one = 1;
    semctl(gSem, 0, SETALL, &one);
    std::string entries;
    for (int e = 0; e < 10; e += 2)
        entries += "entry" + std::to_string(e) + " = 0x1" + std::to_string(e) + "0, 1, 2, 3, 4\n";
    const std::string world = bench::WriteKeyWorld(entries, kPortSizes);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char *name : {"ListPort80Keys", "ListBoxData"})
        if (double r = reporter.Ratio(name, "LockPrimitives"))
            std::printf("%s / lock primitives: %.2f\n", name, r);
    const auto at = [&](int n) { return reporter.times["KeyLookup/" + std::to_string(n)]; };
    if (at(10) > 0 && at(100) > 0)
        std::printf("key lookup at 1000 and 4096 keys / at 10 and 100: %.2f\n",
            (at(1000) + at(4096)) / (at(10) + at(100)));
    semctl(gSem, 0, IPC_RMID);
    unlink(world.c_str());
    return 0;
}
