// The settings store at size, on the disk of the temporary folder:
//   BM_Reads/real_time         10,000 reads of keys spread over a store of 5,000 keys
//                              (target 100 ms: a look-up each)
//   BM_Writes/real_time        1,000 writes of changed values into that store
//   BM_PlainRewrites/real_time 1,000 rewrites of a file of the store's size through a temporary
//                              file and a rename, the most a write may cost (the writes: at most
//                              1.5 times these)
//   BM_StartUp/real_time       the settings steps of start-up (the guide backup restored, the
//                              settings loaded) over a store whose guide backup section holds
//                              2,000 keys (target 1 s)

#include "guide/GuideBackup.h"
#include "workspace/AppGlobals.h"
#include "workspace/SettingsLoader.h"

#include "core/RecordFile.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "BenchReport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

namespace {

constexpr int kKeys = 5000;

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A store of 5,000 keys: the general settings and a large section of named values.
void FillLargeStore()
{
    settings::SetStoreFolder(Folder().path() + QStringLiteral("/large"));
    std::vector<settings::Pair> params, many;
    for (int i = 0; i < 40; ++i) params.emplace_back(QStringLiteral("Param%1").arg(i), QString::number(i * 57));
    for (int i = 0; i < kKeys - 40; ++i)
        many.emplace_back(QStringLiteral("Профиль %1").arg(i), QStringLiteral("%1s0s0s0s0s0s0s0s0s").arg(i % 500));
    settings::SaveSettings(QStringLiteral("Vantorel"), QStringLiteral("PARAMS"), params);
    settings::SaveSettings(QStringLiteral("Vantorel"), QStringLiteral("ImAdjustment"), many);
}

void BM_Reads(benchmark::State& state)
{
    FillLargeStore();
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> pick(0, kKeys - 41);
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            const QString v = settings::GetSetting(QStringLiteral("Vantorel"), QStringLiteral("imadjustment"),
                                                   QStringLiteral("профиль %1").arg(pick(rng)));
            benchmark::DoNotOptimize(v);
        }
    }
}

void BM_Writes(benchmark::State& state)
{
    FillLargeStore();
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, kKeys - 41);
    int n = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            settings::SaveSetting(QStringLiteral("Vantorel"), QStringLiteral("ImAdjustment"),
                                  QStringLiteral("Профиль %1").arg(pick(rng)), QStringLiteral("%1s0s0s0s0s0s0s0s0s").arg(++n));
    }
    state.counters["file_bytes"] = double(QFile(settings::StoreFile(QStringLiteral("Vantorel"))).size());
}

void BM_PlainRewrites(benchmark::State& state)
{
    FillLargeStore();
    QFile f(settings::StoreFile(QStringLiteral("Vantorel")));
    f.open(QIODevice::ReadOnly);
    const std::string bytes = f.readAll().toStdString();
    const std::filesystem::path target = (Folder().path() + QStringLiteral("/plain.ini")).toStdString();
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i) vt::rec::RewriteFile(target, bytes);
}

// The store a start-up finds after a demonstration that never finished, with a guide backup
// section of 2,000 keys.
QByteArray StartUpStore()
{
    static const QByteArray bytes = [] {
        settings::SetStoreFolder(Folder().path() + QStringLiteral("/startup-made"));
        gAppPath = Folder().path();
        LoadSettings(gAppName);
        std::vector<settings::Pair> profiles, backup;
        for (int i = 0; i < 20; ++i) profiles.emplace_back(QStringLiteral("Профиль %1").arg(i), kZeroAdjustment);
        settings::SaveSettings(gAppName, QStringLiteral("ImAdjustment"), profiles);
        for (int i = 0; i < 2000; ++i) backup.emplace_back(QStringLiteral("Ключ %1").arg(i), kZeroAdjustment);
        backup.emplace_back(kCurrentProfile, QStringLiteral("5s0s0s0s0s0s0s0s0s"));
        settings::SaveSettings(gAppName, vt::guide::kGuideBackupSection, backup);
        QFile f(settings::StoreFile(gAppName));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    return bytes;
}

void BM_StartUp(benchmark::State& state)
{
    const QByteArray bytes = StartUpStore();
    const QString folder = Folder().path() + QStringLiteral("/startup");
    for (auto _ : state) {
        state.PauseTiming();
        settings::SetStoreFolder(folder);  // a new process knows nothing of the store yet
        vt::rec::RewriteFile(settings::StoreFile(gAppName).toStdString(), bytes.toStdString());
        state.ResumeTiming();
        RestoreGuideBackup();
        LoadSettings(gAppName);
    }
}

BENCHMARK(BM_Reads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Writes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PlainRewrites)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDir().mkpath(Folder().path() + QStringLiteral("/startup"));
    gAppName = QStringLiteral("Vantorel");
    vtbench::InitializeRepeated(argc, argv);
    vtbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nTargets\n");
    vtbench::PrintTimeTarget(reporter, "10,000 reads of a 5,000-key store", "BM_Reads/real_time", 100);
    vtbench::PrintRatioTarget(reporter, "1,000 writes into a 5,000-key store", "BM_Writes/iterations:1/real_time",
                              "BM_PlainRewrites/iterations:1/real_time", "plain rewrites", 1.5);
    vtbench::PrintTimeTarget(reporter, "start-up settings, 2,000-key guide backup", "BM_StartUp/real_time", 1000);
    benchmark::Shutdown();
    return 0;
}
