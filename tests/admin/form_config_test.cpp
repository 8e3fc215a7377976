// The administrator window's frame, driven through the station's administrator button as the
// program opens it: the page each opening starts on and the menu pictures, the menu's page
// switching and its hover pictures, the close checks on every way out, the column widths that
// survive closing, saving and a restart, the topmost rule, the manual and FAQ links, and the
// reload and question when the pages cannot be filled.
#include "CipherKeyTexts.h"
#include "admin/FormEditWorkTimeData.h"
#include "admin/FormImportUserInfo.h"
#include "admin/TabSheetAdminConfig.h"
#include "admin/TabSheetBackup.h"
#include "admin/TabSheetGroupInfo.h"
#include "admin/TabSheetMailConfig.h"
#include "admin/TabSheetMailContent.h"
#include "admin/TabSheetUserInfo.h"
#include "admin/TabSheetWorkTime.h"
#include "mail/ThMailClients.h"
#include "output/FormPreviewMetafileList.h"
#include "output/FormPrintMenu.h"
#include "output/FormSelectOutputType.h"
#include "platform/TerminationSignals.h"
#include "records/InstallSettings.h"
#include "records/ThLockHolder.h"
#include "station_admin_fixture.h"
#include "widgets/FormConventions.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QHeaderView>
#include <QStackedWidget>
#include <QTableView>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <atomic>
#include <csignal>
#include <stdexcept>

using namespace StationAdminTest;

namespace {

// Counts how often a window is shown.
class ShowCounter : public QObject
{
public:
    explicit ShowCounter(QWidget* w) { w->installEventFilter(this); }
    int Shows = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++Shows;
        return QObject::eventFilter(watched, event);
    }
};

class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> Urls;
public Q_SLOTS:
    void Open(const QUrl& url) { Urls.append(url); }
};

// The seven page buttons with their pages and base names, in menu order.
struct MenuPage
{
    TImageButton* button;
    QWidget* page;
    const char* base;
};

QList<MenuPage> Pages()
{
    TFormConfig* f = FormConfig;
    return {
        {f->ImgBtnMenuWorkTime, f->TabSheetWorkTime, "btn_work_time"},
        {f->ImgBtnMenuUserInfo, f->TabSheetUserInfo, "btn_user_info"},
        {f->ImgBtnMenuGroupInfo, f->TabSheetGroupInfo, "btn_group_info"},
        {f->ImgBtnMenuConfigAdmin, f->TabSheetAdminConfig, "btn_admin_config"},
        {f->ImgBtnMenuBackup, f->TabSheetBackup, "btn_backup"},
        {f->ImgBtnMenuConfigMail, f->TabSheetMailConfig, "btn_mail_config"},
        {f->ImgBtnMenuMailContent, f->TabSheetMailContent, "btn_mail_content"},
    };
}

// Each page button shows "_on" for the page on show and "_off" for the others.
void ExpectMenuPictures(TImageButton* onShow)
{
    for (const MenuPage& page : Pages()) {
        const QString ending = page.button == onShow ? QStringLiteral("_on.png") : QStringLiteral("_off.png");
        EXPECT_EQ(ImageOf(page.button), PictureFile(QLatin1String(page.base) + ending)) << page.base;
    }
}

void Hover(QWidget* w)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(w, &enter);
}

void Unhover(QWidget* w)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
}

const QString kPasswordMessage = QStringLiteral(
    "[管理者画面にパスワードロックをかける]にチェックを入れる場合は、パスワードを設定してください");
const QString kLogoMessage =
    QStringLiteral("[打刻画面に画像を表示する]にチェックを入れる場合は、画像を設定してください");

class FormConfigTest : public StationAdminFixture
{
};

TEST_F(FormConfigTest, EveryOpeningStartsOnTheStampRecordPageAndTheMenuSwitchesPages)
{
    WriteDataFile([](TThTimeRecorder& r) {
        r.ThConfigInfo()->SetUseAdminPasswordFlg(true);
        r.ThConfigInfo()->SetAdminPassword(QStringLiteral("secret"));
    });
    StartStation();
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        ASSERT_TRUE(OpenAdmin(
            [&] {
                EXPECT_EQ(FormConfig->PCConfig->currentWidget(), FormConfig->TabSheetWorkTime);
                ExpectMenuPictures(FormConfig->ImgBtnMenuWorkTime);
                EXPECT_EQ(FormConfig->windowTitle(),
                          QStringLiteral("タリポート ver.") + ApplicationVersionText());
                // Every page button shows its page; the last page stays on show at closing.
                for (const MenuPage& page : Pages()) {
                    ClickMenu(page.button);
                    EXPECT_EQ(FormConfig->PCConfig->currentWidget(), page.page) << page.base;
                    Unhover(page.button);
                    ExpectMenuPictures(page.button);
                }
                ClickClose();
            },
            QStringLiteral("secret")));
        EXPECT_FALSE(FormConfig->isVisible());
    }
}

// Rule of the page buttons: hovering ends on "_on" for the page on show and "_off" for the
// others; a press shows "_on", the click switches the page and reloads all pictures, and the
// release then shows "_over".
TEST_F(FormConfigTest, PageButtonsRestOnTheirPageAndShowOverAfterTheClick)
{
    StartStation();
    ASSERT_TRUE(OpenAdmin([&] {
        ClickMenu(FormConfig->ImgBtnMenuUserInfo);
        TImageButton* user = FormConfig->ImgBtnMenuUserInfo;
        TImageButton* group = FormConfig->ImgBtnMenuGroupInfo;
        Hover(user);
        EXPECT_EQ(ImageOf(user), PictureFile(QStringLiteral("btn_user_info_over.png")));
        Unhover(user);
        EXPECT_EQ(ImageOf(user), PictureFile(QStringLiteral("btn_user_info_on.png")));
        Hover(group);
        Unhover(group);
        EXPECT_EQ(ImageOf(group), PictureFile(QStringLiteral("btn_group_info_off.png")));

        QTest::mousePress(group, Qt::LeftButton);
        EXPECT_EQ(ImageOf(group), PictureFile(QStringLiteral("btn_group_info_on.png")));
        QTest::mouseRelease(group, Qt::LeftButton);
        EXPECT_EQ(FormConfig->PCConfig->currentWidget(), FormConfig->TabSheetGroupInfo);
        EXPECT_EQ(ImageOf(group), PictureFile(QStringLiteral("btn_group_info_over.png")));
        EXPECT_EQ(ImageOf(user), PictureFile(QStringLiteral("btn_user_info_off.png")));
        ClickClose();
    }));
}

// The password message wins over the logo message; the menu's close button and the window
// manager's close (Alt+F4 arrives the same way) run the same checks, and neither gets past
// them. Esc, typed on the window or in a search field, does nothing at all: the window has no
// cancel button.
TEST_F(FormConfigTest, CloseChecksInTheirOrderOnEveryWayOutAndEscDoesNothing)
{
    StartStation();
    ASSERT_TRUE(OpenAdmin([&] {
        TTabSheetAdminConfig* page = FormConfig->TabSheetAdminConfig;
        page->ChkBUseAdminPassword->setChecked(true);
        page->ChkBUseLogo->setChecked(true);
        ClickMenu(FormConfig->ImgBtnMenuConfigAdmin);
        Unhover(FormConfig->ImgBtnMenuConfigAdmin);
        const std::function<void()> ways[] = {
            [] { ClickClose(); },
            [] { FormConfig->close(); },
        };
        auto expectEscDoesNothing = [this] {
            ClickMenu(FormConfig->ImgBtnMenuWorkTime);
            FormConfig->TabSheetWorkTime->ChkBSearchConditionWorkTimeUserID->setChecked(true);
            QLineEdit* search = FormConfig->TabSheetWorkTime->EditSearchConditionWorkTimeUserID;
            search->setFocus();
            for (QWidget* target : {static_cast<QWidget*>(search), static_cast<QWidget*>(FormConfig)}) {
                Seam().Clear();
                QTest::keyClick(target, Qt::Key_Escape);
                EXPECT_TRUE(FormConfig->isVisible()) << target->objectName().toStdString();
                EXPECT_TRUE(Seam().MessageTexts().isEmpty()) << target->objectName().toStdString();
            }
        };
        for (const auto& way : ways) {
            Seam().Clear();
            way();
            EXPECT_TRUE(FormConfig->isVisible());
            EXPECT_EQ(Seam().MessageTexts(), QStringList{kPasswordMessage});
        }
        // A refused close leaves the menu pictures as they were.
        ExpectMenuPictures(FormConfig->ImgBtnMenuConfigAdmin);
        expectEscDoesNothing();

        page->ChkBUseAdminPassword->setChecked(false);
        for (const auto& way : ways) {
            Seam().Clear();
            way();
            EXPECT_TRUE(FormConfig->isVisible());
            EXPECT_EQ(Seam().MessageTexts(), QStringList{kLogoMessage});
        }
        page->ChkBUseLogo->setChecked(false);
        // Nothing left to refuse: Esc still keeps the window, the window manager's close shuts it.
        expectEscDoesNothing();
        Seam().Clear();
        FormConfig->close();
        EXPECT_FALSE(FormConfig->isVisible());
        EXPECT_TRUE(Seam().MessageTexts().isEmpty());
    }));
    // The settings made on the page reached the data file with the station's save.
    EXPECT_FALSE(LoadBack(DataFile())->ThConfigInfo()->UseLogoFlg());
}

// Column widths dragged on both lists come back at the next opening, after the station's save
// and after a restart of the program; a column dragged to nothing comes back at nothing.
TEST_F(FormConfigTest, ColumnWidthsSurviveClosingSavingAndARestart)
{
    StartStation();
    const QList<int> recordWidths{120, 0, 150, 160, 170, 210, 220, 300};
    const QList<int> userWidths{0, 140, 150, 160, 170, 180};
    auto widths = [](QTableView* view) {
        QList<int> w;
        for (int i = 0; i < view->horizontalHeader()->count(); ++i)
            w.append(view->horizontalHeader()->sectionSize(i));
        return w;
    };
    ASSERT_TRUE(OpenAdmin([&] {
        QHeaderView* header = FormConfig->TabSheetWorkTime->LVWorkTimeInfoList->horizontalHeader();
        // One border dragged with the mouse as a user drags it: the first column's right edge.
        const int edge = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
        const int y = header->height() / 2;
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
        QTest::mouseMove(header->viewport(), QPoint(edge - 30, y));
        QTest::mouseMove(header->viewport(), QPoint(edge - 60, y));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge - 60, y));
        EXPECT_EQ(header->sectionSize(0), 180 - 60);
        for (int i = 1; i < 8; ++i)
            header->resizeSection(i, recordWidths[i]);
        QHeaderView* users = FormConfig->TabSheetUserInfo->LVUserInfoList->horizontalHeader();
        for (int i = 0; i < 6; ++i)
            users->resizeSection(i, userWidths[i]);
        ClickClose();
    }));
    const TThConfigInfo* config = Recorder().ThConfigInfo();
    EXPECT_EQ(config->WidthTimeRecUserId(), 120);
    EXPECT_EQ(config->WidthTimeRecName(), 0);
    EXPECT_EQ(config->WidthTimeRecNote(), 300);
    EXPECT_EQ(config->WidthUserUserId(), 0);
    EXPECT_EQ(config->WidthUserMail2(), 180);

    auto expectWidthsOnOpening = [&] {
        ASSERT_TRUE(OpenAdmin([&] {
            EXPECT_EQ(widths(FormConfig->TabSheetWorkTime->LVWorkTimeInfoList), recordWidths);
            EXPECT_EQ(widths(FormConfig->TabSheetUserInfo->LVUserInfoList), userWidths);
            ClickClose();
        }));
    };
    expectWidthsOnOpening();
    const auto stored = LoadBack(DataFile());
    EXPECT_EQ(stored->ThConfigInfo()->WidthTimeRecName(), 0);
    EXPECT_EQ(stored->ThConfigInfo()->WidthUserCardId(), 160);

    DestroyStationForms();
    StartStation();
    expectWidthsOnOpening();
}

TEST_F(FormConfigTest, TopMostFollowsTheBackdropSetting)
{
    for (bool backColor : {true, false}) {
        SCOPED_TRACE(backColor);
        WriteDataFile([backColor](TThTimeRecorder& r) { r.ThConfigInfo()->SetUseAppBGColorFlg(backColor); });
        StartStation();
        // The station stands on top of its backdrop when the setting is on.
        SetFormTopMost(FormMain, backColor);
        bool configOnTop = false;
        bool stationOnTop = false;
        QRect stationBefore;
        QRect stationDuring;
        stationBefore = FormMain->geometry();
        ASSERT_TRUE(OpenAdmin([&] {
            configOnTop = FormConfig->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            stationOnTop = FormMain->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            stationDuring = FormMain->geometry();
            ClickClose();
        }));
        EXPECT_EQ(configOnTop, backColor);
        EXPECT_EQ(stationOnTop, backColor);
        EXPECT_EQ(stationDuring, stationBefore);
        DestroyStationForms();
    }
}

const QString kCard = QStringLiteral("012E3F00A00B0CFF");

// Runs body on the modal window of class className once it has opened.
void OnModalOfClass(const char* className, std::function<void(QWidget*)> body)
{
    auto deadline = std::make_shared<QDeadlineTimer>(5000);
    auto* timer = new QTimer;
    timer->setInterval(10);
    const QByteArray name(className);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, name, body] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool opened = modal && name == modal->metaObject()->className();
        if (opened || deadline->hasExpired()) {
            timer->stop();
            timer->deleteLater();
            if (opened)
                body(modal);
            else
                ADD_FAILURE() << "no modal " << name.constData() << " appeared";
        }
    });
    timer->start();
}

// The dialog of class className, once opened from opener, belongs to it in the window system
// (transient for it, so it is stacked above it) and is not on top while the station has no
// backdrop. inner runs while it is open; a dialog still open afterwards is closed as the window
// manager closes it. seen turns true when it opened.
void WatchOwnedDialog(QWidget* opener, const char* className, bool& seen,
                      const std::function<void(QWidget*)>& inner = {})
{
    OnModalOfClass(className, [opener, className, &seen, inner](QWidget* dialog) {
        seen = true;
        ASSERT_NE(dialog->windowHandle(), nullptr);
        EXPECT_EQ(dialog->windowHandle()->transientParent(), opener->windowHandle()) << className;
        EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << className;
        RenderWidgetPng(dialog, QStringLiteral("owned-") + QLatin1String(className));
        if (inner)
            inner(dialog);
        if (dialog->isVisible())
            dialog->close();
    });
}

void ExpectOwnedDialog(QWidget* opener, const char* className, const std::function<void()>& open,
                       const std::function<void(QWidget*)>& inner = {})
{
    bool seen = false;
    WatchOwnedDialog(opener, className, seen, inner);
    open();
    EXPECT_TRUE(seen) << className;
}

// The backdrop switched off in one opening: at the next, neither the administrator window nor
// the station stays on top, and every dialog belongs to the window that opens it, down to the
// preview opened from the print dialog, so none can open beneath its opener.
TEST_F(FormConfigTest, AfterTheBackdropIsSwitchedOffEveryDialogStaysAboveItsOpener)
{
    WriteDataFile([](TThTimeRecorder& r) {
        r.ThConfigInfo()->SetUseAppBGColorFlg(true);
        r.ThConfigInfo()->SetUseAdminPasswordFlg(true);
        r.ThConfigInfo()->SetAdminPassword(QStringLiteral("pw"));
        r.ThUserInfoManager()->Add(MakeUser(QStringLiteral("U1"), QStringLiteral("山田太郎"), kCard));
    });
    StartStation();
    FormMain->show();
    PutCard(kCard);
    ReaderTick(); // one stamp record to print
    LiftCard();
    ASSERT_EQ(Recorder().ThWorkTimeInfoManager()->Count(), 1);

    ASSERT_TRUE(OpenAdmin(
        [&] {
            EXPECT_TRUE(FormConfig->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            FormConfig->TabSheetAdminConfig->ChkBUseAppBGColor->setChecked(false);
            ClickClose();
        },
        QStringLiteral("pw")));
    ASSERT_FALSE(FormMain->FIsBackColor);

    const QString csv = FFolders.Root() + QStringLiteral("/users.csv");
    ASSERT_TRUE(WriteBytes(csv, "U2,佐藤花子\r\n"));
    ASSERT_TRUE(OpenAdmin(
        [&] {
            EXPECT_FALSE(FormConfig->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            EXPECT_FALSE(FormMain->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            ASSERT_NE(FormMain->windowHandle(), nullptr);
            EXPECT_EQ(FormConfig->windowHandle()->transientParent(), FormMain->windowHandle());
            EXPECT_EQ(FormPasswordAuth->windowHandle()->transientParent(), FormMain->windowHandle());

            TTabSheetWorkTime* records = FormConfig->TabSheetWorkTime;
            ExpectOwnedDialog(FormConfig, "TFormEditWorkTimeData",
                              [&] { ClickMenu(records->ImgBtnAddWorkTime); });
            // The print dialog opens from the window once the output type is chosen.
            bool printSeen = false;
            ExpectOwnedDialog(
                FormConfig, "TFormSelectOutputType",
                [&] {
                    WatchOwnedDialog(FormConfig, "TFormPrintMenu", printSeen, [](QWidget* print) {
                        ExpectOwnedDialog(print, "TFormPreviewMetafileList",
                                          [] { ClickMenu(FormPrintMenu->ImgBtnPreview); });
                    });
                    ClickMenu(records->ImgBtnWorkTimePrint);
                },
                [](QWidget*) { ClickMenu(FormSelectOutputType->ImgBtnOK); });
            EXPECT_TRUE(printSeen);
            ClickMenu(FormConfig->ImgBtnMenuUserInfo);
            ExpectOwnedDialog(FormConfig, "TFormEditUserInfo",
                              [&] { ClickMenu(FormConfig->TabSheetUserInfo->ImgBtnAddUserInfo); });
            Seam().QueueFiles({csv});
            ExpectOwnedDialog(FormConfig, "TFormImportUserInfo",
                              [&] { ClickMenu(FormConfig->TabSheetUserInfo->ImgBtnUserInfoLoadFromCSV); });
            ClickMenu(FormConfig->ImgBtnMenuGroupInfo);
            ExpectOwnedDialog(FormConfig, "TFormEditGroupInfo",
                              [&] { ClickMenu(FormConfig->TabSheetGroupInfo->ImgBtnAddGroup); });
            ClickMenu(FormConfig->ImgBtnMenuConfigAdmin);
            ExpectOwnedDialog(FormConfig, "TFormEditAdminPassword",
                              [&] { ClickMenu(FormConfig->TabSheetAdminConfig->ImgBtnAdminPassword); });
            ClickClose();
        },
        QStringLiteral("pw")));
}

TEST_F(FormConfigTest, ManualAndFaqOpenTheirAddresses)
{
    InstallSettings settings;
    settings.SetManualUrl(QStringLiteral("https://example.com/manual"));
    settings.SetFaqUrl(QStringLiteral("https://example.com/faq"));
    FSettings.Set(settings);
    StartStation();
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "Open");
    ASSERT_TRUE(OpenAdmin([&] {
        ClickMenu(FormConfig->ImgBtnManual);
        ClickMenu(FormConfig->ImgBtnQA);
        ClickClose();
    }));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(recorder.Urls, (QList<QUrl>{QUrl(QStringLiteral("https://example.com/manual")),
                                          QUrl(QStringLiteral("https://example.com/faq"))}));
}

TEST_F(FormConfigTest, ResultCountsShowTheListedNumberWithTheCounter)
{
    StartStation();
    ASSERT_TRUE(OpenAdmin([&] {
        FormConfig->ShowWorkTimeInfoResultCount();
        FormConfig->ShowUserInfoResultCount();
        EXPECT_EQ(FormConfig->lblSearchResultCountWorkTime->text(), QStringLiteral("0件"));
        EXPECT_EQ(FormConfig->lblSearchResultCountUserInfo->text(), QStringLiteral("0件"));
        EXPECT_TRUE(FormConfig->lblSearchResultCountWorkTime->alignment().testFlag(Qt::AlignRight));
        ClickClose();
    }));
}

// A termination signal while the window is open ends the program without the close checks;
// the station's save after the window and the exit work write the settings. What the checks
// would refuse is switched off first, with a trace: a lock without a password would ask the
// next start for a password that does not exist. What they allow stays as it is.
struct SignalCase
{
    const char* name;
    QString password; // typed into the settings page; empty: none
    bool storedLock;  // the lock as stored after the end
    bool lockTraced;
};

class SignalWhileOpenTest : public StationAdminFixture, public ::testing::WithParamInterface<SignalCase>
{
};

TEST_P(SignalWhileOpenTest, SettingsTheCloseChecksRefuseAreSwitchedOffBeforeTheSaves)
{
    const SignalCase c = GetParam();
    StartStation();
    // As the program connects it (main): the signal reaches the station through the event loop.
    TTerminationSignals endRequests;
    ASSERT_TRUE(endRequests.IsActive());
    QObject::connect(&endRequests, &TTerminationSignals::Requested, FormMain,
                     [] { FormMain->EndOnSystemRequest(); });
    TraceGuard traces;

    bool opened = false;
    OnModal<TFormConfig>([&](TFormConfig* form) {
        opened = true;
        TTabSheetAdminConfig* page = form->TabSheetAdminConfig;
        page->ChkBUseAdminPassword->setChecked(true);
        page->ChkBUseLogo->setChecked(true);
        if (!c.password.isEmpty()) {
            TThLockHolder lock(Recorder().DataLock());
            Recorder().ThConfigInfo()->SetAdminPassword(c.password);
            page->LoadAdminConfig();
        }
        ::raise(SIGTERM);
    });
    QTimer::singleShot(0, [] { QTest::mouseClick(FormMain->ImgBtnConfig, Qt::LeftButton); });
    QApplication::exec(); // the program's own loop, left by the signal
    ASSERT_TRUE(opened);
    EXPECT_TRUE(Seam().MessageTexts().isEmpty()) << "no close check asked";
    const auto afterWindow = LoadBack(DataFile()); // the station's save after the window
    EXPECT_EQ(afterWindow->ThConfigInfo()->UseAdminPasswordFlg(), c.storedLock);
    EXPECT_FALSE(afterWindow->ThConfigInfo()->UseLogoFlg());

    DestroyStationForms(); // the exit work saves again
    const auto stored = LoadBack(DataFile());
    EXPECT_EQ(stored->ThConfigInfo()->UseAdminPasswordFlg(), c.storedLock);
    EXPECT_EQ(stored->ThConfigInfo()->AdminPassword(), c.password);
    EXPECT_FALSE(stored->ThConfigInfo()->UseLogoFlg());
    EXPECT_EQ(traces.All().contains(QStringLiteral("password lock switched off")), c.lockTraced)
        << traces.All().toStdString();
    EXPECT_TRUE(traces.All().contains(QStringLiteral("logo switched off"))) << traces.All().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Settings, SignalWhileOpenTest,
                         ::testing::Values(SignalCase{"LockWithoutPassword", QString(), false, true},
                                           SignalCase{"LockWithPassword", QStringLiteral("pw"), true, false}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                             return std::string(info.param.name);
                         });

// When the pages cannot be filled the data file is read again; if that fails as well, No ends
// the program and leaves the file's bytes alone, Yes keeps the unreadable file aside and opens
// on cleared data, which the station then saves without making an automatic backup of them.
class ReloadTest : public StationAdminFixture
{
protected:
    void StartWithDamageAfterStart()
    {
        WriteDataFile(
            [](TThTimeRecorder& r) { r.ThUserInfoManager()->Add(MakeUser("U1", "山田太郎", "01")); });
        StartStation();
        ASSERT_EQ(Recorder().ThUserInfoManager()->Count(), 1);
        FDamaged = ReadBytes(DataFile());
        FDamaged.truncate(FDamaged.size() / 2);
        ASSERT_TRUE(WriteBytes(DataFile(), FDamaged));
    }

    QStringList Backups() const { return QDir(SaveDir() + QStringLiteral("backup")).entryList(QDir::Files); }

    QByteArray FDamaged;
    int FProbeCalls = 0;
    LoadAllTabsProbeGuard FProbe{[this] {
        if (++FProbeCalls == 1)
            throw std::runtime_error("damaged in memory");
    }};
};

TEST_F(ReloadTest, NoEndsTheProgramWithoutTouchingTheFile)
{
    StartWithDamageAfterStart();
    Seam().QueueAnswers({false});
    ShowCounter shown(FormConfig);
    QTest::mouseClick(FormMain->ImgBtnConfig, Qt::LeftButton);
    EXPECT_EQ(shown.Shows, 0);
    EXPECT_EQ(Seam().MessageTexts(), QStringList{kDamagedFileQuestion});
    EXPECT_TRUE(FormConfig->ProgramEnding());
    EXPECT_TRUE(FormMain->SkipExitWork());
    EXPECT_TRUE(FormMain->EndedByError());
    DestroyStationForms();
    EXPECT_EQ(ReadBytes(DataFile()), FDamaged);
    EXPECT_TRUE(QDir(SaveDir()).entryList({QStringLiteral("*.broken-*")}).isEmpty());
}

// The mail layer's own clients, which also note the thread that asks them for pending work (the
// sending thread) and whether it still ran when they went, the first thing the recorder does
// as it goes.
namespace {

class ThreadWatchingClients : public TThMailClientsImpl
{
public:
    ThreadWatchingClients(TThTimeRecorder& recorder, std::atomic<int>& runningAtEnd)
        : TThMailClientsImpl(recorder), FRunningAtEnd(runningAtEnd)
    {
    }
    ~ThreadWatchingClients() override
    {
        const QThread* thread = FThread.load();
        FRunningAtEnd = thread && thread->isRunning() ? 1 : 0;
    }
    bool HasReserveSendStampMail() override
    {
        FThread = QThread::currentThread();
        return TThMailClientsImpl::HasReserveSendStampMail();
    }

private:
    std::atomic<int>& FRunningAtEnd;
    std::atomic<QThread*> FThread{nullptr};
};

} // namespace

// A sending thread started before uses the recorder until its run ends: the program ended by
// the reload waits for it (here on a server that never greets) before the recorder goes.
TEST_F(ReloadTest, EndingTheProgramWaitsForTheSendingThread)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    StartWithDamageAfterStart();
    std::atomic<int> runningAtEnd{-1};
    {
        TThLockHolder mail(Recorder().MailLock());
        auto clients = std::make_unique<ThreadWatchingClients>(Recorder(), runningAtEnd);
        clients->SetReplyTimeout(2000);
        Recorder().SetMailClients(std::move(clients));
    }
    TThConfigInfo* config = Recorder().ThConfigInfo();
    config->SetUseSendMailFlg(true);
    config->SetSmtpServer(QStringLiteral("127.0.0.1"));
    config->SetSmtpPortNo(silent.serverPort());
    {
        TThLockHolder lock(Recorder().DataLock());
        Recorder().ReserveSendStampMail(*Recorder().ThUserInfoManager()->GetItem(0),
                                        DateTime::FromQDateTime(FNow), smWorkStart);
    }
    FormMain->TimerForSendMailTimer();
    ASSERT_TRUE(FormMain->SendMailThreadRunning());
    ASSERT_TRUE(WaitUntil([&] { return silent.hasPendingConnections(); }, 5000));

    Seam().QueueAnswers({false});
    QTest::mouseClick(FormMain->ImgBtnConfig, Qt::LeftButton);
    ASSERT_TRUE(FormMain->SkipExitWork());
    DestroyStationForms();
    EXPECT_EQ(runningAtEnd, 0) << "the recorder began to go while the sending thread still ran";
}

// A data file that another installation's key wrote while the station ran is no damage either:
// no question, an error box naming install.ini's settings, and the program ends leaving the
// file as it is, with no copy kept aside.
TEST_F(ReloadTest, FileUnderAnotherCipherKeyEndsTheProgramWithoutTheQuestion)
{
    StartWithDamageAfterStart();
    {
        InstallSettings other;
        other.SetCipherKey("another key text");
        InstallSettingsGuard otherKey(other);
        TThTimeRecorder written(QStringLiteral("s"), QStringLiteral("b"));
        written.ThUserInfoManager()->Add(MakeUser("U1", "山田太郎", "01"));
        written.SaveToFile(DataFile());
    }
    const QByteArray bytes = ReadBytes(DataFile());
    ShowCounter shown(FormConfig);
    // A window that opens on the file is closed again: the test fails instead of hanging.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (FormConfig->isVisible())
            FormConfig->done(2);
    });
    closer.start(10);
    QTest::mouseClick(FormMain->ImgBtnConfig, Qt::LeftButton);
    closer.stop();
    EXPECT_EQ(shown.Shows, 0);
    ASSERT_EQ(Seam().Messages().size(), 1);
    EXPECT_EQ(Seam().Messages().first().kind, TMessageKind::Error);
    EXPECT_EQ(Seam().Messages().first().text, ProgramEndsMessage(kOtherCipherKeyText));
    EXPECT_TRUE(FormConfig->ProgramEnding());
    EXPECT_TRUE(FormMain->SkipExitWork());
    EXPECT_TRUE(FormMain->EndedByError());
    DestroyStationForms();
    EXPECT_EQ(ReadBytes(DataFile()), bytes);
    EXPECT_TRUE(QDir(SaveDir()).entryList({QStringLiteral("*.broken-*")}).isEmpty());
}

TEST_F(ReloadTest, YesKeepsTheDamagedFileAsideAndOpensOnClearedData)
{
    StartWithDamageAfterStart();
    Seam().QueueAnswers({true});
    int users = -1;
    ASSERT_TRUE(OpenAdmin([&] {
        users = FormConfig->ThTimeRecorder()->ThUserInfoManager()->Count();
        ClickClose();
    }));
    EXPECT_EQ(users, 0);
    EXPECT_TRUE(FormConfig->DataCleared());
    EXPECT_FALSE(FormConfig->ProgramEnding());
    const QStringList aside = QDir(SaveDir()).entryList({QStringLiteral("access.dat.broken-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(aside.first(), QStringLiteral("access.dat.broken-20240507-084500"));
    EXPECT_EQ(ReadBytes(SaveDir() + aside.first()), FDamaged);
    // The station saved the cleared data; no backup list offers the kept file.
    EXPECT_EQ(LoadBack(DataFile())->ThUserInfoManager()->Count(), 0);
    EXPECT_FALSE(aside.first().endsWith(QStringLiteral(".dat")));
    // No automatic backup is made from cleared data, also on the next day.
    const QStringList backupsBefore = Backups();
    FNow = FNow.addDays(1);
    ASSERT_TRUE(OpenAdmin([&] { ClickClose(); }));
    EXPECT_EQ(Backups(), backupsBefore);
}

// The station's own start-up question behaves the same way: Yes keeps the unreadable file aside
// and no automatic backup is made from the cleared data.
TEST_F(StationAdminFixture, StartUpYesKeepsTheDamagedFileAsideAndMakesNoBackupOfClearedData)
{
    WriteDataFile([](TThTimeRecorder& r) { r.ThUserInfoManager()->Add(MakeUser("U1", "山田太郎", "01")); });
    QByteArray damaged = ReadBytes(DataFile());
    damaged.truncate(damaged.size() / 2);
    ASSERT_TRUE(WriteBytes(DataFile(), damaged));
    Seam().QueueAnswers({true});
    StartStation();
    EXPECT_EQ(Seam().MessageTexts(), QStringList{kDamagedFileQuestion});
    EXPECT_TRUE(FormMain->AutoBackupSkipped());
    EXPECT_EQ(ReadBytes(SaveDir() + QStringLiteral("access.dat.broken-20240507-084500")), damaged);
    ASSERT_TRUE(OpenAdmin([&] { ClickClose(); }));
    EXPECT_TRUE(QDir(SaveDir() + QStringLiteral("backup")).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(LoadBack(DataFile())->ThUserInfoManager()->Count(), 0);
}

TEST_F(ReloadTest, AReadableFileIsReloadedAndTheWindowOpensOnIt)
{
    WriteDataFile([](TThTimeRecorder& r) { r.ThUserInfoManager()->Add(MakeUser("U1", "山田太郎", "01")); });
    StartStation();
    Recorder().ThUserInfoManager()->Clear(); // the memory went wrong, the file is fine
    int users = -1;
    ASSERT_TRUE(OpenAdmin([&] {
        users = FormConfig->ThTimeRecorder()->ThUserInfoManager()->Count();
        ClickClose();
    }));
    EXPECT_EQ(users, 1);
    EXPECT_TRUE(Seam().MessageTexts().isEmpty());
    EXPECT_EQ(FProbeCalls, 2);
}

} // namespace

#include "form_config_test.moc"
