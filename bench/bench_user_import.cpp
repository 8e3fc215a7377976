// The CSV user import: 10,000 users from one CSV file (code page 932, 20 groups known and 20
// new) into the register of 1,000 users, from reading the file to the last user added. Each
// line is checked against the users and card IDs by hash; the budget is one second.
// A second measure runs the same file with its last line failing, over a register that also
// holds 1,000,000 stamp records: the run is undone without walking the records per user.
//
// Run: build/bench/bench_user_import [rounds]
#include "admin/UserInfoImport.h"
#include "records/CodePage932.h"
#include "records/ThStringList.h"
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

constexpr int kImported = 10000;
constexpr double kBudgetMs = 1000.0;

QString MakeCsv(bool lastLineFails)
{
    QString text = QStringLiteral(
        "\"ユーザーＩＤ\",\"氏名\",\"グループ\",\"カードＩＤ\",\"メール１\",\"メール２\",\r\n");
    for (int i = 0; i < kImported; ++i) {
        const int g = i % 40;
        const QString group = g < 20 ? QStringLiteral("%1年%2組").arg(g / 4 + 1).arg(g % 4 + 1)
                                     : QStringLiteral("新%1組").arg(g);
        const QString id = (lastLineFails && i == kImported - 1)
                               ? benchdata::UserId(0)
                               : QStringLiteral("N%1").arg(i, 6, 10, QLatin1Char('0'));
        text += QStringLiteral("\"%1\",\"新入生 %2\",\"%3\",\"0202%4\",\"home%2@example.jp\",\"%5\",\r\n")
                    .arg(id)
                    .arg(i)
                    .arg(group)
                    .arg(quint64(0x3400000000ULL + i * 104729ULL), 12, 16, QLatin1Char('0'))
                    .arg(i % 2 ? QStringLiteral("work%1@example.com").arg(i) : QString());
    }
    return text;
}

TUserImportOptions Options()
{
    TUserImportOptions o;
    o.Columns = {0, 1, 2, 3, 4, 5};
    o.FirstLineDisregarded = true;
    o.RegistNewGroup = true;
    return o;
}

// Loads the file and imports it; the milliseconds it took.
double ImportOnce(const QString& file, TThTimeRecorder& rec, TUserImportOutcome expected)
{
    QElapsedTimer timer;
    timer.start();
    TthStringList csv;
    csv.LoadFromFile(file);
    const TUserImportResult result = ImportUserInfo(csv, rec, Options());
    const double ms = timer.nsecsElapsed() / 1e6;
    if (result.Outcome != expected) {
        std::fprintf(stderr, "unexpected outcome: %s\n", qPrintable(result.Message));
        std::exit(1);
    }
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("tallyport.debug=false"));
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    QTemporaryDir dir;
    const QString goodFile = dir.filePath(QStringLiteral("users.csv"));
    const QString badFile = dir.filePath(QStringLiteral("users_failing.csv"));
    for (auto [path, fails] : {std::pair{goodFile, false}, std::pair{badFile, true}}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(CodePage932::FromUnicode(MakeCsv(fails))) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }

    std::vector<double> imports;
    for (int r = 0; r < rounds; ++r) {
        TThTimeRecorder rec(QStringLiteral("件名"), QStringLiteral("本文"));
        benchdata::Build(rec, 0);
        imports.push_back(ImportOnce(goodFile, rec, TUserImportOutcome::Imported));
        if (rec.ThUserInfoManager()->Count() != benchdata::kUsers + kImported) {
            std::fprintf(stderr, "users missing after the import\n");
            return 1;
        }
    }
    const double import = benchdata::Median(imports);
    std::printf("Import of %d users into %d users (median of %d): %8.1f ms   budget %6.0f ms   ratio %5.2f"
                "  (target <= 1)\n",
                kImported, benchdata::kUsers, rounds, import, kBudgetMs, import / kBudgetMs);

    TThTimeRecorder big(QStringLiteral("件名"), QStringLiteral("本文"));
    benchdata::Build(big, 1000000);
    std::vector<double> failed;
    for (int r = 0; r < rounds; ++r)
        failed.push_back(ImportOnce(badFile, big, TUserImportOutcome::Failed));
    if (big.ThUserInfoManager()->Count() != benchdata::kUsers ||
        big.ThWorkTimeInfoManager()->Count() != 1000000) {
        std::fprintf(stderr, "the failed run left something behind\n");
        return 1;
    }
    const double fail = benchdata::Median(failed);
    std::printf(
        "Same file, last line failing, register with 1,000,000 stamp records, undone: %8.1f ms   ratio %5.2f"
        "  (target <= 1)\n",
        fail, fail / kBudgetMs);
    return 0;
}
