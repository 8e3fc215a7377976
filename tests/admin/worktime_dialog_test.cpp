// The stamp-record dialog on its own: the chosen user, the checks and their messages, what OK
// writes into the caller's objects, and the note's length.
#include "WorkTimePageFixture.h"
#include "widgets/ImageButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

using namespace WorkTimePage;

namespace {

// Fixture that gives the recorder one group and two users with the same display name, so the name
// list can tell them apart only by position. Each test drives the dialog through Open and then
// checks the objects it passed in.
class WorkTimeDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Group 1 exists so that user B can belong to it. User A is given group 0, whose label the
        // adding test expects to read as unset.
        AddGroup(FRecorder, 1, QStringLiteral("一組"));
        // B is added first, so it is index 0 of the name list and the user shown before any choice
        // is made.
        AddUser(FRecorder, QStringLiteral("B"), QStringLiteral("同名"), 1, QStringLiteral("b@example.jp"));
        // A comes second (index 1). The empty string skips the first mail address, so A's address
        // is the second one, which the adding test reads back through Mail_2.
        AddUser(FRecorder, QStringLiteral("A"), QStringLiteral("同名"), 0, QString(),
                QStringLiteral("a2@example.jp"));
    }

    // What one run of the dialog produced: the modal result, the send flag and every message shown
    // while it was open.
    struct Outcome
    {
        int result = 0;
        // Bound by reference to ShowModal, which sets it from the send box.
        bool sendMail = false;
        QStringList messages;
    };

    // Opens the dialog on user and record; act fills it and presses its buttons.
    Outcome Open(TThUserInfo& user, TThWorkTimeInfo& record,
                 const std::function<void(TFormEditWorkTimeData&)>& act)
    {
        // Clearing first makes the messages belong to this opening only, since tests open the
        // dialog more than once.
        FSeam.Clear();
        Outcome out;
        // Registered before the call because act must drive the dialog while ShowModal has not yet
        // returned.
        WhenDialogOpens([&] { act(*FWindows.Edit); });
        out.result = FWindows.Edit->ShowModal(user, record, FRecorder, out.sendMail);
        out.messages = FSeam.MessageTexts();
        return out;
    }

    // A real mouse click, so the button's own click handling runs as it would for a user.
    static void ClickOK(TFormEditWorkTimeData& d) { QTest::mouseClick(d.ImgBtnOK, Qt::LeftButton); }

    // Clicks into the text of a time field where the caret lands at position `at` ("HH:mm": 1 is
    // inside the hours, 4 inside the minutes), as the mouse would.
    static void ClickIntoTime(QDateTimeEdit* picker, int at)
    {
        // The typed text lives in the picker's inner line edit; without it there is nothing to aim
        // the click at.
        auto* text = picker->findChild<QLineEdit*>();
        ASSERT_NE(text, nullptr);
        // Clicks along the vertical middle, where every x maps to a caret position.
        const int y = text->height() / 2;
        // Scans columns from the left and uses the first x whose caret position equals `at`. For
        // "08:34" and at = 4, that x lies between the '3' and the '4', inside the minutes.
        for (int x = 0; x < text->width(); ++x) {
            if (text->cursorPositionAt(QPoint(x, y)) == at) {
                QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(x, y));
                return;
            }
        }
        // Reached only when no column maps to that position.
        FAIL() << "no place in the field puts the caret at " << at;
    }

    TWindows FWindows;
    TThTimeRecorder FRecorder{QStringLiteral("s"), QStringLiteral("b")};
    // Collects the message texts the dialog shows, which Open reads after each run.
    DialogGuard FSeam;
};

// In add mode the name list selects by index, so of two equal names the second entry yields user
// A.
TEST_F(WorkTimeDialogTest, AddingChoosesByPositionAndWritesTheRecord)
{
    TThUserInfo user;
    TThWorkTimeInfo record;
    QString shownId, shownGroup, caption;
    const Outcome first = Open(user, record, [&](TFormEditWorkTimeData& d) {
        shownId = d.lblUserID->text();    // the first user of the list until another is chosen
        d.CBUserName->setCurrentIndex(1); // the second 同名 is user A
        shownGroup = d.lblGroup->text();
        caption = d.windowTitle();
        // Only the time is set; the date stays the picker's default, which the expected values
        // place on 12/14.
        d.DTPWorkStartTime->setTime(QTime(8, 0));
        // The exit is taken only while this box is ticked.
        d.ChkBUseWorkFinishDateTime->setChecked(true);
        d.DTPWorkFinishTime->setTime(QTime(9, 0));
        d.EditEtc->insert(QStringLiteral("メモ"));
        ClickOK(d);
    });
    EXPECT_EQ(shownId, QStringLiteral("B"));
    EXPECT_EQ(shownGroup, QStringLiteral("未設定"));
    EXPECT_EQ(caption, QStringLiteral("打刻記録 - 追加 - "));
    EXPECT_EQ(first.result, mrOk);
    EXPECT_TRUE(first.messages.isEmpty());
    EXPECT_EQ(user.UserID(), QStringLiteral("A"));
    // OK copies the chosen user into `user` as a whole, the second mail address included.
    EXPECT_EQ(user.Mail_2(), QStringLiteral("a2@example.jp"));
    EXPECT_EQ(record.UserID(), QStringLiteral("A"));
    EXPECT_EQ(record.WorkStartDateTime(), At(12, 14, 8, 0));
    EXPECT_EQ(record.WorkFinishDateTime(), At(12, 14, 9, 0));
    EXPECT_EQ(record.Etc(), QStringLiteral("メモ"));
    // A newly added record is not marked as modified.
    EXPECT_FALSE(record.ModifyFlg());
}

// An exit equal to the entry is refused; one minute later is accepted.
TEST_F(WorkTimeDialogTest, ExitMustFollowEntryAndAnUntickedExitIsNone)
{
    TThUserInfo user;
    TThWorkTimeInfo record;
    bool pickersEnabled = true;
    const Outcome equal = Open(user, record, [&](TFormEditWorkTimeData& d) {
        // Read before ticking: the exit pickers are disabled while the box is off.
        pickersEnabled = d.DTPWorkFinishDate->isEnabled();
        d.ChkBUseWorkFinishDateTime->setChecked(true);
        d.DTPWorkStartTime->setTime(QTime(8, 0));
        d.DTPWorkFinishTime->setTime(QTime(8, 0));
        ClickOK(d);
        EXPECT_TRUE(d.isVisible()); // refused: the dialog stays open
        d.DTPWorkFinishTime->setTime(QTime(8, 1));
        ClickOK(d);
    });
    EXPECT_FALSE(pickersEnabled);
    // There is exactly one message because the second OK, with 08:01, passed.
    EXPECT_EQ(equal.messages, QStringList{"入室日時は、退室日時よりも前にしてください"});
    EXPECT_EQ(equal.result, mrOk);
    EXPECT_EQ(record.WorkFinishDateTime(), At(12, 14, 8, 1));

    TThUserInfo user2;
    TThWorkTimeInfo record2;
    const Outcome unticked = Open(user2, record2, [&](TFormEditWorkTimeData& d) {
        d.DTPWorkStartTime->setTime(QTime(8, 0));
        d.DTPWorkFinishTime->setTime(QTime(7, 0)); // ignored while the box is off
        ClickOK(d);
    });
    EXPECT_EQ(unticked.result, mrOk);
    // With the box off, the exit is written as 0 even though the picker holds an earlier time.
    EXPECT_EQ(record2.WorkFinishDateTime(), 0);
}

// Ticking the send box is refused while the config disables mail. The dialog stays open, so
// unticking lets the next OK pass.
TEST_F(WorkTimeDialogTest, SendBoxNeedsTheNoticeSetting)
{
    FRecorder.ThConfigInfo()->SetUseSendMailFlg(false);
    TThUserInfo user;
    TThWorkTimeInfo record;
    const Outcome out = Open(user, record, [&](TFormEditWorkTimeData& d) {
        d.ChkBSendMail->setChecked(true);
        ClickOK(d);
        d.ChkBSendMail->setChecked(false);
        ClickOK(d);
    });
    EXPECT_EQ(out.messages, QStringList{"「メール送信設定画面」で「打刻時にメール配信を行う」にチェックが入っ"
                                        "ていないため送信できません"});
    EXPECT_EQ(out.result, mrOk);
    // False because the box was unticked at the OK that succeeded.
    EXPECT_FALSE(out.sendMail);

    FRecorder.ThConfigInfo()->SetUseSendMailFlg(true);
    // Reuses user and record from the first run, now with mail enabled.
    const Outcome cancelled = Open(user, record, [&](TFormEditWorkTimeData& d) {
        d.ChkBSendMail->setChecked(true);
        QTest::mouseClick(d.ImgBtnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(cancelled.result, mrCancel);
    EXPECT_TRUE(cancelled.sendMail); // the box's state whatever the result
}

// With an empty user list a single OK reports that no name is chosen, and ShowModal returns
// mrCancel without any cancel click.
TEST_F(WorkTimeDialogTest, NoUsersMeansNoChoice)
{
    FRecorder.ThUserInfoManager()->Clear();
    TThUserInfo user;
    TThWorkTimeInfo record;
    const Outcome out = Open(user, record, [&](TFormEditWorkTimeData& d) { ClickOK(d); });
    EXPECT_EQ(out.messages, QStringList{"氏名が未選択です"});
    EXPECT_EQ(out.result, mrCancel);
}

TEST_F(WorkTimeDialogTest, EditingKeepsTheUserAndMarksTheRecord)
{
    // Index 1 is A, the second user added.
    TThUserInfo user = *FRecorder.ThUserInfoManager()->GetItem(1); // A
    TThWorkTimeInfo record;
    record.SetUserID(QStringLiteral("A"));
    // 17.5 seconds as a fraction of a day (86400 seconds). The pickers show only minutes, so exact
    // equality later proves that an untouched entry is not rebuilt from the pickers.
    const TDateTime entry = At(12, 13, 8, 0) + 17.5 / 86400.0; // seconds the pickers do not show
    record.SetWorkStartDateTime(entry);
    record.SetEtc(QStringLiteral("before"));
    // The mail result is expected to come through an edit unchanged.
    record.SetResultSendMail(rsWorkStartFail);
    bool exitTicked = true, listEnabled = true;
    QTime exitShown;
    const Outcome out = Open(user, record, [&](TFormEditWorkTimeData& d) {
        exitTicked = d.ChkBUseWorkFinishDateTime->isChecked();
        // In edit mode the user cannot be switched.
        listEnabled = d.CBUserName->isEnabled();
        exitShown = d.DTPWorkFinishTime->time();
        d.EditEtc->setText(QStringLiteral("after"));
        d.ChkBUseWorkFinishDateTime->setChecked(true);
        d.DTPWorkFinishTime->setTime(QTime(13, 0));
        ClickOK(d);
    });
    EXPECT_FALSE(exitTicked);
    EXPECT_FALSE(listEnabled);
    EXPECT_EQ(exitShown.hour(), 12); // the current time for a record without exit
    EXPECT_EQ(out.result, mrOk);
    EXPECT_EQ(record.UserID(), QStringLiteral("A"));
    EXPECT_EQ(record.WorkStartDateTime(), entry); // unchanged entry kept exactly
    EXPECT_EQ(record.WorkFinishDateTime(), At(12, 14, 13, 0));
    EXPECT_EQ(record.Etc(), QStringLiteral("after"));
    EXPECT_TRUE(record.ModifyFlg());
    // The modify stamp is expected at the same 12:00 moment the empty exit picker showed.
    EXPECT_EQ(record.ModifyDateTime(), At(12, 14, 12, 0));
    EXPECT_EQ(record.ResultSendMail(), rsWorkStartFail);

    // Unticking the exit of a record that has one removes it.
    const Outcome removed = Open(user, record, [&](TFormEditWorkTimeData& d) {
        exitTicked = d.ChkBUseWorkFinishDateTime->isChecked();
        d.ChkBUseWorkFinishDateTime->setChecked(false);
        ClickOK(d);
    });
    // It opens ticked now because the first edit gave the record an exit.
    EXPECT_TRUE(exitTicked);
    EXPECT_EQ(record.WorkFinishDateTime(), 0);
}

TEST_F(WorkTimeDialogTest, DateAndTimeFieldsTakeDigitsTypedAfterAClick)
{
    // The pickers hold the seconds of the moment the dialog opened, which they do not show.
    FWindows.Clock.Set(QDateTime(QDate(2026, 12, 14), QTime(12, 34, 56, 789)));
    TThUserInfo user;
    TThWorkTimeInfo record;
    Open(user, record, [&](TFormEditWorkTimeData& d) {
        // Making the dialog active lets the clicks give focus and the keystrokes reach the focus
        // widget.
        QApplication::setActiveWindow(&d);
        d.ChkBUseWorkFinishDateTime->setChecked(true);
        struct Step
        {
            QDateTimeEdit* picker;
            int at;
            const char* typed;
            const char* shown;
        };
        // Each step clicks into one section and types two digits that replace only that section.
        // For example, "08" typed into the hours of 12:34 shows "08:34". Positions 9 and 6 of
        // "yyyy/MM/dd" fall inside the day and the month.
        const Step steps[] = {
            {d.DTPWorkStartTime, 1, "08", "08:34"},       {d.DTPWorkStartTime, 4, "15", "08:15"},
            {d.DTPWorkFinishTime, 1, "15", "15:34"},      {d.DTPWorkFinishTime, 4, "45", "15:45"},
            {d.DTPWorkFinishTime, 1, "17", "17:45"}, // back to a section typed before
            {d.DTPWorkStartDate, 9, "03", "2026/12/03"},  {d.DTPWorkStartDate, 6, "11", "2026/11/03"},
            {d.DTPWorkFinishDate, 9, "20", "2026/12/20"},
        };
        for (const Step& step : steps) {
            // Labels any failure with the typed digits, so the failing step can be found.
            SCOPED_TRACE(step.typed);
            ClickIntoTime(step.picker, step.at);
            ASSERT_TRUE(step.picker->hasFocus());
            // Keys go to the focused widget, which is the inner line edit rather than the picker
            // itself.
            QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(step.typed));
            EXPECT_EQ(step.picker->text().toStdString(), step.shown);
        }
        RenderWidgetPng(&d, QStringLiteral("worktime_dialog_times_typed"));
        ClickOK(d);
    });
    // Compares without seconds, so the clock's unshown 56.789 seconds do not enter the check.
    const auto shown = [](TDateTime t) {
        return DateTime::ToQDateTime(t).toString(QStringLiteral("yyyy/MM/dd HH:mm")).toStdString();
    };
    // Both date steps on the start picker combine: the day was set to 03 first, then the month to
    // 11.
    EXPECT_EQ(shown(record.WorkStartDateTime()), "2026/11/03 08:15");
    EXPECT_EQ(shown(record.WorkFinishDateTime()), "2026/12/20 17:45");
}

TEST_F(WorkTimeDialogTest, TheNoteTakesThirtyCharacters)
{
    TThUserInfo user;
    TThWorkTimeInfo record;
    Open(user, record, [&](TFormEditWorkTimeData& d) {
        // 35 characters typed, but only the first 30 are expected to be kept.
        QTest::keyClicks(d.EditEtc, QString(35, QLatin1Char('x')));
        ClickOK(d);
    });
    EXPECT_EQ(record.Etc(), QString(30, QLatin1Char('x')));
}

// Older data files hold notes longer than one can type. Such a note opens whole and OK keeps it;
// typing does not make it longer.
TEST_F(WorkTimeDialogTest, ALongerStoredNoteOpensWholeAndIsKept)
{
    // 8 + 32 = 40 characters; the assert guards that count before the test relies on it.
    const QString note = QStringLiteral("四十文字の備考：") + QString(32, QChar(0x5099));
    ASSERT_EQ(note.size(), 40);
    TThUserInfo user = *FRecorder.ThUserInfoManager()->GetItem(1);
    TThWorkTimeInfo record;
    record.SetUserID(QStringLiteral("A"));
    record.SetWorkStartDateTime(At(12, 13, 8, 0));
    record.SetEtc(note);
    QString shown;
    QString afterTyping;
    const Outcome out = Open(user, record, [&](TFormEditWorkTimeData& d) {
        shown = d.EditEtc->text();
        const QString dir = QStringLiteral(TALLYPORT_BINARY_DIR "/tests/admin/pictures");
        // Creates the picture folder if it is missing, so the save can succeed.
        QDir().mkpath(dir);
        d.grab().save(dir + QStringLiteral("/worktime_dialog_long_note.png"));
        d.EditEtc->setFocus();
        // Caret at the end, then one character: the note is already over the typing limit, so the
        // text must stay the same.
        QTest::keyClick(d.EditEtc, Qt::Key_End);
        QTest::keyClicks(d.EditEtc, QStringLiteral("x"));
        afterTyping = d.EditEtc->text();
        ClickOK(d);
    });
    EXPECT_EQ(shown, note);
    EXPECT_EQ(afterTyping, note);
    EXPECT_EQ(out.result, mrOk);
    // OK keeps the 40 characters instead of cutting them to 30.
    EXPECT_EQ(record.Etc(), note);
}

// The data file keeps notes in code page 932; a character it cannot hold is refused before
// anything is written into the caller's objects.
TEST_F(WorkTimeDialogTest, ANoteTheDataFileCannotHoldIsRefused)
{
    TThUserInfo user = *FRecorder.ThUserInfoManager()->GetItem(1);
    TThWorkTimeInfo record;
    record.SetUserID(QStringLiteral("A"));
    record.SetWorkStartDateTime(At(12, 13, 8, 0));
    record.SetEtc(QStringLiteral("before"));
    const Outcome out = Open(user, record, [&](TFormEditWorkTimeData& d) {
        // The first character takes two UTF-16 units and is one the data file's code page cannot
        // hold.
        d.EditEtc->setText(QString::fromUtf16(u"\U00020BB7野さん"));
        ClickOK(d);
        // On refusal the dialog is still open, so Cancel closes it; the check avoids clicking a
        // dialog that has already closed.
        if (d.isVisible())
            QTest::mouseClick(d.ImgBtnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(out.result, mrCancel);
    EXPECT_EQ(out.messages, QStringList{"備考に使用できない文字が含まれています"});
    EXPECT_EQ(record.Etc(), QStringLiteral("before"));
    // The refusal left the record untouched, including its modify flag.
    EXPECT_FALSE(record.ModifyFlg());
}

TEST_F(WorkTimeDialogTest, AMissingOkPictureEndsTheAttemptBeforeTheDialogShows)
{
    QTemporaryDir images;
    ASSERT_TRUE(images.isValid());
    // Points the image lookup at the empty folder for the rest of this test.
    ImageFolderGuard emptyFolder(images.path() + QStringLiteral("/"));
    TThUserInfo user;
    TThWorkTimeInfo record;
    bool dummy = false;
    EXPECT_THROW(FWindows.Edit->ShowModal(user, record, FRecorder, dummy), std::runtime_error);
    // The throw comes before the dialog is ever shown.
    EXPECT_FALSE(FWindows.Edit->isVisible());
}

} // namespace
