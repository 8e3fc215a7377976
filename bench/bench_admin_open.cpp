// Opening the administrator window on the large data set: from the click on the station's
// administrator button to the window's first paint (the daily backup, filling every page with
// the stamp-record page's opening search, showing the window), beside the same click when
// the window is opened on an empty data set.
//
//   opening on 1,000,000 stamp records     target: 150 ms
//
// The first opening of a day also writes the daily backup of the whole data set; it is printed
// on its own line. The clock stands on the last day of the data set, so the opening search
// lists that day's 400 records out of all of them.
//
//   bench_admin_open [openings]      (default 7)
#include "admin/FormConfig.h"
#include "station/FormMain.h"
#include "station/StationForms.h"
#include "support/BenchDataSet.h"
#include "support/FirstPaintTimer.h"
#include "support/StationBench.h"
#include "widgets/ImageButton.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace benchdata;

// One click on the administrator button; the milliseconds to the window's first paint.
double OpenOnce()
{
    FirstPaintTimer timer(FormConfig);
    FormConfig->installEventFilter(&timer);
    timer.Clock.start();
    QTest::mouseClick(FormMain->ImgBtnConfig, Qt::LeftButton);
    FormConfig->removeEventFilter(&timer);
    return timer.ShownMs;
}

struct Result
{
    double first = 0;
    std::vector<double> later;
};

// Each data set in a data folder of its own, so each first opening makes its own daily backup.
Result Measure(const QString& dataHome, int records, int openings)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    CreateStationForms();
    TThTimeRecorder& recorder = *FormMain->ThTimeRecorder();
    Build(recorder, records);
    recorder.SaveToFile(FormMain->GetSaveFilePath());
    std::printf("  data file: %lld bytes, %d stamp records\n",
                static_cast<long long>(QFileInfo(FormMain->GetSaveFilePath()).size()),
                recorder.ThWorkTimeInfoManager()->Count());
    Result result;
    result.first = OpenOnce();
    for (int i = 0; i < openings; ++i)
        result.later.push_back(OpenOnce());
    std::printf("  the stamp-record page listed %s\n",
                qPrintable(FormConfig->lblSearchResultCountWorkTime->text()));
    benchstation::DestroyStation();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir tmp;
    benchstation::SetEnvironment(tmp.path());
    QApplication app(argc, argv);
    const int openings = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    benchstation::SetSeamsAndClock();

    std::printf("opening on an empty data set...\n");
    const Result empty = Measure(tmp.path() + QStringLiteral("/empty"), 0, openings);
    std::printf("building 1,000,000 stamp records for %d users...\n", kUsers);
    const Result large = Measure(tmp.path() + QStringLiteral("/large"), 1'000'000, openings);

    const double emptyMedian = Median(empty.later);
    const double largeMedian = Median(large.later);
    std::printf("%-58s %10s %10s\n", "click -> administrator window painted", "median ms", "best ms");
    std::printf("%-58s %10.1f %10.1f\n", "empty data set", emptyMedian, Best(empty.later));
    std::printf("%-58s %10.1f %10.1f\n", "1,000,000 stamp records (target 150 ms)", largeMedian,
                Best(large.later));
    std::printf("%-58s %10.2f\n", "ratio large / target", largeMedian / 150.0);
    std::printf("%-58s %10.1f\n", "first opening of the day (with the daily backup)", large.first);
    std::printf("%-58s %10.1f\n", "first opening of the day, empty data set", empty.first);
    return largeMedian <= 150.0 ? 0 : 1;
}
