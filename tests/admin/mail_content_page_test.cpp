// The mail content page: templates stored as typed (lines joined with CR LF), the live preview
// for the sample user, keywords put at the caret of the focused template, and the reset.

#include "AdminTestSupport.h"
#include "admin/FormConfig.h"
#include "admin/TabSheetMailContent.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace AdminTest;

namespace {

// The defaults given to the recorder, which the reset must put back; SetUp overwrites both so that
// a reset is visible.
const QString kDefaultSubject = QStringLiteral("【#IO#】#NAME#");
const QString kDefaultBody = QStringLiteral("#NAME#さんが#TIME#に#IO#しました。\r\n");
// Expected text of the message when a keyword button is clicked while neither the subject nor the
// body has focus.
const QString kHint =
    QStringLiteral("メール内容設定「件名」又は「本文」の挿入したい位置に入力カーソルを合わせてください");

class MailContentPage : public ::testing::Test
{
protected:
    // Each test starts from a subject and a two-line body that differ from the defaults. The body
    // is stored with CR LF, so the memo shows it with a bare line feed.
    void SetUp() override
    {
        ASSERT_TRUE(FHome.Ok());
        FRecorder = NewRecorder(kDefaultSubject, kDefaultBody);
        Config().SetMailSubject(QStringLiteral("件名"));
        Config().SetMailContent(QStringLiteral("一行目\r\n二行目"));
    }

    // A fresh TFormConfig is built for each call, and the mail content tab is made current before
    // the body runs inside the administrator window.
    void InWindow(const std::function<void(TTabSheetMailContent&)>& body)
    {
        TFormConfig form;
        RunInAdminWindow(form, *FRecorder, [&] {
            form.PCConfig->setCurrentWidget(form.TabSheetMailContent);
            body(*form.TabSheetMailContent);
        });
    }

    // The recorder's configuration, read after each change to check what the page stored.
    TThConfigInfo& Config() { return *FRecorder->ThConfigInfo(); }

    DataHome FHome;
    // Collects the texts of message boxes and answers them from the queue that QueueAnswers fills;
    // Clear empties the collected texts.
    DialogGuard FSeam;
    std::unique_ptr<TThTimeRecorder> FRecorder;
};

// Stored lines use CR LF and the memo shows LF. Typed text goes straight to the configuration, and
// the preview replaces #NAME# with サンプルユーザー and #IO# with 入室.
TEST_F(MailContentPage, TypedKeywordsShowInThePreviewAtOnceAndLinesAreStoredWithCrLf)
{
    InWindow([&](TTabSheetMailContent& page) {
        EXPECT_EQ(page.MemoMailContent->toPlainText(), QStringLiteral("一行目\n二行目"));
        page.MemoMailContent->setFocus();
        page.MemoMailContent->moveCursor(QTextCursor::End);
        QTest::keyClick(page.MemoMailContent, Qt::Key_Return);
        QTest::keyClicks(page.MemoMailContent, QStringLiteral("#NAME# #IO#"));
        EXPECT_EQ(page.MemoMailContentPreview->toPlainText(),
                  QStringLiteral("一行目\n二行目\nサンプルユーザー 入室"));
        EXPECT_EQ(Config().MailContent(), QStringLiteral("一行目\r\n二行目\r\n#NAME# #IO#"));
        // The caret stayed where the user typed.
        EXPECT_EQ(page.MemoMailContent->textCursor().position(), page.MemoMailContent->toPlainText().size());

        // Four characters typed at position 0 leave the caret at 4; the preview shows #ID# as
        // SAMPLE_ID.
        page.EditMailSubject->setFocus();
        page.EditMailSubject->setCursorPosition(0);
        QTest::keyClicks(page.EditMailSubject, QStringLiteral("#ID#"));
        EXPECT_EQ(page.EditMailSubject->cursorPosition(), 4);
        EXPECT_EQ(page.EditMailSubjectPreview->text(), QStringLiteral("SAMPLE_ID件名"));
        EXPECT_EQ(Config().MailSubject(), QStringLiteral("#ID#件名"));
    });
}

// The data file keeps the templates in code page 932. The page stores at every change, so the
// change that brings a character the code page cannot hold is refused: nothing is stored, the
// template keeps what was typed before with the caret where it was, and typing goes on.
TEST_F(MailContentPage, ATextTheDataFileCannotHoldIsRefusedAtTheChangeThatBringsIt)
{
    // A single character outside the Basic Multilingual Plane, which takes two UTF-16 units.
    const QString yoshi = QString::fromUtf16(u"\U00020BB7");
    InWindow([&](TTabSheetMailContent& page) {
        page.EditMailSubject->setFocus();
        // Position 1 lies between 件 and 名, so the later #ID# lands there once the refused insert
        // has left the caret unmoved.
        page.EditMailSubject->setCursorPosition(1);
        page.EditMailSubject->insert(yoshi + QStringLiteral("野"));
        EXPECT_EQ(FSeam.MessageTexts(), QStringList{"件名に使用できない文字が含まれています"});
        EXPECT_EQ(Config().MailSubject(), QStringLiteral("件名"));
        EXPECT_EQ(page.EditMailSubject->text(), QStringLiteral("件名"));
        EXPECT_EQ(page.EditMailSubject->cursorPosition(), 1);
        QTest::keyClicks(page.EditMailSubject, QStringLiteral("#ID#"));
        EXPECT_EQ(Config().MailSubject(), QStringLiteral("件#ID#名"));

        // The subject's message is cleared so that only the body's refusal is counted.
        FSeam.Clear();
        page.MemoMailContent->setFocus();
        QTextCursor cursor = page.MemoMailContent->textCursor();
        // "一行目" is three characters and the line feed makes a fourth, so 4 is the start of "二行目".
        cursor.setPosition(4); // the start of the second line
        page.MemoMailContent->setTextCursor(cursor);
        // The whole insert is refused, together with the storable 野さん and the line break.
        page.MemoMailContent->insertPlainText(yoshi + QStringLiteral("野さん\n"));
        EXPECT_EQ(FSeam.MessageTexts(), QStringList{"本文に使用できない文字が含まれています"});
        EXPECT_EQ(Config().MailContent(), QStringLiteral("一行目\r\n二行目"));
        EXPECT_EQ(page.MemoMailContent->toPlainText(), QStringLiteral("一行目\n二行目"));
        EXPECT_EQ(page.MemoMailContent->textCursor().position(), 4);
        // The preview is not rebuilt from the refused text.
        EXPECT_EQ(page.MemoMailContentPreview->toPlainText(), QStringLiteral("一行目\n二行目"));
        QTest::keyClicks(page.MemoMailContent, QStringLiteral("#IO#"));
        EXPECT_EQ(Config().MailContent(), QStringLiteral("一行目\r\n#IO#二行目"));
    });
}

TEST_F(MailContentPage, KeywordButtonsInsertAtTheCaretOfTheFocusedTemplateReplacingTheSelection)
{
    InWindow([&](TTabSheetMailContent& page) {
        page.EditMailSubject->setFocus();
        // The selected 件 is replaced by #NAME#, and the subject keeps focus after the button
        // click.
        page.EditMailSubject->setSelection(0, 1); // "件"
        QTest::mouseClick(page.ImgBtnInsertReplaceStrUserName, Qt::LeftButton);
        EXPECT_EQ(page.EditMailSubject->text(), QStringLiteral("#NAME#名"));
        EXPECT_TRUE(page.EditMailSubject->hasFocus());
        EXPECT_EQ(Config().MailSubject(), QStringLiteral("#NAME#名"));
        EXPECT_EQ(page.EditMailSubjectPreview->text(), QStringLiteral("サンプルユーザー名"));

        page.MemoMailContent->setFocus();
        QTextCursor cursor = page.MemoMailContent->textCursor();
        // Position 3 lies before the line break, so every keyword lands ahead of the stored CR LF.
        cursor.setPosition(3); // end of the first line
        page.MemoMailContent->setTextCursor(cursor);
        const QList<std::pair<TImageButton*, QString>> buttons{
            {page.ImgBtnInsertReplaceStrUserID, QStringLiteral("#ID#")},
            {page.ImgBtnInsertReplaceStrGroup, QStringLiteral("#GROUP#")},
            {page.ImgBtnInsertReplaceStrInOutStr, QStringLiteral("#IO#")},
            {page.ImgBtnInsertReplaceStrInOutDate, QStringLiteral("#DATE#")},
            {page.ImgBtnInsertReplaceStrInOutWeek, QStringLiteral("#WEEK#")},
            {page.ImgBtnInsertReplaceStrInOutTime, QStringLiteral("#TIME#")},
        };
        QString inserted;
        // Each click inserts at the caret and moves it past the keyword, so the keywords appear in
        // click order.
        for (const auto& [button, keyword] : buttons) {
            QTest::mouseClick(button, Qt::LeftButton);
            inserted += keyword;
        }
        EXPECT_TRUE(page.MemoMailContent->hasFocus());
        EXPECT_EQ(Config().MailContent(), QStringLiteral("一行目") + inserted + QStringLiteral("\r\n二行目"));
    });
    // Checked after the window has closed: no button click produced a message.
    EXPECT_TRUE(FSeam.MessageTexts().isEmpty());
}

TEST_F(MailContentPage, KeywordWithNeitherTemplateFocusedShowsTheHintAndChangesNothing)
{
    InWindow([&](TTabSheetMailContent& page) {
        // Focusing the preview leaves neither template focused, so the click shows the hint
        // instead of inserting.
        page.MemoMailContentPreview->setFocus();
        QTest::mouseClick(page.ImgBtnInsertReplaceStrUserID, Qt::LeftButton);
    });
    EXPECT_EQ(FSeam.MessageTexts(), QStringList{kHint});
    EXPECT_EQ(Config().MailSubject(), QStringLiteral("件名"));
    EXPECT_EQ(Config().MailContent(), QStringLiteral("一行目\r\n二行目"));
}

TEST_F(MailContentPage, ResetAsksAndOnlyYesPutsTheDefaultsBack)
{
    InWindow([&](TTabSheetMailContent& page) {
        // The queued No refuses the reset, and both templates and the edit keep their text.
        FSeam.QueueAnswers({false});
        QTest::mouseClick(page.ImgBtnInitDefaultMailContent, Qt::LeftButton);
        EXPECT_EQ(Config().MailSubject(), QStringLiteral("件名"));
        EXPECT_EQ(Config().MailContent(), QStringLiteral("一行目\r\n二行目"));
        EXPECT_EQ(page.EditMailSubject->text(), QStringLiteral("件名"));

        // Yes restores both defaults, and the preview rebuilds 【#IO#】#NAME# as 【入室】サンプルユーザー.
        FSeam.QueueAnswers({true});
        QTest::mouseClick(page.ImgBtnInitDefaultMailContent, Qt::LeftButton);
        EXPECT_EQ(page.EditMailSubject->text(), kDefaultSubject);
        EXPECT_EQ(page.EditMailSubjectPreview->text(), QStringLiteral("【入室】サンプルユーザー"));
    });
    const QString question = QStringLiteral("メールの件名、本文を初期値に戻しますか？");
    // The question is asked once for each click, whatever the answer.
    EXPECT_EQ(FSeam.MessageTexts(), (QStringList{question, question}));
    EXPECT_EQ(Config().MailSubject(), kDefaultSubject);
    EXPECT_EQ(Config().MailContent(), kDefaultBody);
}

} // namespace
