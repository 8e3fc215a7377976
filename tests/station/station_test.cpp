// The station driven for real: card touches through the "file:" reader, the clock and the
// countdowns tick by tick under a set clock, the mode keys and buttons, the administrator
// button's flow, start-up and exit, and the data file on the disk after each of them.
#include "admin/FormConfig.h"
#include "mail/ThMailClients.h"
#include "platform/AppPaths.h"
#include "records/ThReserveSendStampMail.h"
#include "records/UnitCommonProcess.h"
#include "station/FormBackGround.h"
#include "station/FormPasswordAuth.h"
#include "station_fixture.h"
#include "widgets/ImageButton.h"

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <functional>

using namespace StationTest;

namespace {

// Card IDs of sixteen hex digits: StartWithUsers registers kCardA as U001 and kCardB as U002, and
// kCardUnknown belongs to nobody, so touching it takes the unregistered-card path.
const QString kCardA = QStringLiteral("012E3F00A00B0CFF");
const QString kCardB = QStringLiteral("0102030405060708");
const QString kCardUnknown = QStringLiteral("FFFFFFFFFFFFFFFF");

// Expected texts: the entry and exit acknowledgements for U001, then the two refusals. CR LF
// splits each into two lines, and MemoMessage shows that as a single newline (see the check on its
// plain text in the first test).
const QString kEntryA = QStringLiteral("山田太郎様\r\n入室処理を行いました");
const QString kExitA = QStringLiteral("山田太郎様\r\n退室処理を行いました");
const QString kEntryRefused = QStringLiteral("退室処理が行われていないため\r\n入室処理を行えません");
const QString kExitRefused = QStringLiteral("入室処理が行われていないため\r\n退室処理を行えません");

// Answers the modal windows the station opens (the password prompt, the administrator
// window) while a click runs, and counts them. Polls the active modal window every 10 ms.
class ModalDriver
{
public:
    // Runs once for each opening of the global FormPasswordAuth prompt. By default it cancels, and
    // tests swap in a lambda that types a password and presses OK.
    std::function<void(TFormPasswordAuth*)> OnPrompt = [](TFormPasswordAuth* p) { p->ImgBtnCancelClick(); };
    // These counters only grow, so a test compares them with running totals across several clicks,
    // not per click.
    int Prompts = 0;
    int ConfigOpenings = 0;

    // The timer keeps firing inside the nested event loop that a modal window runs, so it can
    // answer the window while the click that opened it has not yet returned.
    ModalDriver()
    {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            // A window that is still the active modal on the next 10 ms tick, while it closes,
            // matches FHandled and is skipped. Each opening is therefore answered and counted
            // once.
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == FHandled)
                return;
            FHandled = modal;
            if (modal == FormPasswordAuth) {
                ++Prompts;
                OnPrompt(FormPasswordAuth);
            } else if (modal == FormConfig) {
                ++ConfigOpenings;
                // Ends the administrator window's modal loop with result code 2 without touching
                // any of its fields. The station's code after the window (save, layout pass) then
                // runs as after any close.
                FormConfig->done(2);
            }
            // Let the same window be handled again when it opens the next time.
            QTimer::singleShot(0, &FTimer, [this] { FHandled = nullptr; });
        });
        // Polling starts at construction and stops when the driver goes out of scope, so only
        // modals opened during its owner's test are answered.
        FTimer.start();
    }

private:
    QTimer FTimer;
    // Compared only, never dereferenced. It tells the same window apart from the next one opened.
    QWidget* FHandled = nullptr;
};

// Converts to ARGB32 so both sides of a comparison with FileImage share one pixel format.
QImage ImageOf(const QLabel* label)
{
    return label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Loads a file straight from disk in the same format as ImageOf, so a label's pixmap can be
// checked against the file it should show.
QImage FileImage(const QString& path)
{
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
}

// Records the addresses the program opens with one scheme instead of opening them, while it
// lives.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // setUrlHandler names the slot by its string "Open". That method must stay a slot, and the moc
    // include at the end of the file must stay, or the handler is never called.
    explicit UrlRecorder(const QString& scheme) : FScheme(scheme)
    {
        QDesktopServices::setUrlHandler(FScheme, this, "Open");
    }
    // Unregisters the scheme so the handler does not outlive this object.
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(FScheme); }
    QList<QUrl> Urls;
public Q_SLOTS:
    void Open(const QUrl& url) { Urls.append(url); }

private:
    QString FScheme;
};

} // namespace

// Adds to the station fixture two registered users, a helper to wait out the reader pause, and the
// path of a daily backup file.
class StationTest_ : public StationFixture
{
protected:
    // Users are added after start-up, into memory only. The data file does not exist until a
    // stamp, a save from the administrator flow or the exit work writes it, and several tests
    // assert that.
    void StartWithUsers()
    {
        StartStation();
        AddUser(QStringLiteral("U001"), QStringLiteral("山田太郎"), kCardA);
        AddUser(QStringLiteral("U002"), QStringLiteral("佐藤花子"), kCardB);
    }

    // Lets the reader pause of a successful stamp run out.
    void PassReaderPause()
    {
        // A successful stamp sets ReaderDisabledSec to 3, and each clock tick lowers it by one
        // (see ReaderPausesForThreeClockTicksAfterAStamp). Three ticks bring it to 0.
        for (int i = 0; i < 3; ++i)
            ClockTick();
        ASSERT_EQ(FormMain->ReaderDisabledSec(), 0);
    }

    // For example, "2024_05_06" gives SaveDir() + "backup/2024_05_06.dat". SaveDir() ends with a
    // slash.
    QString Backup(const QString& day) const
    {
        return SaveDir() + QStringLiteral("backup/") + day + QStringLiteral(".dat");
    }
};

TEST_F(StationTest_, RegisteredCardStampsEntrySavesBacksUpAndQueuesNotice)
{
    StartWithUsers();
    // Set on the in-memory configuration after start-up. The stamp reads it when it happens, so
    // the notice is queued.
    Recorder().ThConfigInfo()->SetUseSendMailFlg(true);
    // Both sounds must be loaded and different, or the checks on Sounds() could not tell success
    // from failure.
    ASSERT_FALSE(FormMain->FMSSoundTrue.isEmpty());
    ASSERT_NE(FormMain->FMSSoundTrue, FormMain->FMSSoundFalse);

    PutCard(kCardA);
    ReaderTick();

    EXPECT_EQ(FormMain->MessageText(), kEntryA);
    EXPECT_EQ(FormMain->MessageColor(), White);
    // The message countdown counts clock ticks; MessageStaysFiveTicksAndIsClearedBySixth traces it
    // down to clearing.
    EXPECT_EQ(FormMain->MsgDisplaySec(), 5);
    EXPECT_EQ(FormMain->MemoMessage->toPlainText(), QStringLiteral("山田太郎様\n入室処理を行いました"));
    EXPECT_EQ(FormMain->MemoMessage->palette().color(QPalette::Text), QColor(Qt::white));
    ASSERT_EQ(Sounds().size(), 1);
    EXPECT_EQ(Sounds().first(), FormMain->FMSSoundTrue);
    // The pause is kept by this counter while the reader timer stays enabled. Stopping that timer
    // would also freeze the clock (see the dialog case further down).
    EXPECT_EQ(FormMain->ReaderDisabledSec(), 3);
    EXPECT_TRUE(FormMain->TimerCardReader().Enabled());

    // The data file on the disk holds the stamp.
    auto stored = LoadBack(DataFile());
    ASSERT_EQ(stored->ThWorkTimeInfoManager()->Count(), 1);
    const TThWorkTimeInfo* w = stored->ThWorkTimeInfoManager()->GetItem(0);
    EXPECT_EQ(w->UserID(), QStringLiteral("U001"));
    // The stamp carries exactly the set clock FNow, converted to the recorder's floating date
    // value, hence the double comparison.
    EXPECT_DOUBLE_EQ(w->WorkStartDateTime(), DateTime::FromQDateTime(FNow));
    // A finish time of 0 marks an entry with no exit yet.
    EXPECT_EQ(w->WorkFinishDateTime(), 0);
    // Both in-memory users reached the disk with the stamp's save.
    EXPECT_EQ(stored->ThUserInfoManager()->Count(), 2);

    // The daily backup is named after the day before and holds the data as the stamp left it.
    ASSERT_TRUE(QFileInfo::exists(Backup(QStringLiteral("2024_05_06"))));
    EXPECT_EQ(LoadBack(Backup(QStringLiteral("2024_05_06")))->ThWorkTimeInfoManager()->Count(), 1);

    // The queue lives in memory. No sending thread has run, so the notice waits here.
    TThReserveSendStampMailList* queue = Recorder().ThReserveSendStampMailList();
    ASSERT_EQ(queue->Count(), 1);
    EXPECT_EQ(queue->GetItem(0)->ThUserInfo()->UserID(), QStringLiteral("U001"));
    EXPECT_EQ(queue->GetItem(0)->ThStampMode(), smWorkStart);
    EXPECT_DOUBLE_EQ(queue->GetItem(0)->ThWorkTime(), DateTime::FromQDateTime(FNow));
    // The whole stamp path ran without any message box.
    EXPECT_TRUE(Seam().Messages().isEmpty()) << Seam().MessageTexts().join(u'|').toStdString();
}

TEST_F(StationTest_, ExitModeByKeyStampsExitWithoutNoticeWhenNoticesAreOff)
{
    StartWithUsers();
    PutCard(kCardA);
    ReaderTick();
    ASSERT_EQ(FormMain->MessageText(), kEntryA);
    PassReaderPause();

    // Nine hours later, so the finish time is different from the entry time.
    FNow = FNow.addSecs(9 * 3600);
    // Key "2" switches the station to exit mode.
    QTest::keyClick(FormMain, Qt::Key_2);
    ASSERT_EQ(FormMain->StampMode(), smWorkFinish);
    ReaderTick();

    EXPECT_EQ(FormMain->MessageText(), kExitA);
    EXPECT_EQ(FormMain->MessageColor(), White);
    auto stored = LoadBack(DataFile());
    ASSERT_EQ(stored->ThWorkTimeInfoManager()->Count(), 1);
    EXPECT_DOUBLE_EQ(stored->ThWorkTimeInfoManager()->GetItem(0)->WorkFinishDateTime(),
                     DateTime::FromQDateTime(FNow));
    // The notice flag was never switched on in this test, so the exit queues nothing.
    EXPECT_EQ(Recorder().ThReserveSendStampMailList()->Count(), 0);
    // The mode stays after a stamp.
    EXPECT_EQ(FormMain->StampMode(), smWorkFinish);
}

TEST_F(StationTest_, UnregisteredCardRepeatsRedMessageAndFailureSoundEveryTick)
{
    StartWithUsers();
    PutCard(kCardUnknown);
    ReaderTick();
    EXPECT_EQ(FormMain->MessageText(), QStringLiteral("未登録のカードです"));
    EXPECT_EQ(FormMain->MessageColor(), Red);
    EXPECT_EQ(FormMain->MsgDisplaySec(), 5);
    EXPECT_EQ(FormMain->MemoMessage->palette().color(QPalette::Text), QColor(Qt::red));
    // Failures set no reader pause, so the next tick reads the card that is still there and plays
    // the failure sound again: two ticks, two sounds.
    EXPECT_EQ(FormMain->ReaderDisabledSec(), 0);
    ReaderTick();
    ASSERT_EQ(Sounds().size(), 2);
    EXPECT_EQ(Sounds().at(0), FormMain->FMSSoundFalse);
    EXPECT_EQ(Sounds().at(1), FormMain->FMSSoundFalse);
    // A refused card writes nothing, so the data file still does not exist.
    EXPECT_FALSE(QFileInfo::exists(DataFile()));

    // No card, no reader: nothing happens.
    LiftCard();
    ReaderTick();
    // With the reader setting at "none", a tick also reads nothing.
    FCard.Set(QStringLiteral("none"));
    ReaderTick();
    // Still the two failure sounds from before, and the timer keeps running.
    EXPECT_EQ(Sounds().size(), 2);
    EXPECT_TRUE(FormMain->TimerCardReader().Enabled());
}

TEST_F(StationTest_, RefusalsShowTheirMessageInRedAndSaveNothing)
{
    // The cases of the rule itself are checked without a window (station_work_test); here the
    // window shows what the rule refused.
    StartWithUsers();
    // Called directly, so no shown window or key event is needed to reach exit mode.
    FormMain->FormKeyDown(Qt::Key_2);
    // U002 has no entry yet, so an exit is refused and the call returns false.
    EXPECT_FALSE(FormMain->RegistWorkTime(
        *MakeUser(QStringLiteral("U002"), QStringLiteral("佐藤花子"), kCardB), DateTime::Now()));
    EXPECT_EQ(FormMain->MessageText(), kExitRefused);
    EXPECT_EQ(FormMain->MessageColor(), Red);
    EXPECT_EQ(FormMain->MsgDisplaySec(), 5);
    EXPECT_EQ(FormMain->ReaderDisabledSec(), 0);
    EXPECT_FALSE(QFileInfo::exists(DataFile()));
    // Back to entry mode so the card below stamps an entry first.
    FormMain->FormKeyDown(Qt::Key_1);

    // Through the reader: a second entry while still inside plays the failure sound.
    PutCard(kCardA);
    ReaderTick();
    // A snapshot after the real entry. The byte-for-byte check below proves the refused second
    // entry did not rewrite the file.
    const QByteArray afterEntry = ReadBytes(DataFile());
    PassReaderPause();
    ReaderTick();
    EXPECT_EQ(FormMain->MessageText(), kEntryRefused);
    EXPECT_EQ(FormMain->MessageColor(), Red);
    EXPECT_EQ(Sounds().last(), FormMain->FMSSoundFalse);
    EXPECT_EQ(ReadBytes(DataFile()), afterEntry);
}

TEST_F(StationTest_, ReaderPausesForThreeClockTicksAfterAStamp)
{
    StartWithUsers();
    PutCard(kCardA);
    ReaderTick();
    ASSERT_EQ(Sounds().size(), 1);
    // Switching to exit mode with the card still on the reader means the first read after the
    // pause stamps an exit. A read during the pause would change the message, which the loop
    // checks it does not.
    FormMain->FormKeyDown(Qt::Key_2);

    // The card still lies on the reader: the next ticks do not read it.
    for (int pause = 3; pause > 0; --pause) {
        SCOPED_TRACE(pause);
        EXPECT_EQ(FormMain->ReaderDisabledSec(), pause);
        ReaderTick();
        EXPECT_EQ(Sounds().size(), 1);
        EXPECT_EQ(FormMain->MessageText(), kEntryA);
        ClockTick();
    }
    EXPECT_EQ(FormMain->ReaderDisabledSec(), 0);
    ReaderTick();
    EXPECT_EQ(Sounds().size(), 2);
    EXPECT_EQ(FormMain->MessageText(), kExitA);
}

TEST_F(StationTest_, MessageStaysFiveTicksAndIsClearedBySixth)
{
    StartWithUsers();
    // With 5, ticks 1 to 5 leave 4, 3, 2, 1, 0 with the text still shown. The sixth tick finds 0,
    // clears the text and resets the colour to white.
    FormMain->ShowMessageArea(QStringLiteral("お知らせ"), Red, 5);
    for (int tick = 1; tick <= 5; ++tick) {
        ClockTick();
        EXPECT_EQ(FormMain->MessageText(), QStringLiteral("お知らせ")) << tick;
        EXPECT_EQ(FormMain->MsgDisplaySec(), 5 - tick);
    }
    ClockTick();
    EXPECT_EQ(FormMain->MessageText(), QString());
    EXPECT_EQ(FormMain->MessageColor(), White);
    EXPECT_EQ(FormMain->MemoMessage->toPlainText(), QString());

    // While a dialog is open (the reader timer is off) the clock and the countdown stand still.
    FormMain->ShowMessageArea(QStringLiteral("お知らせ"), Red, 2);
    // A disabled reader timer is what the clock tick takes to mean a dialog is open. Both the time
    // strip and the countdown then skip their update.
    FormMain->TimerCardReader().SetEnabled(false);
    const QString timeBefore = FormMain->TimeText();
    ClockTick();
    ClockTick();
    ClockTick();
    EXPECT_EQ(FormMain->MsgDisplaySec(), 2);
    EXPECT_EQ(FormMain->TimeText(), timeBefore);
    // Re-enabling resumes the countdown where it stood: 2 becomes 1.
    FormMain->TimerCardReader().SetEnabled(true);
    ClockTick();
    EXPECT_EQ(FormMain->MsgDisplaySec(), 1);
}

TEST_F(StationTest_, ClockBlinksItsSeparatorAndDrawsJapaneseWhateverTheLocale)
{
    // Under an English locale the weekday must still come out in Japanese, so the date text cannot
    // come from locale formatting.
    LocaleGuard english(QLocale(QLocale::English, QLocale::UnitedStates));
    StartWithUsers();

    ClockTick();
    EXPECT_EQ(FormMain->DateText(), QStringLiteral("2024/05/07   (火)"));
    // The set clock stands at 08:45. The separator alternates with each tick, starting with "#",
    // then ":", then "#" again.
    EXPECT_EQ(FormMain->TimeText(), QStringLiteral("08#45"));
    const QImage hashTime = ImageOf(FormMain->ImgTime);
    ClockTick();
    EXPECT_EQ(FormMain->TimeText(), QStringLiteral("08:45"));
    const QImage colonTime = ImageOf(FormMain->ImgTime);
    ClockTick();
    EXPECT_EQ(FormMain->TimeText(), QStringLiteral("08#45"));
    // The two separators must give different pictures, and the third tick must reproduce the first
    // picture exactly.
    EXPECT_NE(hashTime, colonTime);
    EXPECT_EQ(ImageOf(FormMain->ImgTime), hashTime);

    // The strips are the glyph files side by side.
    const QString img = FormMain->GetPathImgPath();
    int dateWidth = 0;
    // Each character maps to img/small_<name>.png. "/" uses the full-width slash file and a space
    // uses "space", so the three spaces add three space glyphs.
    for (const QChar ch : QStringLiteral("2024/05/07   (火)")) {
        const QString name = ch == u'/'   ? QStringLiteral("／")
                             : ch == u' ' ? QStringLiteral("space")
                                          : QString(ch);
        const QImage glyph(img + QStringLiteral("small_") + name + QStringLiteral(".png"));
        ASSERT_FALSE(glyph.isNull()) << name.toStdString();
        dateWidth += glyph.width();
    }
    // The strip is exactly as wide as its glyphs laid side by side, with no gap between them.
    EXPECT_EQ(FormMain->ImgDate->pixmap().width(), dateWidth);

    // Sunday and the next minute.
    FNow = QDateTime(QDate(2024, 5, 12), QTime(23, 59, 0));
    ClockTick();
    EXPECT_EQ(FormMain->DateText(), QStringLiteral("2024/05/12   (日)"));
    EXPECT_EQ(FormMain->TimeText(), QStringLiteral("23:59"));
    EXPECT_TRUE(Seam().Messages().isEmpty()) << Seam().MessageTexts().join(u'|').toStdString();
}

TEST_F(StationTest_, ModeKeysButtonsAndBackdropKeys)
{
    StartWithUsers();
    FormMain->show();
    const QString img = FormMain->GetPathImgPath();
    EXPECT_EQ(FormMain->StampMode(), smWorkStart);
    // The mode buttons show the on or off image files themselves, compared pixel by pixel.
    EXPECT_EQ(ImageOf(FormMain->ImgBtnWorkStart), FileImage(img + QStringLiteral("btn_work_start_on.png")));
    EXPECT_EQ(ImageOf(FormMain->ImgBtnWorkFinish),
              FileImage(img + QStringLiteral("btn_work_finish_off.png")));

    QTest::keyClick(FormMain, Qt::Key_2);
    EXPECT_EQ(FormMain->StampMode(), smWorkFinish);
    EXPECT_EQ(ImageOf(FormMain->ImgBtnWorkStart), FileImage(img + QStringLiteral("btn_work_start_off.png")));
    EXPECT_EQ(ImageOf(FormMain->ImgBtnWorkFinish), FileImage(img + QStringLiteral("btn_work_finish_on.png")));
    // Keypad digits switch the mode as the main-row digits do.
    QTest::keyClick(FormMain, Qt::Key_1, Qt::KeypadModifier);
    EXPECT_EQ(FormMain->StampMode(), smWorkStart);
    QTest::keyClick(FormMain, Qt::Key_2, Qt::KeypadModifier);
    EXPECT_EQ(FormMain->StampMode(), smWorkFinish);
    // Only 1 and 2 change the mode; 3 leaves exit mode as it is.
    QTest::keyClick(FormMain, Qt::Key_3);
    EXPECT_EQ(FormMain->StampMode(), smWorkFinish);

    // "2" in exit mode does not redraw; a click on the exit button does.
    const QPixmap marker(10, 10);
    // A marker pixmap, identified by its cache key. If the key press redrew the button, the key
    // would change.
    FormMain->ImgBtnWorkFinish->setPixmap(marker);
    QTest::keyClick(FormMain, Qt::Key_2);
    EXPECT_EQ(FormMain->ImgBtnWorkFinish->pixmap().cacheKey(), marker.cacheKey());
    // A click on the button that is already active still loads its "on" image again.
    QTest::mouseClick(FormMain->ImgBtnWorkFinish, Qt::LeftButton);
    EXPECT_EQ(ImageOf(FormMain->ImgBtnWorkFinish), FileImage(img + QStringLiteral("btn_work_finish_on.png")));

    QTest::mouseClick(FormMain->ImgBtnWorkStart, Qt::LeftButton);
    EXPECT_EQ(FormMain->StampMode(), smWorkStart);

    // The backdrop hands its keys to the station.
    QTest::keyClick(FormBackGround, Qt::Key_2);
    EXPECT_EQ(FormMain->StampMode(), smWorkFinish);
}

TEST_F(StationTest_, FailedLoadAnsweredNoEndsWithoutTouchingTheDataFile)
{
    QDir().mkpath(SaveDir());
    // The explicit length of 33 keeps the embedded zero bytes, which the const char* constructor
    // would otherwise stop at.
    const QByteArray damaged = QByteArray("\x05\x00\x00\x00garbage that is no data file", 33);
    ASSERT_TRUE(WriteBytes(DataFile(), damaged));
    // The queued answer false is the reply to the damaged-file question asked at start-up.
    Seam().QueueAnswers({false});

    StartStation();
    ASSERT_EQ(Seam().Messages().size(), 1);
    EXPECT_EQ(Seam().Messages().first().kind, TMessageKind::Question);
    EXPECT_EQ(Seam().Messages().first().text, kDamagedFileQuestion);
    // Answering no asks the program to end. The exit work will be skipped and both timers are
    // stopped before they run.
    EXPECT_TRUE(FormMain->TerminateRequested());
    EXPECT_TRUE(FormMain->SkipExitWork());
    EXPECT_FALSE(FormMain->TimerCardReader().Enabled());
    EXPECT_FALSE(FormMain->TimerForSendMail().Enabled());

    // The teardown skips the save, so the damaged bytes stay, no backup is made and only
    // access.dat is left in the folder.
    DestroyStationForms();
    EXPECT_EQ(ReadBytes(DataFile()), damaged);
    EXPECT_TRUE(QDir(SaveDir() + QStringLiteral("backup")).isEmpty());
    EXPECT_EQ(QDir(SaveDir()).entryList(QDir::Files), QStringList{QStringLiteral("access.dat")});
}

TEST_F(StationTest_, FailedLoadAnsweredYesGoesOnWithEmptyDataAndRewritesTheFile)
{
    WriteDataFile([](TThTimeRecorder& r) {
        r.ThUserInfoManager()->Add(MakeUser(QStringLiteral("U001"), QStringLiteral("山田太郎"), kCardA));
    });
    QByteArray bytes = ReadBytes(DataFile());
    // Cutting three bytes off a valid file is enough to make loading fail.
    bytes.truncate(bytes.size() - 3);
    ASSERT_TRUE(WriteBytes(DataFile(), bytes));
    Seam().QueueAnswers({true});

    StartStation();
    EXPECT_FALSE(FormMain->TerminateRequested());
    // Answering yes drops everything in the unreadable file, including U001.
    EXPECT_EQ(Recorder().ThUserInfoManager()->Count(), 0);
    EXPECT_TRUE(FormMain->TimerCardReader().Enabled());
    AddUser(QStringLiteral("U009"), QStringLiteral("新規"), kCardB);
    PutCard(kCardB);
    ReaderTick();
    // The first save replaces the damaged file with the new data only: one user, one stamp.
    auto stored = LoadBack(DataFile());
    EXPECT_EQ(stored->ThUserInfoManager()->Count(), 1);
    EXPECT_EQ(stored->ThWorkTimeInfoManager()->Count(), 1);
}

TEST_F(StationTest_, StartUpReportsAMissingSoundAndAnUnusableReader)
{
    // A program folder with its data but without sounds.
    QTemporaryDir program;
    // The program folder has data/mail.dat and an empty img folder, but no sound folder.
    QDir().mkpath(program.path() + QStringLiteral("/data"));
    QDir().mkpath(program.path() + QStringLiteral("/img"));
    QFile::copy(ProgramDirOfBuild() + QStringLiteral("data/mail.dat"),
                program.path() + QStringLiteral("/data/mail.dat"));
    FProgramDir.Set(program.path());
    // A card file that holds no IDm makes the reader library fail at the probe.
    PutCard(QStringLiteral("not a card"));

    StartWithUsers();
    // The reader message comes before the sound message, in this order, as start-up reports them.
    EXPECT_EQ(Seam().MessageTexts(),
              (QStringList{
                  QStringLiteral(
                      "NFCポートソフトウェアがインストールされていないため、カードリーダーを使用できません"),
                  QStringLiteral("サウンドファイルの読み込みに失敗しました")}));
    EXPECT_FALSE(FormMain->FInstalledFelicaPort);
    EXPECT_TRUE(FormMain->FMSSoundTrue.isEmpty());
    EXPECT_TRUE(FormMain->FMSSoundFalse.isEmpty());
    // The rest of the station runs; the reader is never polled again.
    EXPECT_TRUE(FormMain->TimerCardReader().Enabled());
    PutCard(kCardA);
    // Card A is registered, yet the tick shows nothing, because with the reader marked as not
    // installed it is not read.
    ReaderTick();
    EXPECT_EQ(FormMain->MessageText(), QString());
    ClockTick();
    // The clock still runs: the first tick shows 08#45.
    EXPECT_EQ(FormMain->TimeText(), QStringLiteral("08#45"));
}

TEST_F(StationTest_, MailTemplateGivesDefaultSubjectAndBody)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QString subject;
        QString body;
    };
    // A UTF-16 little-endian mark followed by the raw code units of the text. QString stores these
    // in host order, which is little-endian on the usual hosts, so they match the mark.
    QByteArray utf16("\xFF\xFE", 2);
    const QString utf16Text = QStringLiteral("件名\r\n本文");
    utf16.append(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2);
    // The first line becomes the subject and the rest the body. Every break in the body becomes CR
    // LF and a final break is added. For example, "件名\n一行目\r二行目" gives the body "一行目\r\n二行目\r\n".
    // One line gives an empty body, and an empty file gives empty values for both.
    const QList<Case> cases = {
        {"UTF-8 with BOM, CR LF, final break",
         QByteArray("\xEF\xBB\xBF") + QStringLiteral("入退室のお知らせ\r\n%NAME%様\r\n\r\n以上\r\n").toUtf8(),
         QStringLiteral("入退室のお知らせ"), QStringLiteral("%NAME%様\r\n\r\n以上\r\n")},
        {"LF and CR, no final break",
         QByteArray("\xEF\xBB\xBF") + QStringLiteral("件名\n一行目\r二行目").toUtf8(), QStringLiteral("件名"),
         QStringLiteral("一行目\r\n二行目\r\n")},
        {"UTF-16 with BOM", utf16, QStringLiteral("件名"), QStringLiteral("本文\r\n")},
        {"Shift_JIS without BOM", QByteArray("\x8C\x8F\x96\xBC\r\n\x96\x7B\x95\xB6"), QStringLiteral("件名"),
         QStringLiteral("本文\r\n")},
        {"one line", QByteArray("\xEF\xBB\xBF") + QByteArray("Subject only\r\n"),
         QStringLiteral("Subject only"), QString()},
        {"empty file", QByteArray(), QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh program folder and a fresh station, torn down at the end so the
        // next StartStation reads the template again.
        QTemporaryDir program;
        QDir().mkpath(program.path() + QStringLiteral("/data"));
        ASSERT_TRUE(WriteBytes(program.path() + QStringLiteral("/data/mail.dat"), c.bytes));
        FProgramDir.Set(program.path());
        StartStation();
        EXPECT_EQ(Recorder().ThConfigInfo()->DefaultMailSubject(), c.subject);
        EXPECT_EQ(Recorder().ThConfigInfo()->DefaultMailContent(), c.body);
        DestroyStationForms();
    }
}

TEST_F(StationTest_, ShippedMailTemplateIsRead)
{
    StartStation();
    const QByteArray shipped = ReadBytes(ProgramDirOfBuild() + QStringLiteral("data/mail.dat"));
    // The shipped template must start with the UTF-8 mark. The subject is its first line with any
    // CR removed.
    ASSERT_TRUE(shipped.startsWith("\xEF\xBB\xBF"));
    const QString firstLine =
        QString::fromUtf8(shipped.mid(3)).split(QLatin1Char('\n')).first().remove(QLatin1Char('\r'));
    EXPECT_FALSE(firstLine.isEmpty());
    EXPECT_EQ(Recorder().ThConfigInfo()->DefaultMailSubject(), firstLine);
    EXPECT_FALSE(Recorder().ThConfigInfo()->DefaultMailContent().isEmpty());
}

TEST_F(StationTest_, AdministratorButtonFlow)
{
    StartWithUsers();
    FormMain->show();
    // Created after the window is shown and kept for the whole test, so it answers every click
    // below.
    ModalDriver driver;
    const QString backup = Backup(QStringLiteral("2024_05_06"));

    // Lock on, prompt cancelled: no backup, no administrator window, no save.
    Recorder().ThConfigInfo()->SetUseAdminPasswordFlg(true);
    Recorder().ThConfigInfo()->SetAdminPassword(QStringLiteral("Secret1"));
    QTest::mouseClick(FormMain->ImgBtnConfig, Qt::LeftButton);
    EXPECT_EQ(driver.Prompts, 1);
    EXPECT_EQ(driver.ConfigOpenings, 0);
    EXPECT_FALSE(QFileInfo::exists(backup));
    // Cancelling saves nothing, and the file did not exist before, so it still does not.
    EXPECT_FALSE(QFileInfo::exists(DataFile()));
    EXPECT_TRUE(FormMain->TimerCardReader().Enabled());

    // The right password: backup, the administrator window, the save.
    driver.OnPrompt = [](TFormPasswordAuth* p) {
        p->EditPassword->setText(QStringLiteral("Secret1"));
        p->ImgBtnOKClick();
    };
    Recorder().ThConfigInfo()->SetUseAppBGColorFlg(true);
    // 0x00336699 comes out as red 0x99, green 0x66, blue 0x33 below: the low byte holds red.
    Recorder().ThConfigInfo()->SetAppBGColor(0x00336699);
    QTest::mouseClick(FormMain->ImgBtnConfig, Qt::LeftButton);
    EXPECT_EQ(driver.Prompts, 2);
    EXPECT_EQ(driver.ConfigOpenings, 1);
    EXPECT_TRUE(QFileInfo::exists(backup));
    ASSERT_TRUE(QFileInfo::exists(DataFile()));
    // The save after the administrator window wrote the in-memory setting to disk.
    EXPECT_TRUE(LoadBack(DataFile())->ThConfigInfo()->UseAppBGColorFlg());
    EXPECT_TRUE(FormMain->FIsBackColor);
    // The layout pass after the window applied the backdrop setting.
    EXPECT_TRUE(FormBackGround->isVisible());
    EXPECT_EQ(FormBackGround->palette().color(QPalette::Window), QColor(0x99, 0x66, 0x33));
    // With the backdrop on, the station stays above other windows.
    EXPECT_TRUE(FormMain->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(FormMain->TimerCardReader().Enabled());

    // The reset phrase switches the lock off; the next click needs no prompt.
    driver.OnPrompt = [](TFormPasswordAuth* p) {
        // The reset phrase is taken in place of the password and switches the lock off.
        p->EditPassword->setText(QStringLiteral("RESET_ADMIN_PHRASE"));
        p->ImgBtnOKClick();
    };
    // Turned off before the click, so the layout pass after the window hides the backdrop again.
    Recorder().ThConfigInfo()->SetUseAppBGColorFlg(false);
    QTest::mouseClick(FormMain->ImgBtnConfig, Qt::LeftButton);
    EXPECT_EQ(driver.Prompts, 3);
    EXPECT_EQ(driver.ConfigOpenings, 2);
    EXPECT_FALSE(Recorder().ThConfigInfo()->UseAdminPasswordFlg());
    // The cleared lock is also saved to disk.
    EXPECT_FALSE(LoadBack(DataFile())->ThConfigInfo()->UseAdminPasswordFlg());
    EXPECT_FALSE(FormBackGround->isVisible());
    EXPECT_FALSE(FormMain->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(FormMain->FIsBackColor);
    // A fourth click opens the administrator window with no prompt: the prompt count stays at 3.
    QTest::mouseClick(FormMain->ImgBtnConfig, Qt::LeftButton);
    EXPECT_EQ(driver.Prompts, 3);
    EXPECT_EQ(driver.ConfigOpenings, 3);
    // Across the whole flow the only message box is the notice that the password was reset.
    EXPECT_EQ(Seam().MessageTexts(), QStringList{QStringLiteral("パスワードを初期化しました")});
}

TEST_F(StationTest_, FailingBackupIsReportedButTheStampIsSaved)
{
    StartWithUsers();
    // A file where the backup folder should be: no backup can be written, whoever runs this.
    QDir(SaveDir() + QStringLiteral("backup")).removeRecursively();
    ASSERT_TRUE(WriteBytes(SaveDir() + QStringLiteral("backup"), "not a folder"));

    PutCard(kCardA);
    ReaderTick();
    EXPECT_EQ(FormMain->MessageText(), kEntryA);
    EXPECT_EQ(Sounds().last(), FormMain->FMSSoundTrue);
    auto stored = LoadBack(DataFile());
    EXPECT_EQ(stored->ThWorkTimeInfoManager()->Count(), 1);
    // The failure is reported once, as an error naming the backup file. The stamp's sound, message
    // and save still go through, and the reader keeps running.
    ASSERT_EQ(Seam().Messages().size(), 1);
    EXPECT_EQ(Seam().Messages().first().kind, TMessageKind::Error);
    EXPECT_TRUE(Seam().Messages().first().text.contains(QStringLiteral("2024_05_06.dat")))
        << Seam().Messages().first().text.toStdString();
    EXPECT_TRUE(FormMain->TimerCardReader().Enabled());
}

TEST_F(StationTest_, StampIsNotHeldUpByASendingThreadWaitingOnASilentServer)
{
    // A server that accepts the connection and never greets.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    StartWithUsers();
    TThConfigInfo* config = Recorder().ThConfigInfo();
    config->SetUseSendMailFlg(true);
    config->SetSmtpServer(QStringLiteral("127.0.0.1"));
    config->SetSmtpPortNo(silent.serverPort());
    // Bounds how long the sending thread waits for the missing greeting: 3000 ms, longer than the
    // 1500 ms the stamp below is allowed.
    TThMailClientsImpl::Of(Recorder()).SetReplyTimeout(3000);

    PutCard(kCardA);
    ReaderTick();
    ASSERT_EQ(Recorder().ThReserveSendStampMailList()->Count(), 1);
    // Runs the minute tick's handler directly, which starts the sending thread for the queued
    // notice.
    FormMain->TimerForSendMailTimer();
    ASSERT_TRUE(FormMain->SendMailThreadRunning());
    // Only one sending thread at a time.
    FormMain->TimerForSendMailTimer();
    // A pending connection shows the thread is connected and now waiting on the silent server.
    ASSERT_TRUE(WaitUntil([&] { return silent.hasPendingConnections(); }, 5000));

    PassReaderPause();
    FormMain->FormKeyDown(Qt::Key_2);
    // An hour later, so the exit time differs from the entry time.
    FNow = FNow.addSecs(3600);
    QElapsedTimer timer;
    timer.start();
    ReaderTick();
    const qint64 elapsed = timer.elapsed();
    EXPECT_EQ(FormMain->MessageText(), kExitA);
    // The stamp finishes well within the thread's 3000 ms wait, so the stamp path does not wait
    // for the sending thread.
    EXPECT_LT(elapsed, 1500) << "the stamp waited for the mail server";
    EXPECT_TRUE(FormMain->SendMailThreadRunning());
    EXPECT_DOUBLE_EQ(LoadBack(DataFile())->ThWorkTimeInfoManager()->GetItem(0)->WorkFinishDateTime(),
                     DateTime::FromQDateTime(FNow));

    // Closing while the thread still waits: the exit waits for the end of its run, tries the
    // server once more, records the notices as failed and saves.
    DestroyStationForms();
    auto stored = LoadBack(DataFile());
    ASSERT_EQ(stored->ThWorkTimeInfoManager()->Count(), 1);
    const TThWorkTimeInfo* w = stored->ThWorkTimeInfoManager()->GetItem(0);
    EXPECT_DOUBLE_EQ(w->WorkFinishDateTime(), DateTime::FromQDateTime(FNow));
    // Both notices were recorded as failed (the entry's outcome, recorded last, is the one
    // the send state keeps when both were drained in one run).
    EXPECT_TRUE(w->ResultSendMail() == rsWorkStartFail || w->ResultSendMail() == rsWorkBothFail)
        << static_cast<int>(w->ResultSendMail());
}

TEST_F(StationTest_, ExitWorkTriesTheServerRecordsQueuedNoticesAsFailedAndSaves)
{
    StartWithUsers();
    Recorder().ThConfigInfo()->SetUseSendMailFlg(true);
    // Nothing listens here: the connection is refused at once.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    // Reusing the port of a listener that has just closed gives a port nobody listens on, so the
    // connection is refused immediately.
    const quint16 closedPort = probe.serverPort();
    probe.close();
    Recorder().ThConfigInfo()->SetSmtpServer(QStringLiteral("127.0.0.1"));
    Recorder().ThConfigInfo()->SetSmtpPortNo(closedPort);
    PutCard(kCardA);
    ReaderTick();
    ASSERT_EQ(Recorder().ThReserveSendStampMailList()->Count(), 1);
    // Before the exit, the entry's send state on disk is still rsNone.
    ASSERT_EQ(LoadBack(DataFile())->ThWorkTimeInfoManager()->GetItem(0)->ResultSendMail(), rsNone);

    DestroyStationForms();
    auto stored = LoadBack(DataFile());
    ASSERT_EQ(stored->ThWorkTimeInfoManager()->Count(), 1);
    // The exit work's failed try is recorded and saved as a failed entry notice.
    EXPECT_EQ(stored->ThWorkTimeInfoManager()->GetItem(0)->ResultSendMail(), rsWorkStartFail);
}

TEST_F(StationTest_, NoticesGoOutThroughTheSendingThreadAndTheExitWork)
{
    // A real SMTP server on loopback that stores what it accepts.
    QTemporaryDir maildir;
    QProcess server;
    server.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(TALLYPORT_SOURCE_DIR "/tests/peers/smtp_server.py"),
                  QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--maildir"),
                  maildir.path()});
    ASSERT_TRUE(server.waitForStarted(5000)) << "python3 with aiosmtpd is needed for this test";
    // Destroyed when the test returns, including when an ASSERT returns early: it terminates the
    // server, and kills it if it has not ended within 5 s.
    struct Stop
    {
        QProcess& p;
        ~Stop()
        {
            p.terminate();
            if (!p.waitForFinished(5000)) {
                p.kill();
                p.waitForFinished(5000);
            }
        }
    } stop{server};
    QByteArray out;
    // Collects output until the first line arrives or the server has ended. A server that fails at
    // start-up ends the wait at once.
    ASSERT_TRUE(WaitUntil(
        [&] {
            server.waitForReadyRead(20);
            out += server.readAllStandardOutput();
            return out.contains('\n') || server.state() == QProcess::NotRunning;
        },
        15000));
    ASSERT_TRUE(out.startsWith("READY ")) << out.toStdString() << server.readAllStandardError().toStdString();
    // The server's line is "READY <port>". mid(6) skips "READY ", so "READY 40123\n" gives 40123.
    const int port = out.mid(6).trimmed().toInt();
    // Counts the messages the server stored, one .eml file each.
    auto messages = [&] {
        return QDir(maildir.path()).entryList({QStringLiteral("*.eml")}, QDir::Files).size();
    };

    StartWithUsers();
    TThConfigInfo* config = Recorder().ThConfigInfo();
    config->SetUseSendMailFlg(true);
    config->SetSmtpServer(QStringLiteral("127.0.0.1"));
    config->SetSmtpPortNo(port);
    config->SetSmtpSenderMailAddress(QStringLiteral("station@example.com"));

    // Entry: the minute tick's thread sends the notice.
    PutCard(kCardA);
    ReaderTick();
    FormMain->TimerForSendMailTimer();
    // Waits until the thread's run ends, not until a fixed time has passed.
    ASSERT_TRUE(WaitUntil([] { return !FormMain->SendMailThreadRunning(); }, 20000));
    EXPECT_EQ(messages(), 1);
    EXPECT_EQ(Recorder().ThReserveSendStampMailList()->Count(), 0);
    // A sent notice leaves the queue, and the stamp records a successful entry notice.
    EXPECT_EQ(Recorder().ThWorkTimeInfoManager()->GetItem(0)->ResultSendMail(), rsWorkStartSuccess);

    // Exit: still queued when the program ends, so the exit work sends it and saves.
    PassReaderPause();
    FormMain->FormKeyDown(Qt::Key_2);
    ReaderTick();
    // The exit notice is queued and no minute tick runs, so only the exit work can send it.
    ASSERT_EQ(Recorder().ThReserveSendStampMailList()->Count(), 1);
    DestroyStationForms();
    EXPECT_EQ(messages(), 2);
    auto stored = LoadBack(DataFile());
    // Entry and exit were both sent, so the saved state is rsWorkBothSuccess.
    EXPECT_EQ(stored->ThWorkTimeInfoManager()->GetItem(0)->ResultSendMail(), rsWorkBothSuccess);
}

TEST_F(StationTest_, ExitWorkSavesEvenWithNothingQueued)
{
    StartWithUsers();
    // There has been no stamp, so nothing is on disk before the teardown.
    ASSERT_FALSE(QFileInfo::exists(DataFile()));
    DestroyStationForms();
    auto stored = LoadBack(DataFile());
    // The exit work saved the two in-memory users even with no notice queued.
    EXPECT_EQ(stored->ThUserInfoManager()->Count(), 2);
}

TEST_F(StationTest_, ClosingAsksFirst)
{
    StartWithUsers();
    FormMain->show();
    QSignalSpy ending(FormMain, &TFormMain::ProgramEnding);
    // The first click is answered no, the second yes.
    Seam().QueueAnswers({false, true});

    QTest::mouseClick(FormMain->ImgBtnClose, Qt::LeftButton);
    EXPECT_EQ(Seam().MessageTexts(), QStringList{QStringLiteral("終了しますか？")});
    EXPECT_TRUE(FormMain->isVisible());
    // Answering no keeps the window, emits no ProgramEnding and leaves the reader running.
    EXPECT_EQ(ending.count(), 0);
    EXPECT_TRUE(FormMain->TimerCardReader().Enabled());

    QTest::mouseClick(FormMain->ImgBtnClose, Qt::LeftButton);
    EXPECT_FALSE(FormMain->isVisible());
    // Answering yes hides the window and emits ProgramEnding once.
    EXPECT_EQ(ending.count(), 1);
}

TEST_F(StationTest_, ManualAndFaqOpenTheConfiguredPages)
{
    InstallSettings settings;
    settings.SetManualUrl(QStringLiteral("https://manual.example.invalid/tallyport"));
    settings.SetFaqUrl(QStringLiteral("https://faq.example.invalid/tallyport"));
    FSettings.Set(settings);
    // Catches every https address the station opens during this test, in the order they are
    // opened.
    UrlRecorder urls(QStringLiteral("https"));
    StartWithUsers();
    FormMain->show();
    QTest::mouseClick(FormMain->ImgBtnManual, Qt::LeftButton);
    QTest::mouseClick(FormMain->ImgBtnQA, Qt::LeftButton);
    // The manual button opens the manual address and the QA button the FAQ address, each once.
    EXPECT_EQ(urls.Urls, (QList<QUrl>{QUrl(settings.ManualUrl()), QUrl(settings.FaqUrl())}));
}

TEST_F(StationTest_, LayoutFollowsTheLogoSettingAndTheLogoFile)
{
    StartWithUsers();
    FormMain->show();
    QImage logo(300, 150, QImage::Format_ARGB32);
    logo.fill(QColor(200, 30, 30));
    struct Case
    {
        const char* name;
        bool setting;
        bool file;
        bool logoLayout;
    };
    // The logo layout needs both the setting and the logo file. Either one alone keeps the plain
    // layout.
    const Case cases[] = {
        {"setting on, no logo file", true, false, false},
        {"logo file, setting off", false, true, false},
        {"setting on and logo file", true, true, true},
        {"both off", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no logo file, so a file left by an earlier case cannot count.
        QFile::remove(FormMain->GetLogoImgFilePath());
        if (c.file) {
            ASSERT_TRUE(logo.save(FormMain->GetLogoImgFilePath(), "PNG"));
        }
        Recorder().ThConfigInfo()->SetUseLogoFlg(c.setting);
        FormMain->UpdateLayout();
        // The logo layout is 201 pixels wider. Most left edges move by the same 201, but the date
        // and time strips move by 200 and 208.
        EXPECT_EQ(FormMain->width(), c.logoLayout ? 878 : 677);
        EXPECT_EQ(FormMain->ImgLogo->isVisible(), c.logoLayout);
        EXPECT_EQ(FormMain->ImgBtnClose->x(), c.logoLayout ? 826 : 625);
        EXPECT_EQ(FormMain->ImgBtnWorkStart->x(), c.logoLayout ? 202 : 1);
        EXPECT_EQ(FormMain->ImgBtnWorkFinish->x(), c.logoLayout ? 438 : 237);
        EXPECT_EQ(FormMain->PanelMsgArea->x(), c.logoLayout ? 202 : 1);
        EXPECT_EQ(FormMain->ImgDate->x(), c.logoLayout ? 318 : 118);
        EXPECT_EQ(FormMain->ImgTime->x(), c.logoLayout ? 292 : 84);
        EXPECT_EQ(FormMain->ImgBtnConfig->x(), c.logoLayout ? 674 : 473);
        EXPECT_EQ(FormMain->ImgBtnManual->x(), c.logoLayout ? 776 : 575);
        EXPECT_EQ(FormMain->ImgBtnQA->x(), c.logoLayout ? 776 : 575);
        // Tops and sizes stay as the window lays them out.
        EXPECT_EQ(FormMain->ImgBtnWorkStart->geometry().size(), QSize(236, 268));
        EXPECT_EQ(FormMain->ImgBtnWorkStart->y(), 335);
        EXPECT_EQ(FormMain->height(), 604);
        const QString bg = FormMain->GetPathImgPath() +
                           (c.logoLayout ? QStringLiteral("bgLogo.png") : QStringLiteral("bgNomal.png"));
        EXPECT_EQ(ImageOf(FormMain->ImgBG), FileImage(bg));
        if (c.logoLayout) {
            // Scaled proportionally into 201 x 200.
            EXPECT_EQ(FormMain->ImgLogo->pixmap().size(), QSize(201, 100));
        }
    }
}

TEST_F(StationTest_, DraggingTheBackgroundMovesTheWindowButtonsDoNot)
{
    StartWithUsers();
    FormMain->move(100, 100);
    FormMain->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FormMain));
    const QPoint start = FormMain->pos();
    // Pressing at (300, 20) and moving to (350, 50) moves the window by (50, 30).
    QTest::mousePress(FormMain->ImgBG, Qt::LeftButton, {}, QPoint(300, 20));
    QTest::mouseMove(FormMain->ImgBG, QPoint(350, 50));
    QTest::mouseRelease(FormMain->ImgBG, Qt::LeftButton, {}, QPoint(350, 50));
    EXPECT_EQ(FormMain->pos(), start + QPoint(50, 30));

    const QPoint afterDrag = FormMain->pos();
    // The same drag on a button leaves the window where it was.
    QTest::mousePress(FormMain->ImgBtnWorkFinish, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(FormMain->ImgBtnWorkFinish, QPoint(60, 60));
    QTest::mouseRelease(FormMain->ImgBtnWorkFinish, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(FormMain->pos(), afterDrag);
}

TEST_F(StationTest_, WindowsAreCreatedOnceInOrderAndPathsFollowTheFolders)
{
    StartStation();
    EXPECT_NE(FormBackGround, nullptr);
    EXPECT_NE(FormConfig, nullptr);
    EXPECT_NE(FormPasswordAuth, nullptr);
    // Start-up creates the windows but leaves both the station and the backdrop hidden.
    EXPECT_FALSE(FormMain->isVisible());
    EXPECT_FALSE(FormBackGround->isVisible());
    EXPECT_TRUE(FormMain->windowTitle().startsWith(QStringLiteral("タリポート ver.")));

    EXPECT_EQ(FormMain->GetPathImgPath(), ProgramDirOfBuild() + QStringLiteral("img/"));
    EXPECT_EQ(FormMain->GetPathSoundPath(), ProgramDirOfBuild() + QStringLiteral("sound/"));
    EXPECT_EQ(FormMain->GetPathDataPath(), ProgramDirOfBuild() + QStringLiteral("data/"));
    EXPECT_EQ(FormMain->GetMailTemplateFilePath(), ProgramDirOfBuild() + QStringLiteral("data/mail.dat"));
    EXPECT_EQ(FormMain->GetSaveDirPath(), SaveDir());
    EXPECT_EQ(FormMain->GetSaveFilePath(), SaveDir() + QStringLiteral("access.dat"));
    EXPECT_EQ(FormMain->GetAutoBackupDir(), SaveDir() + QStringLiteral("backup/"));
    EXPECT_EQ(FormMain->GetLogoImgFilePath(), SaveDir() + QStringLiteral("logo.png"));
    EXPECT_EQ(FormMain->GetMyDocumentPath(), MyDocumentsDir());
    EXPECT_TRUE(FormMain->GetMyDocumentPath().endsWith(QLatin1Char('/')));
    // The data folders, the backup folder among them, exist after the start-up.
    EXPECT_TRUE(QFileInfo(FormMain->GetAutoBackupDir()).isDir());
    // Image buttons take their images from the same folder as the station.
    EXPECT_EQ(TImageButton::ImageFolder(), FormMain->GetPathImgPath());

    // A second set-up of the folders finds them and changes nothing.
    const QFileInfo before(SaveDir());
    // Calling this again finds the existing folders. The unchanged birth time shows the save
    // folder was not recreated.
    FormMain->InitSaveDir();
    EXPECT_EQ(FormMain->GetSaveDirPath(), SaveDir());
    EXPECT_EQ(QFileInfo(SaveDir()).birthTime(), before.birthTime());
}

#include "station_test.moc"
