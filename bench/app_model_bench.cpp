// The key tree of a world with 1,000 keys on 50 ports, built by the program's
// model, next to a standard item model of the same shape and texts.
#include <QStandardItemModel>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

#include "model.h"
#include "ratio_reporter.h"

namespace {

constexpr int kPorts = 50;
constexpr int kKeysPerPort = 20;

std::string WorldText()
{
    std::string ports, sections;
    for (int p = 0; p < kPorts; ++p) {
        std::string id = "p" + std::to_string(p);
        ports += (p ? ", " : "") + id;
        std::string keys;
        for (int k = 0; k < kKeysPerPort; ++k)
            keys += (k ? ", " : "") + id + "k" + std::to_string(k);
        sections += "[Port " + id + "]\nname = USB" + std::to_string(p + 1) +
            "\nnumber = " + std::to_string(p + 1) + "\nkeys = " + keys + "\n";
        for (int k = 0; k < kKeysPerPort; ++k)
            sections += "[Key " + id + "k" + std::to_string(k) +
                "]\nserial = " + std::to_string(100000 + p * kKeysPerPort + k) +
                "\nprefix = 4\nversion = 4\n";
    }
    return "[World]\nports = " + ports + "\n" + sections;
}

void BM_Model(benchmark::State &state)
{
    for (auto _ : state) {
        Model model;
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetItemsProcessed(state.iterations() * kPorts * kKeysPerPort);
}
BENCHMARK(BM_Model)->Unit(benchmark::kMillisecond);

void BM_StandardItemModel(benchmark::State &state)
{
    for (auto _ : state) {
        QStandardItemModel model;
        auto *desktop = new QStandardItem(QStringLiteral("Desktop"));
        model.appendRow(desktop);
        auto *local = new QStandardItem(QStringLiteral("Local"));
        desktop->appendRow(local);
        desktop->appendRow(new QStandardItem(QStringLiteral("Network")));
        for (int p = 0; p < kPorts; ++p) {
            auto *port = new QStandardItem(QStringLiteral("USB") + QString::number(p + 1));
            local->appendRow(port);
            for (int k = kKeysPerPort - 1; k >= 0; --k)
                port->appendRow(new QStandardItem(
                    QStringLiteral("4-") + QString::number(100000 + p * kKeysPerPort + k)));
        }
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetItemsProcessed(state.iterations() * kPorts * kKeysPerPort);
}
BENCHMARK(BM_StandardItemModel)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    std::string path = "/tmp/parvex-bench-world-" + std::to_string(getpid()) + ".ini";
    std::ofstream(path) << WorldText();
    setenv("ZESIM_FILE", path.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::remove(path.c_str());
    if (double r = reporter.Ratio("BM_Model", "BM_StandardItemModel"))
        std::printf("Model / QStandardItemModel: %.2f\n", r);
    return 0;
}
