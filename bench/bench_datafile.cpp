// Saving and loading a large data file, measured side by side with the raw file operations
// on the same bytes, and the cost of one card touch (an entry plus the save that follows it).
//
// Data set: 1,000 users, 20 groups and 1,000,000 stamp records, about ten years of a school
// with 400 pupils. Everything runs in one temporary folder on the same file system.
//
//   bench_datafile [records]      (default 1000000)
//
// Peak memory is measured in a fresh process (this program started again with
// --measure-load FILE) so that nothing but the loading counts: its resident size before the
// load is subtracted from its peak resident size (VmHWM) after it.
#include "records/ThTimeRecorder.h"
#include "support/BenchDataSet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace benchdata;

constexpr int kRounds = 7;

// Reads the whole file into memory. newMemory: into memory freshly obtained from the system
// (mapped for this read and given back after it), so that, like the load, the read pays for
// the memory it fills; otherwise into `into`, which is already in place (the copy from the
// page cache alone).
double RawRead(const QString& path, QByteArray& into, bool newMemory = true)
{
    QElapsedTimer t;
    t.start();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st
    {
    };
    ::fstat(fd, &st);
    const size_t size = static_cast<size_t>(st.st_size);
    char* dst = nullptr;
    if (newMemory) {
        void* m = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        dst = m == MAP_FAILED ? nullptr : static_cast<char*>(m);
    } else {
        into.resize(st.st_size);
        dst = into.data();
    }
    size_t done = 0;
    while (dst && done < size) {
        const ssize_t n = ::read(fd, dst + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    const double ms = t.nsecsElapsed() / 1e6;
    if (newMemory && dst)
        ::munmap(dst, size);
    return ms;
}

int MeasureLoad(const QString& file)
{
    QLoggingCategory::setFilterRules(QStringLiteral("tallyport.debug=false"));
    const long long before = StatusBytes("VmRSS");
    auto rec = std::make_unique<TThTimeRecorder>(QStringLiteral("s"), QStringLiteral("b"));
    const bool ok = rec->LoadFromFile(file);
    const long long peak = StatusBytes("VmHWM");
    const long long after = StatusBytes("VmRSS");
    std::printf("%d %lld %lld %lld %d\n", ok ? 1 : 0, before, peak, after,
                rec->ThWorkTimeInfoManager()->Count());
    return ok ? 0 : 1;
}

const char* FsName(const QString& dir)
{
    struct statfs s
    {
    };
    if (::statfs(QFile::encodeName(dir).constData(), &s) != 0)
        return "unknown";
    switch (static_cast<unsigned long>(s.f_type)) {
    case 0xEF53:
        return "ext2/3/4";
    case 0x01021994:
        return "tmpfs";
    case 0x58465342:
        return "xfs";
    case 0x9123683E:
        return "btrfs";
    case 0x794c7630:
        return "overlayfs";
    default:
        return "other";
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--measure-load") == 0)
        return MeasureLoad(QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("tallyport.debug=false"));
    const int records = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString dataFile = dir.filePath(QStringLiteral("access.dat"));
    const QString rawFile = dir.filePath(QStringLiteral("raw.dat"));

    TThTimeRecorder rec(QStringLiteral("件名"), QStringLiteral("本文"));
    Build(rec, records);
    rec.SaveToFile(dataFile); // warm-up; also the file for the load runs
    QByteArray bytes;
    RawRead(dataFile, bytes, false);
    const double size = static_cast<double>(bytes.size());

    std::printf("Data set: %d users, %d groups, %d stamp records; data file %.1f MB; folder on %s (%s)\n",
                kUsers, kGroups, records, size / 1e6, FsName(dir.path()), qPrintable(dir.path()));
    std::printf("Medians of %d rounds, each measuring ours and the raw operation one after the other.\n"
                "Times vary with other work on the machine; run it on a quiet one.\n\n",
                kRounds);

    // Save against one write() of the same bytes plus fsync. Both replace a file of the same
    // size (the save writes a temporary file, syncs it, renames it over the data file and
    // syncs the folder; the raw write truncates its file and writes it again).
    RawWrite(rawFile, bytes);
    std::vector<double> save, raw;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        rec.SaveToFile(dataFile);
        save.push_back(t.nsecsElapsed() / 1e6);
        raw.push_back(RawWrite(rawFile, bytes));
    }
    const double saveMs = Median(save), rawWriteMs = Median(raw);
    std::printf(
        "SaveToFile            %9.1f ms   one write + fsync  %9.1f ms   ratio %5.2f  (target <= 1.5)\n",
        saveMs, rawWriteMs, saveMs / rawWriteMs);
    std::printf("    (best of each: %.1f ms and %.1f ms, ratio %.2f)\n", Best(save), Best(raw),
                Best(save) / Best(raw));

    // Load against reading the same file into memory; both from the page cache.
    std::vector<double> load, read, copy;
    QByteArray warm(bytes.size(), '\0');
    for (int i = 0; i < kRounds; ++i) {
        auto fresh = std::make_unique<TThTimeRecorder>(QStringLiteral("s"), QStringLiteral("b"));
        QElapsedTimer t;
        t.start();
        const bool ok = fresh->LoadFromFile(dataFile);
        load.push_back(t.nsecsElapsed() / 1e6);
        if (!ok || fresh->ThWorkTimeInfoManager()->Count() != records) {
            std::fprintf(stderr, "load failed\n");
            return 1;
        }
        fresh.reset();
        QByteArray into;
        read.push_back(RawRead(dataFile, into));
        copy.push_back(RawRead(dataFile, warm, false));
    }
    const double loadMs = Median(load), rawReadMs = Median(read), copyMs = Median(copy);
    std::printf(
        "LoadFromFile          %9.1f ms   read into memory   %9.1f ms   ratio %5.2f  (target <= 10)\n",
        loadMs, rawReadMs, loadMs / rawReadMs);
    std::printf("    (best of each: %.1f ms and %.1f ms, ratio %.2f)\n", Best(load), Best(read),
                Best(load) / Best(read));
    std::printf(
        "    (the read above goes into newly mapped memory; into memory already in place it takes %.1f ms,"
        " ratio %.1f)\n",
        copyMs, loadMs / copyMs);

    // Peak memory of loading, in a fresh process.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure-load"), dataFile});
    if (!child.waitForFinished(300000) || child.exitCode() != 0) {
        std::fprintf(stderr, "load measurement failed: %s\n", child.readAllStandardError().constData());
        return 1;
    }
    const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
    const double before = f.value(1).toDouble(), peak = f.value(2).toDouble(), after = f.value(3).toDouble();
    std::printf("Peak memory of load   %9.1f MB   file size          %9.1f MB   ratio %5.2f  (target <= 3)\n",
                (peak - before) / 1e6, size / 1e6, (peak - before) / size);
    std::printf("    (fresh process: VmHWM after loading minus VmRSS before it; VmRSS before %.1f MB,"
                " VmHWM %.1f MB, VmRSS after %.1f MB)\n",
                before / 1e6, peak / 1e6, after / 1e6);

    // One card touch: the entry rule (which looks at every record when the user has no open
    // one) and the save of the whole data set.
    std::vector<double> touch, rule;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        QString msg;
        const bool ok = rec.ThWorkTimeInfoManager()->RegistWorkTimeStart(
            UserId(900 + i), DateTime::EncodeDateTime(2025, 6, 2, 16, i), msg);
        rule.push_back(t.nsecsElapsed() / 1e6);
        rec.SaveToFile(dataFile);
        touch.push_back(t.nsecsElapsed() / 1e6);
        if (!ok) {
            std::fprintf(stderr, "entry refused: %s\n", qPrintable(msg));
            return 1;
        }
    }
    std::printf("Card touch            %9.1f ms   (RegistWorkTimeStart %.2f ms + SaveToFile)\n",
                Median(touch), Median(rule));
    return 0;
}
