// Counts and lengths in a damaged data file never make the reader allocate more than the
// file could hold: every allocation made while loading is watched through the C allocator
// (which Qt's containers and operator new both end in), and the largest must stay small.
#include "RecordsTestSupport.h"
#include "records/ThTimeRecorder.h"

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <atomic>
#include <climits>
#include <cstddef>
#include <gtest/gtest.h>

using namespace RecordsTest;

// Under a sanitizer the sanitizer owns the allocator: the sizes are not watched there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TALLYPORT_TRACK_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TALLYPORT_TRACK_ALLOCATIONS 0
#endif
#endif
#ifndef TALLYPORT_TRACK_ALLOCATIONS
#define TALLYPORT_TRACK_ALLOCATIONS 1
#endif

namespace {
std::atomic<bool> g_tracking{false};
std::atomic<size_t> g_largest{0};

void Note(size_t n)
{
    if (!g_tracking.load(std::memory_order_relaxed))
        return;
    size_t seen = g_largest.load(std::memory_order_relaxed);
    while (n > seen && !g_largest.compare_exchange_weak(seen, n)) {
    }
}
} // namespace

#if TALLYPORT_TRACK_ALLOCATIONS
// The program's malloc family, forwarding to glibc's own after noting the size; free and the
// aligned forms stay glibc's, which handle these blocks as their own.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);

void* malloc(size_t n)
{
    Note(n);
    return __libc_malloc(n);
}
void* calloc(size_t count, size_t size)
{
    Note(count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t n)
{
    Note(n);
    return __libc_realloc(p, n);
}
}
#endif

namespace {

QByteArray I32(std::int32_t v)
{
    return Bytes().i32(v).data();
}

} // namespace

TEST(DamagedCounts, HugeCountsFailTheSectionWithoutLargeAllocations)
{
    InstallSettingsGuard installation;
    LogRulesGuard quiet(QStringLiteral("tallyport.debug=false"));
    const QByteArray fixture = ReadBytes(FixturePath(QStringLiteral("access_v113.dat")));
    const Sections s = FindSections(fixture);
    // Offsets of single fields of the reference file.
    const qsizetype usersCount = 12;
    const qsizetype firstUserId = 16;
    const qsizetype groupsCount = s.groups + 12;
    const qsizetype groupName = s.groups + 12 + 4 + 4;
    const qsizetype adminPassword = s.settings + 12 + 1;
    const qsizetype recordsCount = s.records + 12;
    const qsizetype firstNote = s.records + 12 + 4 + (4 + 5) + 8 + 8 + 4 + 4;

    struct Case
    {
        const char* name;
        qsizetype at;
        std::int32_t value;
        int usersAfter; // -1: not looked at
        int recordsAfter;
    };
    const Case cases[] = {
        {"users tag", 0, INT_MAX, 0, 0},
        {"users count", usersCount, INT_MAX, -1, 0}, // the next section read as users
        {"user ID length", firstUserId, INT_MAX, 0, 0},
        {"user ID length 2^30", firstUserId, 1 << 30, 0, 0},
        {"user ID length just past the end", firstUserId, static_cast<std::int32_t>(fixture.size()), 0, 0},
        {"user ID length 300", firstUserId, 300, 0, 0},
        {"groups count", groupsCount, INT_MAX, 2, 0},
        {"group name length", groupName, INT_MAX, 2, 0},
        {"enciphered password length", adminPassword, INT_MAX, 2, 0},
        {"records count", recordsCount, INT_MAX, 2, 3},
        {"note length", firstNote, 0x7ffffff0, 2, 0},
    };

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("damaged.dat"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray file = fixture;
        file.replace(c.at, 4, I32(c.value));
        ASSERT_TRUE(WriteBytes(path, file));

        TThTimeRecorder rec(QStringLiteral("s"), QStringLiteral("b"));
        g_largest = 0;
        g_tracking = true;
        const bool ok = rec.LoadFromFile(path);
        g_tracking = false;
        EXPECT_FALSE(ok);
        if (c.usersAfter >= 0) {
            EXPECT_EQ(rec.ThUserInfoManager()->Count(), c.usersAfter);
        }
        EXPECT_EQ(rec.ThWorkTimeInfoManager()->Count(), c.recordsAfter);
#if TALLYPORT_TRACK_ALLOCATIONS
        EXPECT_LE(g_largest.load(), size_t{64 * 1024}) << "for a file of " << file.size() << " bytes";
#endif
    }
#if !TALLYPORT_TRACK_ALLOCATIONS
    std::printf("Allocation sizes are not watched under a sanitizer; the loads ran unchecked for size.\n");
#endif
}

TEST(DamagedCounts, AllocationWatchSeesLargeRequests)
{
#if TALLYPORT_TRACK_ALLOCATIONS
    g_largest = 0;
    g_tracking = true;
    QByteArray big(8 * 1024 * 1024, Qt::Uninitialized);
    g_tracking = false;
    EXPECT_GE(g_largest.load(), size_t{8 * 1024 * 1024});
#else
    GTEST_SKIP() << "A sanitizer owns the allocator in this build";
#endif
}
