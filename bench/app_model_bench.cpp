// The program's key tree next to the toolkit's plain parts, each pair timed
// in turn in one run:
// - building the tree of a world with 1,000 keys on 50 ports, by the
//   program's model and by a standard item model of the same shape;
// - a refresh (Read TOKKELes) of the main window with 1,000 and 10,000 keys:
//   the model rebuilt, the tree expanded and its first key selected and
//   shown, next to a plain tree view over a standard item model that is
//   rebuilt, expanded and given its first key as current.
// Run in a private IPC namespace: scripts/ipcns build/bench/bench_app_model
#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "frmmain.h"
#include "in_turn.h"
#include "model.h"

namespace {

constexpr int kKeysPerPort = 20;

std::string WorldPath()
{
    static const std::string path = "/tmp/parvex-bench-world-" + std::to_string(getpid()) + ".ini";
    return path;
}

// Points the simulation at a world of `ports` ports with 20 keys each.
void UseWorld(int ports)
{
    std::string list, sections;
    for (int p = 0; p < ports; ++p) {
        std::string id = "p" + std::to_string(p);
        list += (p ? ", " : "") + id;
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
    std::ofstream(WorldPath(), std::ios::trunc) << "[World]\nports = " << list << "\n" << sections;
    setenv("ZESIM_FILE", WorldPath().c_str(), 1);
}

// The same tree as the program's model builds, in a standard item model.
void FillStandardModel(QStandardItemModel &model, int ports)
{
    auto *desktop = new QStandardItem(QStringLiteral("Desktop"));
    model.appendRow(desktop);
    auto *local = new QStandardItem(QStringLiteral("Local"));
    desktop->appendRow(local);
    desktop->appendRow(new QStandardItem(QStringLiteral("Network")));
    for (int p = 0; p < ports; ++p) {
        auto *port = new QStandardItem(QStringLiteral("USB") + QString::number(p + 1));
        local->appendRow(port);
        for (int k = kKeysPerPort - 1; k >= 0; --k)
            port->appendRow(new QStandardItem(
                QStringLiteral("4-") + QString::number(100000 + p * kKeysPerPort + k)));
    }
}

void BM_BuildTree(benchmark::State &state)
{
    constexpr int kPorts = 50;
    UseWorld(kPorts);
    bench::InTurn(
        state, "tree of 1000 keys", "Model",
        [] {
            Model model;
            benchmark::DoNotOptimize(model.rowCount());
        },
        "QStandardItemModel",
        [] {
            QStandardItemModel model;
            FillStandardModel(model, kPorts);
            benchmark::DoNotOptimize(model.rowCount());
        });
}
BENCHMARK(BM_BuildTree)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_Refresh(benchmark::State &state)
{
    const int ports = static_cast<int>(state.range(0)) / kKeysPerPort;
    UseWorld(ports);
    FrmMain window(nullptr, Qt::WindowFlags());
    window.show();

    QStandardItemModel plainModel;
    QTreeView plainView;
    plainView.setHeaderHidden(true);
    plainView.setGeometry(0, 0, 191, 271);
    plainView.setModel(&plainModel);
    plainView.show();
    QCoreApplication::processEvents();

    bench::InTurn(
        state, "refresh of " + std::to_string(state.range(0)) + " keys", "FrmMain",
        [&window] { window.Rescan(); }, "QTreeView",
        [&] {
            plainModel.clear();
            FillStandardModel(plainModel, ports);
            plainView.expandAll();
            const QModelIndex local = plainModel.index(0, 0, plainModel.index(0, 0));
            plainView.setCurrentIndex(plainModel.index(0, 0, plainModel.index(0, 0, local)));
        });
}
BENCHMARK(BM_Refresh)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::remove(WorldPath().c_str());
    bench::PrintInTurnRatios();
    return 0;
}
