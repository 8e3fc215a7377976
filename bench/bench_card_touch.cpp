// A card touch at the station on a data set of 1,000,000 stamp records: from the moment the
// card reader hands back the card's ID to the moment the data file has been renamed into
// place (user lookup, stamping rules, message, backup check, whole-file save with fsync),
// printed side by side with the raw write + fsync of the same number of bytes.
//
// Run: build/bench/bench_card_touch [touches]
#include "platform/CardReader.h"
#include "platform/FelicaLib.h"
#include "records/DateTime.h"
#include "records/InstallSettings.h"
#include "records/ThTimeRecorder.h"
#include "station/FormMain.h"
#include "station/StationForms.h"
#include "station/StationPaths.h"
#include "support/BenchDataSet.h"
#include "support/StationBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kUsers = 1000;
constexpr int kRecords = 1'000'000;

QString CardIdOf(int user)
{
    return QStringLiteral("0123%1").arg(user, 12, 16, QLatin1Char('0')).toUpper();
}

void BuildDataSet(TThTimeRecorder& recorder)
{
    for (int u = 0; u < kUsers; ++u) {
        auto user = std::make_unique<TThUserInfo>();
        user->SetUserID(QStringLiteral("U%1").arg(u, 5, 10, QLatin1Char('0')));
        user->SetUserName(QStringLiteral("利用者%1").arg(u));
        user->SetCardID(CardIdOf(u));
        user->SetMail_1(QStringLiteral("user%1@example.com").arg(u));
        recorder.ThUserInfoManager()->Add(std::move(user));
    }
    // Completed visits in ascending entry order, ending well before today.
    TThWorkTimeInfoManager& records = *recorder.ThWorkTimeInfoManager();
    records.Reserve(kRecords);
    const TDateTime first = DateTime::Now() - 1100.0;
    for (int i = 0; i < kRecords; ++i) {
        auto w = std::make_unique<TThWorkTimeInfo>();
        w->SetUserID(QStringLiteral("U%1").arg(i % kUsers, 5, 10, QLatin1Char('0')));
        const TDateTime start = first + (i / kUsers) + (i % kUsers) * (0.3 / kUsers);
        w->SetWorkStartDateTime(start);
        w->SetWorkFinishDateTime(start + 8.0 / 24.0);
        records.Add(std::move(w));
    }
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir tmp;
    benchstation::SetEnvironment(tmp.path());
    QApplication app(argc, argv);
    const int touches = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;

    benchstation::SetSeams(true);
    const QString cardFile = tmp.path() + QStringLiteral("/card.txt");
    SetCardReaderBackend(QStringLiteral("file:") + cardFile);

    CreateStationForms();
    TThTimeRecorder& recorder = *FormMain->ThTimeRecorder();
    std::printf("building %d stamp records for %d users...\n", kRecords, kUsers);
    BuildDataSet(recorder);
    recorder.SaveToFile(FormMain->GetSaveFilePath());
    const qint64 fileSize = QFileInfo(FormMain->GetSaveFilePath()).size();

    QFile card(cardFile);
    card.open(QIODevice::WriteOnly | QIODevice::Truncate);
    card.write(CardIdOf(7).toLatin1());
    card.close();

    // A card touch as the reader tick performs it, timed from the reader's answer on.
    auto touch = [&](bool& stamped) {
        QString cardID;
        ReadFelicaCardID(cardID);
        QElapsedTimer t;
        t.start();
        std::unique_ptr<TThUserInfo> user = recorder.ThUserInfoManager()->GetUserInfoObjectFromCardID(cardID);
        stamped = user && FormMain->RegistWorkTime(*user, DateTime::Now());
        return t.nsecsElapsed() / 1e6;
    };

    bool stamped = false;
    // The first touch of the day also writes the daily backup.
    const double firstMs = touch(stamped);
    if (!stamped) {
        std::fprintf(stderr, "the first touch did not stamp: %s\n", qPrintable(FormMain->MessageText()));
        return 1;
    }
    std::vector<double> touchMs;
    for (int i = 0; i < touches; ++i) {
        FormMain->FormKeyDown(i % 2 == 0 ? Qt::Key_2 : Qt::Key_1);
        touchMs.push_back(touch(stamped));
        if (!stamped) {
            std::fprintf(stderr, "touch %d did not stamp: %s\n", i, qPrintable(FormMain->MessageText()));
            return 1;
        }
    }

    QFile saved(FormMain->GetSaveFilePath());
    saved.open(QIODevice::ReadOnly);
    const QByteArray bytes = saved.readAll();
    std::vector<double> rawMs;
    for (int i = 0; i < touches; ++i)
        rawMs.push_back(benchdata::RawWrite(tmp.path() + QStringLiteral("/raw.bin"), bytes));

    const double touchMedian = Median(touchMs);
    const double rawMedian = Median(rawMs);
    std::printf("data file: %lld bytes, %d stamp records, %d users\n", static_cast<long long>(fileSize),
                kRecords, kUsers);
    std::printf("%-52s %10s\n", "", "median ms");
    std::printf("%-52s %10.1f\n", "card touch -> data file renamed into place", touchMedian);
    std::printf("%-52s %10.1f\n", "raw write + fsync of the same bytes", rawMedian);
    std::printf("%-52s %10.2f\n", "ratio touch / raw write", rawMedian > 0 ? touchMedian / rawMedian : 0.0);
    std::printf("%-52s %10.1f\n", "first touch of the day (with the daily backup)", firstMs);

    // The exit work saves once more; not part of the measure.
    benchstation::DestroyStation();
    return 0;
}
