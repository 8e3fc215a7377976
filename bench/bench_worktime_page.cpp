// The stamp-record page on the large data set, each measurement beside a reference:
//
//   opening search (today's records)          target: 50 ms
//   name search over all records               ours / SQLite (JOIN, LIKE, ORDER BY): target 1 or less
//   sorting all records by name and by note    target: 0.5 s each
//   deleting 100,000 selected records          target: 1 s
//   grouped CSV export of all records          ours / one write() of the same bytes + fsync: target 3
//
// Data set: 1,000 users, 20 groups and 1,000,000 stamp records (bench/support). SQLite holds the
// same users, groups and records in a file database in the same temporary folder, with the
// user ID as the users' key; its query returns the same rows, in list order, with the same
// columns the list shows.
//
//   bench_worktime_page [records]      (default 1000000)
#include "admin/WorkTimeInfoSearch.h"
#include "output/CsvExport.h"
#include "output/WorkTimeInfoSort.h"
#include "records/ThTimeRecorder.h"
#include "support/BenchDataSet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace benchdata;

constexpr int kRounds = 5;

double Ms(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

bool Exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", error ? error : "?");
        sqlite3_free(error);
        return false;
    }
    return true;
}

// The recorder's users, groups and records as two tables and the group names.
bool FillSqlite(sqlite3* db, TThTimeRecorder& rec)
{
    if (!Exec(db,
              "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
              "CREATE TABLE groups(id INTEGER PRIMARY KEY, name TEXT);"
              "CREATE TABLE users(id TEXT PRIMARY KEY, name TEXT, group_id INTEGER, mail1 TEXT, mail2 TEXT);"
              "CREATE TABLE records(seq INTEGER PRIMARY KEY, user_id TEXT, start REAL, finish REAL, etc TEXT,"
              " modified INTEGER, modified_at REAL, result INTEGER);"
              "BEGIN;"))
        return false;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO groups VALUES(?,?)", -1, &st, nullptr);
    for (const auto& g : *rec.ThGroupInfoManager()) {
        const QByteArray name = g->GroupName().toUtf8();
        sqlite3_bind_int(st, 1, g->GroupID());
        sqlite3_bind_text(st, 2, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "INSERT INTO users VALUES(?,?,?,?,?)", -1, &st, nullptr);
    for (const auto& u : *rec.ThUserInfoManager()) {
        const QByteArray id = u->UserID().toUtf8(), name = u->UserName().toUtf8(), m1 = u->Mail_1().toUtf8(),
                         m2 = u->Mail_2().toUtf8();
        sqlite3_bind_text(st, 1, id.constData(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 3, u->GroupID());
        sqlite3_bind_text(st, 4, m1.constData(), static_cast<int>(m1.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, m2.constData(), static_cast<int>(m2.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "INSERT INTO records VALUES(?,?,?,?,?,?,?,?)", -1, &st, nullptr);
    int seq = 0;
    for (const auto& w : *rec.ThWorkTimeInfoManager()) {
        const QByteArray id = w->UserID().toUtf8(), etc = w->Etc().toUtf8();
        sqlite3_bind_int(st, 1, seq++);
        sqlite3_bind_text(st, 2, id.constData(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 3, w->WorkStartDateTime());
        sqlite3_bind_double(st, 4, w->WorkFinishDateTime());
        sqlite3_bind_text(st, 5, etc.constData(), static_cast<int>(etc.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 6, w->ModifyFlg() ? 1 : 0);
        sqlite3_bind_double(st, 7, w->ModifyDateTime());
        sqlite3_bind_int(st, 8, w->ResultSendMail());
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    return Exec(db, "COMMIT; ANALYZE;");
}

// SQLite's answer to the name search: the listed records with the user's columns, in list order.
double SqliteNameSearch(sqlite3* db, const QString& name, int* rows)
{
    const QByteArray pattern = (QStringLiteral("%") + name + QStringLiteral("%")).toUtf8();
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT r.user_id, u.name, g.name, r.start, r.finish, u.mail1, u.mail2, r.etc, r.modified,"
        " r.modified_at, r.result FROM records r JOIN users u ON u.id = r.user_id"
        " LEFT JOIN groups g ON g.id = u.group_id WHERE upper(u.name) LIKE upper(?1)"
        " ORDER BY r.seq",
        -1, &st, nullptr);
    sqlite3_bind_text(st, 1, pattern.constData(), static_cast<int>(pattern.size()), SQLITE_TRANSIENT);
    int n = 0;
    double sink = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        sink += sqlite3_column_double(st, 3) + sqlite3_column_bytes(st, 0) + sqlite3_column_bytes(st, 7);
        ++n;
    }
    sqlite3_finalize(st);
    const double ms = Ms(t);
    *rows = n + (sink < 0 ? 1 : 0);
    return ms;
}

void Report(const char* what, double ms, double target, const char* unit = "ms")
{
    std::printf("%-44s %10.1f ms   (target %g %s: %s)\n", what, ms, target, unit,
                ms <= target ? "met" : "MISSED");
}

void ReportRatio(const char* what, double ours, double theirs, double target)
{
    const double ratio = ours / theirs;
    std::printf("%-44s %10.1f ms / %.1f ms = %.2f   (target %g or less: %s)\n", what, ours, theirs, ratio,
                target, ratio <= target ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("tallyport.debug=false"));
    const int records = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    TThTimeRecorder rec(QStringLiteral("件名"), QStringLiteral("本文"));
    Build(rec, records);
    rec.ThConfigInfo()->SetUseAutoInputEtcData(true);
    const TThWorkTimeInfoManager& stored = *rec.ThWorkTimeInfoManager();
    const double lastDay = std::trunc(stored.GetItem(stored.Count() - 1)->WorkStartDateTime());

    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(dir.filePath(QStringLiteral("records.sqlite"))).constData(), &db) !=
            SQLITE_OK ||
        !FillSqlite(db, rec)) {
        std::fprintf(stderr, "cannot build the SQLite database\n");
        return 1;
    }
    std::printf("Data set: %d users, %d groups, %d stamp records; SQLite %s in %s\n", kUsers, kGroups,
                records, sqlite3_libversion(), qPrintable(dir.path()));
    std::printf("Medians of %d rounds. Times vary with other work on the machine; run it on a quiet one.\n\n",
                kRounds);

    // Opening search: the date condition on the last day of the data.
    {
        TWorkTimeInfoSearchConditions c;
        c.UseDate = true;
        c.DateFrom = c.DateTo = lastDay;
        std::vector<double> ms;
        int listed = 0;
        for (int i = 0; i < kRounds; ++i) {
            TThWorkTimeInfoManager out;
            QElapsedTimer t;
            t.start();
            FilterWorkTimeInfoList(rec, c, out);
            ms.push_back(Ms(t));
            listed = out.Count();
        }
        std::printf("opening search lists %d records\n", listed);
        Report("opening search (today)", Median(ms), 50);
    }

    // Name search over every record, against SQLite's JOIN with LIKE and ORDER BY.
    {
        const QString name = QStringLiteral("田中 花子");
        TWorkTimeInfoSearchConditions c;
        c.UseUserName = true;
        c.UserName = name;
        std::vector<double> ours, theirs;
        int listed = 0, sqlRows = 0;
        for (int i = 0; i < kRounds; ++i) {
            TThWorkTimeInfoManager out;
            QElapsedTimer t;
            t.start();
            FilterWorkTimeInfoList(rec, c, out);
            ours.push_back(Ms(t));
            listed = out.Count();
            theirs.push_back(SqliteNameSearch(db, name, &sqlRows));
        }
        std::printf("name search lists %d records (SQLite: %d rows)\n", listed, sqlRows);
        ReportRatio("name search: ours / SQLite", Median(ours), Median(theirs), 1);
    }

    // Sorting every record by name and by the note as shown.
    {
        const std::unique_ptr<TThWorkTimeInfoManager> listed = stored.Clone();
        for (auto [comparer, what] : {std::pair{CompareWorkTimeInfoByUserName, "sort all records by name"},
                                      std::pair{CompareWorkTimeInfoByEtc, "sort all records by note"}}) {
            std::vector<double> ms;
            for (int i = 0; i < kRounds; ++i) {
                QElapsedTimer t;
                t.start();
                SortWorkTimeInfoList(*listed, comparer, i % 2 == 0, rec);
                ms.push_back(Ms(t));
            }
            Report(what, Median(ms), 500);
        }
    }

    // Deleting every tenth listed record (100,000 of 1,000,000).
    {
        std::vector<double> ms;
        int removed = 0;
        for (int i = 0; i < kRounds; ++i) {
            TThTimeRecorder copy(QStringLiteral("件名"), QStringLiteral("本文"));
            Build(copy, records);
            const std::unique_ptr<TThWorkTimeInfoManager> listed = copy.ThWorkTimeInfoManager()->Clone();
            std::vector<int> rows;
            for (int r = 0; r < listed->Count(); r += 10)
                rows.push_back(r);
            QElapsedTimer t;
            t.start();
            removed = DeleteListedWorkTimeInfo(copy, *listed, rows);
            ms.push_back(Ms(t));
        }
        std::printf("deleted %d records per round\n", removed);
        Report("delete the selected tenth", Median(ms), 1000);
    }

    // Grouped CSV export (the CSV button's path: the file written straight from the listed
    // records) against one write of the same bytes with a flush to disk. For reference, the path
    // through the line list that printing takes: a copy, the lines, then the file.
    {
        const QString csv = dir.filePath(QStringLiteral("export.csv"));
        const QString raw = dir.filePath(QStringLiteral("raw.csv"));
        std::vector<double> ours, viaLines, theirs;
        QByteArray bytes;
        for (int i = 0; i < kRounds; ++i) {
            QElapsedTimer t;
            t.start();
            SaveWorkTimeInfoCsvFile(rec, otCalculation, stored, csv);
            ours.push_back(Ms(t));
            if (bytes.isEmpty()) {
                QFile f(csv);
                f.open(QIODevice::ReadOnly);
                bytes = f.readAll();
            }
            theirs.push_back(RawWrite(raw, bytes));
            t.restart();
            {
                const std::unique_ptr<TThWorkTimeInfoManager> copy = stored.Clone();
                QStringList lines;
                MakeWorkTimeInfoCsv(rec, otCalculation, *copy, lines);
                SaveCsvLinesToFile(lines, csv);
            }
            viaLines.push_back(Ms(t));
        }
        std::printf("CSV file %.1f MB\n", bytes.size() / 1e6);
        ReportRatio("grouped CSV export / raw write + fsync", Median(ours), Median(theirs), 3);
        std::printf("%-44s %10.1f ms (reference)\n", "  the same through the line list", Median(viaLines));
    }
    sqlite3_close(db);
    return 0;
}
