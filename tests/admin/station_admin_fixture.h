#pragma once

// The administrator window reached as the program reaches it: the station runs for real (see
// station_fixture.h) and its administrator button opens the window; the test acts while the
// window's modal loop runs.

#include "../station/station_fixture.h"
#include "WidgetTestTools.h"
#include "admin/FormConfig.h"
#include "admin/FormEditAdminPassword.h"
#include "station/FormPasswordAuth.h"
#include "widgets/ImageButton.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>

namespace StationAdminTest {

using namespace StationTest;

inline QImage ImageOf(const QLabel* label)
{
    return label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}

inline QImage PictureFile(const QString& fileName)
{
    return QImage(ProgramDirOfBuild() + QStringLiteral("img/") + fileName)
        .convertToFormat(QImage::Format_ARGB32);
}

// Where the tests leave the pictures of the windows for a person to look at.
inline QString PictureDir()
{
    const QString dir = QStringLiteral(TALLYPORT_BINARY_DIR "/test-pictures/admin/");
    QDir().mkpath(dir);
    return dir;
}

// A probe run before the administrator window fills its pages (a throw stands for a page that
// cannot be filled); none again when the guard goes.
class LoadAllTabsProbeGuard
{
public:
    explicit LoadAllTabsProbeGuard(std::function<void()> probe)
    {
        TFormConfig::SetLoadAllTabsProbe(std::move(probe));
    }
    ~LoadAllTabsProbeGuard() { TFormConfig::SetLoadAllTabsProbe({}); }
    LoadAllTabsProbeGuard(const LoadAllTabsProbeGuard&) = delete;
    LoadAllTabsProbeGuard& operator=(const LoadAllTabsProbeGuard&) = delete;
};

class StationAdminFixture : public StationFixture
{
protected:
    // Clicks the station's administrator button and runs whileOpen inside the window's modal
    // loop. The prompt, when the lock is on, is answered with password. Returns whether the
    // window opened. When whileOpen leaves the window open, it is closed through done() and the
    // test fails: every test closes the window the way it means to.
    bool OpenAdmin(const std::function<void()>& whileOpen, const QString& password = QString())
    {
        bool opened = false;
        if (Recorder().ThConfigInfo()->UseAdminPasswordFlg()) {
            OnModal<TFormPasswordAuth>([password](TFormPasswordAuth* prompt) {
                QTest::keyClicks(prompt->EditPassword, password);
                QTest::mouseClick(prompt->ImgBtnOK, Qt::LeftButton);
            });
        }
        OnModal<TFormConfig>([&](TFormConfig* form) {
            opened = true;
            whileOpen();
            if (form->isVisible()) {
                ADD_FAILURE() << "the test left the administrator window open";
                form->done(2);
            }
        });
        QTest::mouseClick(FormMain->ImgBtnConfig, Qt::LeftButton);
        return opened;
    }

    // Clicks the station's administrator button where the window must not open (the reload
    // after pages that cannot be filled ends the program, or the program has ended already).
    // Should it open all the same, a watchdog closes it at once and the test fails naming
    // what was expected, instead of the modal window holding the test until its time-out.
    static void ClickAdminExpectingNoWindow(const char* expected)
    {
        QTimer watchdog;
        watchdog.setInterval(10);
        QObject::connect(&watchdog, &QTimer::timeout, [&watchdog, expected] {
            if (auto* form = qobject_cast<TFormConfig*>(QApplication::activeModalWidget())) {
                watchdog.stop();
                ADD_FAILURE() << "the administrator window opened; expected: " << expected;
                form->done(2);
            }
        });
        watchdog.start();
        QTest::mouseClick(FormMain->ImgBtnConfig, Qt::LeftButton);
    }

    // The menu's close button, clicked as a user clicks it.
    static void ClickClose() { QTest::mouseClick(FormConfig->ImgBtnMenuClose, Qt::LeftButton); }
    static void ClickMenu(TImageButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
};

} // namespace StationAdminTest
