// INI profiles of 100 to 100,000 keys (20 a topic): loaded and every value
// read through vrn::Profiling, next to INIReader and QSettings on the same
// file; and a save after one changed value next to QSettings::sync. The
// sides run in turn (repetitions interleaved at random) and the ratios of
// the medians are printed at the end.
#include <vrn>

#include <INIReader.h>
#include <QCoreApplication>
#include <QSettings>
#include <QString>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ratio_reporter.h"

namespace {

// Each size is a multiple of this, so keys / kKeysPerTopic leaves no remainder: 100 keys make 5
// topics, 100,000 make 5,000.
constexpr int kKeysPerTopic = 20;
const int kSizes[] = {100, 1000, 10000, 100000};

// Set by main before the first PathOf call; the whole folder is removed after the runs.
std::string folder;

// The file writer and the loaders both build names here and in KeyName, so each name looked up
// exists in the file.
std::string TopicName(int t)
{
    return "Topic" + std::to_string(t);
}
std::string KeyName(int k)
{
    return "Key" + std::to_string(k);
}

// The profile exactly as the profile writer writes it, so that a save of
// either side starts from the same bytes.
std::string ProfileText(int keys)
{
    // For 100 keys this gives [Topic0] to [Topic4], each with Key0 to Key19 and a blank line after
    // it; one line reads "Key3=value 3 of topic 0".
    std::string text;
    for (int t = 0; t < keys / kKeysPerTopic; ++t) {
        text += "[" + TopicName(t) + "]\n";
        for (int k = 0; k < kKeysPerTopic; ++k)
            text += KeyName(k) + "=value " + std::to_string(k) + " of topic " + std::to_string(t) +
                "\n";
        text += "\n";
    }
    return text;
}

// PathOf("load", 100) gives "load100.ini" in the folder. The loaders share one file per size,
// while each saving side has its own, so neither changes the other's input.
std::string PathOf(const char *side, int keys)
{
    return folder + "/" + side + std::to_string(keys) + ".ini";
}

// A new modification time before every load, so that no cache answers.
void Touch(const std::string &path)
{
    // Shared by all callers and raised by a whole second per call, so no two loads see the same
    // time, even where file times are coarse. Braced initializers run left to right, so both
    // entries hold the raised value.
    static time_t stamp = 1000000000;
    struct timespec times[2] = {{++stamp, 0}, {stamp, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

void LoadProfiling(benchmark::State &state, int keys)
{
    // Path and names are built before the loop, so that only loading and reading are timed.
    const std::string path = PathOf("load", keys);
    std::vector<vrn::StringBase<char>> topics, names;
    for (int t = 0; t < keys / kKeysPerTopic; ++t)
        topics.push_back(TopicName(t));
    for (int k = 0; k < kKeysPerTopic; ++k)
        names.push_back(KeyName(k));
    // One object takes all the values, so its construction stays outside the timing.
    vrn::FileString value;
    for (auto _ : state) {
        // The clock stands still while the file time is changed.
        state.PauseTiming();
        Touch(path);
        state.ResumeTiming();
        // A new object in each pass makes every pass load the file again; its construction and
        // destruction are timed too.
        vrn::Profiling p;
        p.SetScope(2);
        p.Load(path.c_str());
        for (const auto &topic : topics) {
            // The topic is set once for its 20 reads: 100 keys take 5 calls here and 100 of
            // ReadString.
            p.SetTopic(topic);
            for (const auto &name : names) {
                p.ReadString(name, value);
                benchmark::DoNotOptimize(value.data());
            }
        }
    }
    // Counts keys, not passes, so the items per second can be compared between sizes.
    state.SetItemsProcessed(state.iterations() * keys);
}

void LoadIniReader(benchmark::State &state, int keys)
{
    const std::string path = PathOf("load", keys);
    std::vector<std::string> topics, names;
    for (int t = 0; t < keys / kKeysPerTopic; ++t)
        topics.push_back(TopicName(t));
    for (int k = 0; k < kKeysPerTopic; ++k)
        names.push_back(KeyName(k));
    for (auto _ : state) {
        state.PauseTiming();
        Touch(path);
        state.ResumeTiming();
        // The constructor parses the file; Get then takes topic and name on every call. A missing
        // value would come back as the empty default, not as an error.
        INIReader reader(path);
        for (const auto &topic : topics)
            for (const auto &name : names) {
                std::string value = reader.Get(topic, name, "");
                benchmark::DoNotOptimize(value.data());
            }
    }
    state.SetItemsProcessed(state.iterations() * keys);
}

void LoadQSettings(benchmark::State &state, int keys)
{
    const QString path = QString::fromStdString(PathOf("load", keys));
    // QSettings addresses a value by one joined string such as "Topic0/Key3"; these are also built
    // before the timing starts.
    std::vector<QString> fullKeys;
    for (int t = 0; t < keys / kKeysPerTopic; ++t)
        for (int k = 0; k < kKeysPerTopic; ++k)
            fullKeys.push_back(QString::fromStdString(TopicName(t) + "/" + KeyName(k)));
    for (auto _ : state) {
        state.PauseTiming();
        Touch(path.toStdString());
        state.ResumeTiming();
        QSettings settings(path, QSettings::IniFormat);
        for (const QString &key : fullKeys) {
            // The conversion from QVariant to text is part of the timed read, as the other sides
            // deliver text as well.
            QString value = settings.value(key).toString();
            benchmark::DoNotOptimize(value.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * keys);
}

void SaveProfiling(benchmark::State &state, int keys)
{
    const std::string path = PathOf("saveprofiling", keys);
    // Loaded once outside the loop: a pass times one changed value and the save, not the parsing.
    vrn::Profiling p;
    p.SetScope(2);
    p.Load(path.c_str());
    p.SetTopic(TopicName(0));
    uint32_t n = 0;
    for (auto _ : state) {
        // The counter rises, so each pass of a run writes a value different from the one before
        // and the save has a change to store.
        p.WriteUInt("Key0", ++n);
        p.Save();
    }
}

void SaveQSettings(benchmark::State &state, int keys)
{
    QSettings settings(QString::fromStdString(PathOf("saveqsettings", keys)), QSettings::IniFormat);
    const QString key = QString::fromStdString(TopicName(0) + "/Key0");
    // One read ahead of the loop keeps the work of a first access out of the timing.
    settings.value(key);
    uint32_t n = 0;
    for (auto _ : state) {
        settings.setValue(key, ++n);
        // setValue alone changes only the copy in memory; sync brings it to the file, which makes
        // the pass comparable to Save.
        settings.sync();
    }
    // The status keeps the first error met, so one check after the loop covers all passes.
    if (settings.status() != QSettings::NoError)
        state.SkipWithError("QSettings::sync failed");
}

// Keeps the median of the repetitions as each benchmark's time.
class MedianReporter : public bench::RatioReporter {
public:
    // The base class goes first, so a median stored afterwards is what stays under that name. The
    // run name lacks the "_median" suffix, which lets main look up plain names such as
    // "Load/Profiling/100".
    void ReportRuns(const std::vector<Run> &runs) override
    {
        bench::RatioReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                times[r.run_name.str()] = r.GetAdjustedRealTime();
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/profile-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    folder = pattern;
    // Every file is written before a benchmark runs; each stream is a temporary that closes, and
    // so flushes, at the end of its statement.
    for (int keys : kSizes)
        for (const char *side : {"load", "saveprofiling", "saveqsettings"})
            std::ofstream(PathOf(side, keys), std::ios::binary) << ProfileText(keys);

    // The names built here are the keys for the ratios printed at the end, so both places must
    // change together.
    for (int keys : kSizes) {
        const std::string n = "/" + std::to_string(keys);
        benchmark::RegisterBenchmark(("Load/Profiling" + n).c_str(), LoadProfiling, keys);
        benchmark::RegisterBenchmark(("Load/INIReader" + n).c_str(), LoadIniReader, keys);
        benchmark::RegisterBenchmark(("Load/QSettings" + n).c_str(), LoadQSettings, keys);
    }
    for (int keys : kSizes) {
        const std::string n = "/" + std::to_string(keys);
        benchmark::RegisterBenchmark(("Save/Profiling" + n).c_str(), SaveProfiling, keys);
        benchmark::RegisterBenchmark(("Save/QSettings" + n).c_str(), SaveQSettings, keys);
    }
    // Unless told otherwise: five rounds, the sides interleaved at random.
    static std::vector<std::string> defaults = {"--benchmark_repetitions=5",
        "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.1",
        "--benchmark_report_aggregates_only=true"};
    // The defaults stand before the user's arguments, so that an option given on the command line
    // comes later and wins.
    std::vector<char *> args = {argv[0]};
    for (std::string &d : defaults)
        args.push_back(&d[0]);
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    // Initialize takes out the options it knows and lowers the count; what is left after the
    // program name is reported, and the run goes on.
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    for (int i = 1; i < count; ++i)
        std::fprintf(stderr, "profile_bench: unknown option %s\n", args[i]);

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::filesystem::remove_all(folder);

    std::printf("\nratios of the medians (below 1: vrn::Profiling is faster)\n");
    // A ratio of 0.50x INIReader means that vrn::Profiling took half its time.
    for (int keys : kSizes) {
        const std::string n = "/" + std::to_string(keys);
        std::printf("%7d keys  load+read: %.2fx INIReader, %.2fx QSettings;  save: %.2fx "
                    "QSettings::sync\n",
            keys, reporter.Ratio("Load/Profiling" + n, "Load/INIReader" + n),
            reporter.Ratio("Load/Profiling" + n, "Load/QSettings" + n),
            reporter.Ratio("Save/Profiling" + n, "Save/QSettings" + n));
    }
    return 0;
}
