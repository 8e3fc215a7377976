// Restoring a backup of the large data set, measured side by side with what a restore cannot
// do without: one copy of the backup file and one LoadFromFile of it.
//
// Data set: 1,000 users, 20 groups and 1,000,000 stamp records (some 57 MB). The recorder
// holds a data set of the same size before every round, as the administrator window's does,
// so both sides pay for freeing the data they replace. Everything runs in one temporary
// folder on the same file system.
//
//   bench_restore [records]      (default 1000000)
#include "admin/BackupRestore.h"
#include "records/ThTimeRecorder.h"
#include "support/BenchDataSet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace benchdata;

constexpr int kRounds = 5;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("tallyport.debug=false"));
    const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString backup = dir.filePath(QStringLiteral("backup.dat"));
    const QString live = dir.filePath(QStringLiteral("access.dat"));
    const QString copy = dir.filePath(QStringLiteral("copy.dat"));
    {
        TThTimeRecorder source(QStringLiteral("s"), QStringLiteral("b"));
        Build(source, records);
        source.SaveToFile(backup);
        source.SaveToFile(live);
    }
    TThTimeRecorder recorder(QStringLiteral("s"), QStringLiteral("b"));
    if (!recorder.LoadFromFile(live)) {
        std::fprintf(stderr, "load failed\n");
        return 1;
    }

    TRestoreHooks hooks;
    QStringList messages;
    hooks.LoadAllTabs = [] {};
    hooks.ShowMessage = [&messages](const QString& text) { messages << text; };

    std::vector<double> restore, baseline;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer t;
        t.start();
        messages.clear();
        const bool ok = RestoreDataFromBackup(recorder, live, backup, hooks);
        restore.push_back(t.nsecsElapsed() / 1e6);
        if (!ok || recorder.ThWorkTimeInfoManager()->Count() != records) {
            std::fprintf(stderr, "restore failed: %s\n", qPrintable(messages.join(QLatin1Char(' '))));
            return 1;
        }

        t.restart();
        QFile::copy(backup, copy);
        const bool loaded = recorder.LoadFromFile(backup);
        baseline.push_back(t.nsecsElapsed() / 1e6);
        QFile::remove(copy);
        if (!loaded)
            return 1;
    }

    std::printf("Data set: %d users, %d groups, %d stamp records; backup file %.1f MB\n", kUsers, kGroups,
                records, QFile(backup).size() / 1e6);
    std::printf("Medians of %d rounds, each measuring the restore and the baseline one after the other.\n",
                kRounds);
    std::printf(
        "Restore               %9.1f ms   copy + LoadFromFile  %9.1f ms   ratio %5.2f  (target <= 1.5)\n",
        Median(restore), Median(baseline), Median(restore) / Median(baseline));
    std::printf(
        "    (best of each: %.1f ms and %.1f ms, ratio %.2f; the restore's copy is flushed to the disk,"
        " the baseline's is not)\n",
        Best(restore), Best(baseline), Best(restore) / Best(baseline));
    return 0;
}
