// Key lists and key records against the lock primitives every such call must
// take (the process mutex and one semaphore enter/leave pair), in one run,
// with their ratio. Run it in a private IPC namespace:
//   scripts/ipcns build/bench/bench_zerec
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <pthread.h>
#include <string>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>
#include <ze>

namespace {

int gSem = -1;
pthread_mutex_t gMutex = PTHREAD_MUTEX_INITIALIZER;
ZebSerial gLastKey{0, 0, 0};

void LockPrimitives(benchmark::State &state) {
  sembuf enter{0, -1, SEM_UNDO}, leave{0, 1, SEM_UNDO | IPC_NOWAIT};
  for (auto _ : state) {
    pthread_mutex_lock(&gMutex);
    semop(gSem, &enter, 1);
    semop(gSem, &leave, 1);
    pthread_mutex_unlock(&gMutex);
  }
}
BENCHMARK(LockPrimitives);

void ListPort80Keys(benchmark::State &state) {
  unsigned char buf[8 + 8 * 80];
  for (auto _ : state) benchmark::DoNotOptimize(ZebListPort2(1, 0, "P80", buf, sizeof buf));
  if (ZebListPort2(1, 0, "P80", buf, sizeof buf) != sizeof buf) state.SkipWithError("no 80 keys");
}
BENCHMARK(ListPort80Keys);

void ListBoxData(benchmark::State &state) {
  unsigned char buf[208];
  for (auto _ : state) benchmark::DoNotOptimize(ZebListBox2(1, 0, "P80", &gLastKey, buf, sizeof buf));
  if (ZebListBox2(1, 0, "P80", &gLastKey, buf, sizeof buf) != 208) state.SkipWithError("no key data");
}
BENCHMARK(ListBoxData);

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
    keys += "[Key k" + std::to_string(i) + "]\nserial = " + std::to_string(1000 + i) + "\nprefix = 4\nversion = 4\n";
    for (int e = 0; e < 10; e += 2) keys += "entry" + std::to_string(e) + " = 0x1" + std::to_string(e) + "0, 1, 2, 3, 4\n";
  }
  text += "\n" + keys;
  gLastKey = ZebSerial{1000 + 79, 4, 0};
  char path[] = "/tmp/zebench-XXXXXX";
  int fd = mkstemp(path);
  if (fd >= 0) close(fd);
  std::ofstream(path) << text;
  setenv("ZESIM_FILE", path, 1);
  return path;
}

}  // namespace

int main(int argc, char **argv) {
  gSem = semget(IPC_PRIVATE, 1, IPC_CREAT | 0600);
  if (gSem < 0) return 1;
  unsigned short one = 1;
  semctl(gSem, 0, SETALL, &one);
  const std::string world = WriteWorld();
  benchmark::Initialize(&argc, argv);
  Collect reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double base = reporter.ns["LockPrimitives"];
  for (const char *name : {"ListPort80Keys", "ListBoxData"})
    if (base > 0 && reporter.ns.count(name))
      std::printf("%s / lock primitives: %.2f\n", name, reporter.ns[name] / base);
  semctl(gSem, 0, IPC_RMID);
  unlink(world.c_str());
  return 0;
}
