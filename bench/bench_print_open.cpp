// From the output-type box's OK to the print dialog on the screen, for the stamp-record page's
// print button on the large data set: the box closes, the lines of every listed record are made
// (under the wait cursor) and the print dialog paints for the first time.
//
//   OK -> print dialog painted, 1,000,000 listed records     target: 2 s (grouped and as listed)
//
// The station and the administrator window run offscreen as the program has them; the page
// lists every record (the date condition off), and QTest clicks the print button and the box's OK.
//
//   bench_print_open [records] [rounds]      (default 1000000 and 5)
#include "admin/FormConfig.h"
#include "admin/TabSheetWorkTime.h"
#include "output/FormPrintMenu.h"
#include "output/FormSelectOutputType.h"
#include "station/FormMain.h"
#include "station/StationForms.h"
#include "support/BenchDataSet.h"
#include "support/FirstPaintTimer.h"
#include "support/StationBench.h"
#include "widgets/ImageButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using namespace benchdata;

constexpr double kTargetMs = 2000;

// Runs body once on the modal window of type W as soon as it is up.
template <typename W> void WhenModal(W* window, std::function<void()> body)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, window, body] {
        if (QApplication::activeModalWidget() != window)
            return;
        timer->stop();
        timer->deleteLater();
        body();
    });
    timer->start();
}

// One click on the print button, answered with OK for the output type; the milliseconds from
// the OK to the print dialog's first paint.
double PrintOnce(TTabSheetWorkTime& page, bool grouped)
{
    FirstPaintTimer timer(FormPrintMenu);
    FormPrintMenu->installEventFilter(&timer);
    WhenModal(FormSelectOutputType, [&timer, grouped] {
        (grouped ? FormSelectOutputType->RBCalculation : FormSelectOutputType->RBNotCalculation)
            ->setChecked(true);
        timer.Clock.start();
        QTest::mouseClick(FormSelectOutputType->ImgBtnOK, Qt::LeftButton);
    });
    QTest::mouseClick(page.ImgBtnWorkTimePrint, Qt::LeftButton);
    FormPrintMenu->removeEventFilter(&timer);
    return timer.ShownMs;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir tmp;
    benchstation::SetEnvironment(tmp.path());
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1'000'000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    benchstation::SetSeamsAndClock();

    CreateStationForms();
    std::printf("building %d stamp records for %d users...\n", records, kUsers);
    Build(*FormMain->ThTimeRecorder(), records);

    std::vector<double> grouped, listed;
    QString listedText;
    WhenModal(FormConfig, [&] {
        TTabSheetWorkTime& page = *FormConfig->TabSheetWorkTime;
        page.ChkBSearchConditionWorkTimeDate->setChecked(false);
        page.FilterWorkTimeInfo();
        listedText = FormConfig->lblSearchResultCountWorkTime->text();
        for (int r = 0; r < rounds; ++r) {
            grouped.push_back(PrintOnce(page, true));
            listed.push_back(PrintOnce(page, false));
        }
        FormConfig->done(2);
    });
    QTest::mouseClick(FormMain->ImgBtnConfig, Qt::LeftButton);
    std::printf("  the stamp-record page listed %s\n", qPrintable(listedText));
    benchstation::DestroyStation();
    if (grouped.empty() || *std::min_element(grouped.begin(), grouped.end()) < 0 ||
        *std::min_element(listed.begin(), listed.end()) < 0) {
        std::fprintf(stderr, "the print dialog did not show\n");
        return 1;
    }

    std::printf("%-58s %10s %10s %8s\n", "OK -> print dialog painted", "median ms", "best ms", "ratio");
    std::printf("%-58s %10.1f %10.1f %8.2f\n", "grouped by user (target 2000 ms)", Median(grouped),
                Best(grouped), Median(grouped) / kTargetMs);
    std::printf("%-58s %10.1f %10.1f %8.2f\n", "as listed (target 2000 ms)", Median(listed), Best(listed),
                Median(listed) / kTargetMs);
    return std::max(Median(grouped), Median(listed)) <= kTargetMs ? 0 : 1;
}
