// Cost of libze calls next to the lock primitives they must take, measured
// in the same run, and call throughput with 1, 2, 4 and 8 processes.
//
// Run in a private IPC namespace (the library uses fixed IPC keys):
//   scripts/ipcns build/bench/zecore_bench
#include <ze>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <pthread.h>
#include <stdio.h>
#include <string>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "ratio_reporter.h"

namespace {

// The primitives: a process mutex and one System V semaphore taken and
// given back the way the library does (timed wait with undo; undo release).
struct Primitives {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    int set = -1;
    Primitives()
    {
        set = semget(IPC_PRIVATE, 1, IPC_CREAT | 0600);
        if (set >= 0)
            semctl(set, 0, SETVAL, 1);
    }
    ~Primitives()
    {
        if (set >= 0)
            semctl(set, 0, IPC_RMID);
    }
    void Mutex()
    {
        pthread_mutex_lock(&mutex);
        benchmark::ClobberMemory();
        pthread_mutex_unlock(&mutex);
    }
    void SemaphorePair()
    {
        struct sembuf down = {0, -1, SEM_UNDO};
        struct timespec timeout = {60, 1000};
        semtimedop(set, &down, 1, &timeout);
        struct sembuf up = {0, 1, SEM_UNDO | IPC_NOWAIT};
        semop(set, &up, 1);
    }
};

Primitives &Prims()
{
    static Primitives p;
    return p;
}

// ZebSetLastError takes the mutex and the API lock; ZebGetLastError the mutex.
void BM_Primitives_LastError(benchmark::State &state)
{
    Primitives &p = Prims();
    for (auto _ : state) {
        pthread_mutex_lock(&p.mutex);
        p.SemaphorePair();
        pthread_mutex_unlock(&p.mutex);
        p.Mutex();
    }
}
BENCHMARK(BM_Primitives_LastError);

void BM_Call_SetGetLastError(benchmark::State &state)
{
    uint32_t code = 0;
    for (auto _ : state) {
        ZebSetLastError(code++ & 7);
        benchmark::DoNotOptimize(ZebGetLastError());
    }
}
BENCHMARK(BM_Call_SetGetLastError);

// ZebAllocMem and ZebFreeMem each take the API lock and the segment lock.
void BM_Primitives_Memory(benchmark::State &state)
{
    Primitives &p = Prims();
    for (auto _ : state) {
        p.SemaphorePair();
        p.SemaphorePair();
        p.SemaphorePair();
        p.SemaphorePair();
    }
}
BENCHMARK(BM_Primitives_Memory);

void BM_Call_AllocFreeMem(benchmark::State &state)
{
    for (auto _ : state) {
        uint32_t h = ZebAllocMem(0, 16);
        benchmark::DoNotOptimize(h);
        ZebFreeMem(h);
    }
}
BENCHMARK(BM_Call_AllocFreeMem);

// N processes calling ZebSetLastError + ZebGetLastError at once.
constexpr int kCallsPerProcess = 10000;

void BM_Throughput_Processes(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        int go[2];
        if (pipe(go) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        std::vector<pid_t> children;
        for (int i = 0; i < n; ++i) {
            pid_t c = fork();
            if (c == 0) {
                char b;
                close(go[1]);
                if (read(go[0], &b, 1) < 0)
                    _exit(1);
                for (int k = 0; k < kCallsPerProcess; ++k) {
                    ZebSetLastError(uint32_t(k));
                    (void)ZebGetLastError();
                }
                _exit(0);
            }
            children.push_back(c);
        }
        close(go[0]);
        auto start = std::chrono::steady_clock::now();
        close(go[1]); // everyone starts now
        for (pid_t c : children)
            waitpid(c, nullptr, 0);
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetItemsProcessed(state.iterations() * n * kCallsPerProcess * 2);
    state.counters["processes"] = n;
}
BENCHMARK(BM_Throughput_Processes)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseManualTime()->Iterations(3);

void PrintRatio(const bench::RatioReporter &r, const char *call, const char *prims)
{
    auto c = r.times.find(call), p = r.times.find(prims);
    if (c == r.times.end() || p == r.times.end() || p->second <= 0)
        return;
    printf("%-28s %9.1f ns  /  %-26s %9.1f ns  =  ratio %.2f (target <= 1.5)\n", call, c->second,
        prims, p->second, c->second / p->second);
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\n");
    PrintRatio(reporter, "BM_Call_SetGetLastError", "BM_Primitives_LastError");
    PrintRatio(reporter, "BM_Call_AllocFreeMem", "BM_Primitives_Memory");
    benchmark::Shutdown();
    return 0;
}
