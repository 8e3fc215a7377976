// The one module for message boxes, file dialogs and the colour dialog: the guard that answers
// for tests, and the real boxes as the user sees them (caption, no icon, Japanese Yes/No buttons).
#include "CipherKeyTexts.h"
#include "TestGuards.h"
#include "WidgetGuards.h"
#include "WidgetTestTools.h"
#include "records/TallyportError.h"
#include "widgets/FormConventions.h"
#include "widgets/MessageDialogs.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QColorDialog>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

TEST(MessageDialogs, SeamRecordsEveryBoxAndAnswersQuestionsInOrder)
{
    // While the guard is alive, the boxes and dialogs below are recorded on it instead of
    // appearing. Questions take the queued answers from the front, so the first question gets
    // false and the second true.
    DialogGuard seam;
    seam.QueueAnswers({false, true});
    seam.SetDefaultAnswer(false);

    // A notice is no question and takes nothing from the queue, so the queued false still goes to
    // the first AskYesNo.
    ShowMessage(QStringLiteral("追加しました"));
    EXPECT_FALSE(AskYesNo(QStringLiteral("終了しますか？")));
    EXPECT_TRUE(AskYesNo(QStringLiteral("ロゴを削除してよろしいですか？")));
    EXPECT_FALSE(AskYesNo(QStringLiteral("三つ目"))); // queue used up: the default answer
    ShowErrorMessage(QStringLiteral("Save Error"));

    // Five records in call order: the notice, three questions (one answered by the default) and
    // the error, each under the same caption.
    ASSERT_EQ(seam.Messages().size(), 5);
    const TMessageKind kinds[] = {TMessageKind::Information, TMessageKind::Question, TMessageKind::Question,
                                  TMessageKind::Question, TMessageKind::Error};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(seam.Messages()[i].kind, kinds[i]) << i;
        EXPECT_EQ(seam.Messages()[i].caption, QStringLiteral("タリポート")) << i;
    }
    // MessageTexts gives only the texts, in the same order as the records, so one list comparison
    // checks them all.
    EXPECT_EQ(seam.MessageTexts(),
              QStringList({QStringLiteral("追加しました"), QStringLiteral("終了しますか？"),
                           QStringLiteral("ロゴを削除してよろしいですか？"), QStringLiteral("三つ目"),
                           QStringLiteral("Save Error")}));
}

// Guards nest like a stack. The inner one answers while it is in scope, and once it is gone the
// outer one answers again with its own default and has not recorded the inner question.
TEST(MessageDialogs, NestedSeamsRestoreTheOuterOne)
{
    DialogGuard outer;
    outer.SetDefaultAnswer(false);
    {
        DialogGuard inner;
        inner.SetDefaultAnswer(true);
        EXPECT_TRUE(AskYesNo(QStringLiteral("内側")));
        EXPECT_EQ(inner.Messages().size(), 1);
    }
    EXPECT_FALSE(AskYesNo(QStringLiteral("外側")));
    // The outer record holds only the question asked after the inner guard ended.
    EXPECT_EQ(outer.MessageTexts(), QStringList{QStringLiteral("外側")});
}

TEST(MessageDialogs, LambdaAnswersInPlaceOfTheQueueAndEveryBoxIsStillRecorded)
{
    DialogGuard seam;
    seam.QueueAnswers({false});
    // A lambda set with AnswerWith decides each question from its request in place of the queued
    // false; ChooseFilesWith and ChooseColorsWith do the same for file and colour dialogs.
    seam.AnswerWith(
        [](const TMessageRequest& request) { return request.text.contains(QStringLiteral("削除")); });
    // A save request gets its initial path back. An open request gets an empty string, which the
    // callers read as Cancel.
    seam.ChooseFilesWith([](const TFileDialogRequest& request) {
        return request.kind == TFileDialogKind::Save ? request.initialPath : QString();
    });

    EXPECT_TRUE(AskYesNo(QStringLiteral("削除してよろしいですか？")));
    // The text lacks the word the lambda looks for, so the answer is no.
    EXPECT_FALSE(AskYesNo(QStringLiteral("終了しますか？")));
    EXPECT_EQ(GetSaveFileNameDialog(nullptr, QString(), QStringLiteral("/tmp/a.csv"), QString(), QString()),
              QStringLiteral("/tmp/a.csv"));
    EXPECT_TRUE(GetOpenFileNameDialog(nullptr, QString(), QStringLiteral("/tmp"), QString()).isEmpty());
    seam.ChooseColorsWith([](const TColorDialogRequest& request) { return request.initial.darker(); });
    QColor color(0x80, 0x80, 0x80);
    // The colour is passed by reference. On OK the call returns true and writes the choice back,
    // here the darker shade of the 0x80 grey the request carried as its initial colour.
    EXPECT_TRUE(ExecuteColorDialog(nullptr, color));
    EXPECT_EQ(color, QColor(0x80, 0x80, 0x80).darker());
    // Requests answered by a lambda are still recorded: two questions, two file dialogs, one
    // colour dialog.
    EXPECT_EQ(seam.Messages().size(), 2);
    EXPECT_EQ(seam.FileDialogs().size(), 2);
    EXPECT_EQ(seam.ColorDialogs().size(), 1);

    // Without the lambda the queue answers again.
    seam.AnswerWith({});
    // An empty function removes the lambda. The lambda would have said yes to this text, so false
    // shows that the queue answered it.
    EXPECT_FALSE(AskYesNo(QStringLiteral("削除してよろしいですか？")));
}

// Queued paths are handed out one per dialog. Once they run out, the dialog returns an empty
// string as a Cancel would.
TEST(MessageDialogs, FileDialogSeamReturnsQueuedPathsThenCancels)
{
    DialogGuard seam;
    seam.QueueFiles({QStringLiteral("/tmp/打刻記録.csv")});
    EXPECT_EQ(GetSaveFileNameDialog(nullptr, QString(), QStringLiteral("/home/u/打刻記録.csv"),
                                    QStringLiteral("CSVファイル (*.csv)"), QStringLiteral(".csv")),
              QStringLiteral("/tmp/打刻記録.csv"));
    EXPECT_TRUE(GetOpenFileNameDialog(nullptr, QString(), QStringLiteral("/home/u"),
                                      QStringLiteral("バックアップファイル (*.dat)"))
                    .isEmpty());

    // Each request keeps the arguments it was called with, so kind, initial path, filter and
    // default suffix can be checked after the calls.
    ASSERT_EQ(seam.FileDialogs().size(), 2);
    const TFileDialogRequest& save = seam.FileDialogs()[0];
    EXPECT_EQ(save.kind, TFileDialogKind::Save);
    EXPECT_EQ(save.initialPath, QStringLiteral("/home/u/打刻記録.csv"));
    EXPECT_EQ(save.filter, QStringLiteral("CSVファイル (*.csv)"));
    EXPECT_EQ(save.defaultSuffix, QStringLiteral(".csv"));
    EXPECT_EQ(seam.FileDialogs()[1].kind, TFileDialogKind::Open);
}

// A queued invalid QColor stands for Cancel: the call returns false and leaves the colour as it
// was. An empty queue gives Cancel too.
TEST(MessageDialogs, ColorDialogSeamChangesTheColourOnlyOnOk)
{
    DialogGuard seam;
    seam.QueueColors({QColor(0x12, 0x34, 0x56), QColor()});
    QColor color(0xF5, 0xF7, 0xF8);
    EXPECT_TRUE(ExecuteColorDialog(nullptr, color));
    EXPECT_EQ(color, QColor(0x12, 0x34, 0x56));
    EXPECT_FALSE(ExecuteColorDialog(nullptr, color)); // queued Cancel
    EXPECT_FALSE(ExecuteColorDialog(nullptr, color)); // nothing queued: Cancel
    EXPECT_EQ(color, QColor(0x12, 0x34, 0x56));
    ASSERT_EQ(seam.ColorDialogs().size(), 3);
    // The second dialog opens on the colour the first one wrote back, so the write happened before
    // the next call.
    EXPECT_EQ(seam.ColorDialogs()[0].initial, QColor(0xF5, 0xF7, 0xF8));
    EXPECT_EQ(seam.ColorDialogs()[1].initial, QColor(0x12, 0x34, 0x56));
}

// Shortens the box tests. The body runs on the real box while its modal loop waits, and it closes
// the box by clicking a button so that the call that opened it can return.
void OnModalBox(std::function<void(QMessageBox*)> body)
{
    OnModal<QMessageBox>(std::move(body));
}

// Finds a box's button by its shown text and returns null when no button carries that text.
QAbstractButton* ButtonWithText(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Opens real boxes and reads what the user would see: the caption, the icon, the text and the
// button labels.
TEST(MessageDialogs, RealBoxesAreCaptionedPlainAndSpeakJapanese)
{
    // The real boxes refuse to open on the headless platform unless asked for explicitly.
    EnvGuard realDialogs("TALLYPORT_REAL_DIALOGS", QByteArray("1"));

    QString caption, text;
    // Starts at values the checks reject, such as the Warning icon, so a body that never ran makes
    // the test fail rather than pass.
    QMessageBox::Icon icon = QMessageBox::Warning;
    QStringList buttons;
    auto inspect = [&](QMessageBox* box) {
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons.clear();
        for (QAbstractButton* b : box->buttons())
            buttons.append(b->text());
    };

    // The body is set before the call, because the call blocks in the box's modal loop until the
    // body clicks.
    OnModalBox([&](QMessageBox* box) {
        inspect(box);
        ButtonWithText(box, QStringLiteral("いいえ"))->click();
    });
    EXPECT_FALSE(
        AskYesNo(QStringLiteral("データの読み込みに失敗しました。\r\n\r\n[はい]を選択してください。")));
    EXPECT_EQ(caption, QStringLiteral("タリポート"));
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    // The question was passed with \r\n line ends, and the box shows plain \n.
    EXPECT_EQ(text, QStringLiteral("データの読み込みに失敗しました。\n\n[はい]を選択してください。"));
    // Sorted so the check does not depend on the order in which the style lays out the buttons.
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({QStringLiteral("いいえ"), QStringLiteral("はい")}));

    OnModalBox([&](QMessageBox* box) {
        inspect(box);
        ButtonWithText(box, QStringLiteral("はい"))->click();
    });
    EXPECT_TRUE(AskYesNo(QStringLiteral("終了しますか？")));

    OnModalBox([&](QMessageBox* box) {
        inspect(box);
        // A notice has the single OK button, so the first button closes it.
        box->buttons().first()->click();
    });
    ShowMessage(QStringLiteral("パスワードが違います"));
    EXPECT_EQ(caption, QStringLiteral("タリポート"));
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_EQ(buttons, QStringList{QStringLiteral("OK")});
}

// A window manager cuts a title that does not fit beside the frame's buttons ("タ…ト"), and
// places a box where its program put it: every box is as wide as its title needs and opens
// centred over the window it belongs to, also when it is raised by a window not on show yet.
TEST(MessageDialogs, RealBoxesFitTheirTitleAndOpenCentredOverTheirOwner)
{
    EnvGuard realDialogs("TALLYPORT_REAL_DIALOGS", QByteArray("1"));
    QWidget owner(nullptr, Qt::Window | Qt::FramelessWindowHint);
    owner.setGeometry(310, 140, 676, 604);
    owner.show();
    // Never shown: it stands for a window that raises a box before it is on show. Its box is still
    // expected centred over the shown owner.
    QDialog hiddenDialog(&owner);
    hiddenDialog.setGeometry(0, 0, 300, 200);

    // The caption in a bold title font, the window icon and three frame buttons of 16 pixels
    // with the gaps between them.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    // The caption's advance plus four 16-pixel slots (the icon and three frame buttons) and 16 for
    // the gaps. For a caption 80 pixels wide that is 80 + 64 + 16 = 160.
    const int titleNeeds =
        QFontMetrics(titleFont).horizontalAdvance(QStringLiteral("タリポート")) + 4 * 16 + 16;

    struct Case
    {
        const char* name;
        const char* picture;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"a short notice", "message_box_notice",
         [&] { ShowMessage(QStringLiteral("追加しました"), &owner); }},
        {"the quit question", "message_box_quit_question",
         [&] { AskYesNo(QStringLiteral("終了しますか？"), &owner); }},
        {"an error raised by a window not yet on show", "message_box_error",
         [&] { ShowErrorMessage(QStringLiteral("Cannot load picture"), &hiddenDialog); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QRect shown;
        OnModalBox([&](QMessageBox* box) {
            // The frame is read while the box is up, before the last button closes it.
            shown = box->frameGeometry();
            RenderWidgetPng(box, QString::fromLatin1(c.picture));
            box->buttons().last()->click();
        });
        c.open();
        EXPECT_GE(shown.width(), titleNeeds);
        // Centres within two pixels, counted as Manhattan distance, of the owner's frame. The
        // hidden dialog's box is measured against the shown owner too.
        EXPECT_LE((QRectF(shown).center() - QRectF(owner.frameGeometry()).center()).manhattanLength(), 2)
            << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
    }
}

// The lines a word-wrapped label breaks each paragraph of its text into, as the texts of the
// lines: its text laid out as the label lays it out, in a text document as wide as the label's
// contents leave the text.
QList<QStringList> WrappedParagraphs(const QLabel& label)
{
    QTextDocument document;
    document.setDefaultFont(label.font());
    // With no document margin and the width worked out below, the text is laid out the same way
    // the label lays it out, so the lines found are the ones on screen.
    document.setDocumentMargin(0);
    QTextOption option(label.alignment());
    option.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(option);
    document.setPlainText(label.text());
    int width = label.contentsRect().width() - 2 * label.margin();
    // Only a positive indent is subtracted. With contents 300 wide, margin 0 and indent -1, the
    // width stays 300.
    if (label.indent() > 0)
        width -= label.indent();
    document.setTextWidth(width);
    // Asking for the size forces the layout, without which the blocks have no lines to read.
    document.documentLayout()->documentSize(); // lays the text out
    QList<QStringList> paragraphs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        QStringList lines;
        for (int i = 0; i < layout->lineCount(); ++i)
            lines << block.text().mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength());
        paragraphs << lines;
    }
    return paragraphs;
}

// The whole title shows in the title bars of common desktops (a bold face of 16 pixels at the
// least beside the window icon and three buttons of 28 pixels), also for a short notice; a long
// text wraps so that no sentence leaves its last one to three characters ("す", "ました") alone
// on a line.
TEST(MessageDialogs, RealBoxesShowTheirWholeTitleAndNoLoneSentenceTail)
{
    EnvGuard realDialogs("TALLYPORT_REAL_DIALOGS", QByteArray("1"));
    QWidget owner(nullptr, Qt::Window | Qt::FramelessWindowHint);
    owner.setGeometry(310, 140, 942, 645);
    owner.show();

    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    // Raised to at least 16 pixels: a font that reports 12 pixels is measured at 16.
    titleFont.setPixelSize(std::max(QFontInfo(titleFont).pixelSize(), 16));
    // Here the four slots are 28 pixels each, 112 in all, with no extra gap.
    const int titleNeeds = QFontMetrics(titleFont).horizontalAdvance(QStringLiteral("タリポート")) + 4 * 28;

    struct Case
    {
        QString picture; // empty: no picture
        QString text;
        bool error;
    };
    QList<Case> cases = {
        {QStringLiteral("message_box_imported"), QStringLiteral("インポートしました"), false},
        {QStringLiteral("message_box_cipher_key"), ProgramEndsMessage(kOtherCipherKeyText), true},
    };
    // File errors name files of any length: the sentence's tail lands anywhere on the last line.
    for (int length = 0; length < 24; ++length) {
        // The run of 'b' grows by one for each case, so the sentence's tail moves along the last
        // line. The 24 lengths and two kinds add 48 cases.
        const QString path = QStringLiteral("/home/administrator/ドキュメント/バックアップ/") +
                             QString(length, QLatin1Char('b')) + QStringLiteral("バックアップファイル.dat");
        // Only lengths 7, 15 and 23 leave a picture, three per kind.
        const bool drawn = length % 8 == 7;
        cases.append({drawn ? QStringLiteral("message_box_file_create_%1").arg(length) : QString(),
                      path + QStringLiteral(" を作成できません: アクセスが拒否されました"), true});
        cases.append({drawn ? QStringLiteral("message_box_logo_%1").arg(length) : QString(),
                      QStringLiteral("ロゴを保存できませんでした: ") + path +
                          QStringLiteral(" (ディスクの空き容量が足りません)"),
                      true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        int shownWidth = 0;
        QList<QStringList> paragraphs;
        OnModalBox([&](QMessageBox* box) {
            shownWidth = box->frameGeometry().width();
            box->layout()->activate(); // the label as wide as the box shows it
            // If the label is not found, the list stays empty and the assertion after the call
            // fails.
            if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                paragraphs = WrappedParagraphs(*label);
            if (!c.picture.isEmpty())
                RenderWidgetPng(box, c.picture);
            box->buttons().last()->click();
        });
        if (c.error)
            ShowErrorMessage(c.text, &owner);
        else
            ShowMessage(c.text, &owner);
        EXPECT_GE(shownWidth, titleNeeds);
        ASSERT_FALSE(paragraphs.isEmpty());
        for (const QStringList& lines : paragraphs) {
            if (lines.size() > 1) {
                // Applies only to paragraphs that wrapped: their last line must keep more than
                // three characters once trimmed.
                EXPECT_GT(lines.last().trimmed().size(), 3) << lines.join(QLatin1Char('|')).toStdString();
            }
        }
    }
}

// The error box after a long step that failed (a CSV export into a folder that cannot be written)
// shows its whole text and its OK button, also when the window system reports the box at another
// size while it takes the box over: the box keeps the size its contents need.
TEST(MessageDialogs, TheErrorBoxAfterAFailedStepKeepsItsTextAndButtonInView)
{
    EnvGuard realDialogs("TALLYPORT_REAL_DIALOGS", QByteArray("1"));
    QWidget owner(nullptr, Qt::Window | Qt::FramelessWindowHint);
    owner.setGeometry(60, 40, 676, 504);
    owner.show();
    const QString text =
        QStringLiteral("/home/administrator/ドキュメント/出力/打刻記録.csv を作成できません: "
                       "読み取り専用のドライブです");
    // Sizes the window system might report while it takes the box over, from too narrow to a
    // single pixel.
    const QSize reported[] = {QSize(230, 30), QSize(1, 1), QSize(160, 160)};
    for (const QSize& passing : reported) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(passing.width()).arg(passing.height()).toStdString());
        QSize shown, needed;
        bool labelInside = false, buttonInside = false;
        OnModalBox([&](QMessageBox* box) {
            // Resizing the window handle, not the widget, stands in for a size the system reports.
            // The events are processed so the box sees it, and the posted layout request is
            // flushed so the box can restore its size before it is measured.
            box->windowHandle()->resize(passing);
            QApplication::processEvents();
            QApplication::sendPostedEvents(box, QEvent::LayoutRequest);
            shown = box->size();
            // The smallest size the box's layout needs for its contents.
            needed = box->layout()->totalMinimumSize();
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            QAbstractButton* ok = box->buttons().value(0);
            // The label must lie inside the box and show exactly the thrown text, with nothing
            // added.
            labelInside = label && box->rect().contains(label->geometry()) && label->text() == text;
            buttonInside = ok && box->rect().contains(QRect(ok->mapTo(box, QPoint()), ok->size()));
            if (passing == reported[0])
                RenderWidgetPng(box, QStringLiteral("message_box_failed_export"));
            ok->click();
        });
        try {
            // RunLongStep lets the exception out. In the handler, ExceptionText is called with no
            // argument and gives the text that the label check compares against.
            RunLongStep([&] { throw ETallyportError(text); });
        } catch (...) {
            ShowErrorMessage(ExceptionText(), &owner);
        }
        EXPECT_GE(shown.width(), needed.width());
        EXPECT_GE(shown.height(), needed.height());
        EXPECT_TRUE(labelInside);
        EXPECT_TRUE(buttonInside);
    }
}

TEST(MessageDialogs, RealSaveDialogAppendsTheDefaultExtensionAndCancelGivesNothing)
{
    EnvGuard realDialogs("TALLYPORT_REAL_DIALOGS", QByteArray("1"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    OnModal<QFileDialog>([&](QFileDialog* dialog) {
        mode = dialog->acceptMode();
        // The name is chosen without an extension, so the result shows whether the default suffix
        // was appended.
        dialog->selectFile(dir.filePath(QStringLiteral("打刻記録")));
        static_cast<QDialog*>(dialog)->accept(); // as the dialog's save button does
    });
    const QString chosen =
        GetSaveFileNameDialog(nullptr, QString(), dir.filePath(QStringLiteral("打刻記録.csv")),
                              QStringLiteral("CSVファイル (*.csv)"), QStringLiteral(".csv"));
    EXPECT_EQ(mode, QFileDialog::AcceptSave);
    // The default suffix was appended to the chosen name.
    EXPECT_EQ(chosen, dir.filePath(QStringLiteral("打刻記録.csv")));

    // A rejected dialog gives an empty string.
    OnModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_TRUE(
        GetOpenFileNameDialog(nullptr, QString(), dir.path(), QStringLiteral("バックアップファイル (*.dat)"))
            .isEmpty());
}

// The file list shows name, size, type and date side by side from the start: none of them
// begins past the list's right edge or is cut, and a file name of the program's own fits.
TEST(MessageDialogs, RealFileDialogsOpenWideEnoughForEveryColumnOfTheList)
{
    EnvGuard realDialogs("TALLYPORT_REAL_DIALOGS", QByteArray("1"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A file name the program itself would write, used to size the name column.
    const QString name = QStringLiteral("打刻記録_2026_12_14.csv");
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "open");
        int viewport = 0;
        int nameWidth = 0;
        QList<int> ends;
        OnModal<QFileDialog>([&](QFileDialog* dialog) {
            // The detail list inside the dialog. If it is absent, nothing is measured and the size
            // assertion after the call fails.
            if (auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
                viewport = list->viewport()->width();
                const QHeaderView* header = list->header();
                for (int column = 0; column < 4; ++column)
                    ends.append(header->sectionViewportPosition(column) + header->sectionSize(column));
                // The name column must hold the file's name and its icon side by side.
                nameWidth = list->fontMetrics().horizontalAdvance(name) + list->iconSize().width();
                EXPECT_GE(header->sectionSize(0), nameWidth);
            }
            RenderWidgetPng(dialog, QString::fromLatin1(save ? "file_dialog_save" : "file_dialog_open"));
            dialog->reject();
        });
        if (save) {
            GetSaveFileNameDialog(nullptr, QString(), dir.filePath(name),
                                  QStringLiteral("CSVファイル (*.csv)"), QStringLiteral(".csv"));
        } else {
            GetOpenFileNameDialog(nullptr, QString(), dir.path(), QStringLiteral("CSVファイル (*.csv)"));
        }
        ASSERT_EQ(ends.size(), 4);
        // No column may end past the viewport's right edge, so each column starts inside the list
        // and is shown whole.
        for (int column = 0; column < 4; ++column)
            EXPECT_LE(ends[column], viewport) << "column " << column;
    }
}

TEST(MessageDialogs, RealColorDialogOpensWithTheColourAndReturnsTheChoice)
{
    EnvGuard realDialogs("TALLYPORT_REAL_DIALOGS", QByteArray("1"));
    QColor opened;
    OnModal<QColorDialog>([&](QColorDialog* dialog) {
        opened = dialog->currentColor();
        dialog->setCurrentColor(QColor(0x80, 0x20, 0x10));
        dialog->accept();
    });
    QColor color(0x34, 0x43, 0x7E);
    EXPECT_TRUE(ExecuteColorDialog(nullptr, color));
    // The dialog opened on the colour passed in.
    EXPECT_EQ(opened, QColor(0x34, 0x43, 0x7E));
    EXPECT_EQ(color, QColor(0x80, 0x20, 0x10));

    OnModal<QColorDialog>([](QColorDialog* dialog) { dialog->reject(); });
    EXPECT_FALSE(ExecuteColorDialog(nullptr, color));
    // A rejected dialog leaves the colour as the last OK set it.
    EXPECT_EQ(color, QColor(0x80, 0x20, 0x10));
}

TEST(MessageDialogs, RealFileDialogsStartInDocumentsElseHomeNeverInTheWorkingFolder)
{
    EnvGuard realDialogs("TALLYPORT_REAL_DIALOGS", QByteArray("1"));
    // Home has no Documents folder until a case below creates it.
    DataFoldersGuard folders; // a fresh account: a home folder without Documents
    ASSERT_TRUE(folders.IsValid());
    const QString home = folders.Home();
    const QString documents = home + QStringLiteral("/Documents");
    QTemporaryDir elsewhere, working;
    ASSERT_TRUE(elsewhere.isValid() && working.isValid());
    const QString oldWorking = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    // The working folder is put back when the test leaves, also when an assertion ends it early.
    const auto backToWorking = qScopeGuard([&] { QDir::setCurrent(oldWorking); });

    struct Case
    {
        bool withDocuments;
        QString initialPath;
        QString folder;
        QString name;
    };
    // Without Documents, each case falls back to home and keeps the file name; a bare name lands
    // in home too. With Documents, a missing subfolder falls back to Documents and keeps the last
    // part as the name, and a path in another existing folder is kept.
    const Case cases[] = {
        {false, documents + QStringLiteral("/打刻記録.csv"), home, QStringLiteral("打刻記録.csv")},
        {false, documents + QStringLiteral("/"), home, QString()},
        {false, QString(), home, QString()},
        {false, QStringLiteral("CSV"), home, QStringLiteral("CSV")},
        {true, documents + QStringLiteral("/消えたフォルダ/バックアップ"), documents,
         QStringLiteral("バックアップ")},
        {true, documents + QStringLiteral("/打刻記録.csv"), documents, QStringLiteral("打刻記録.csv")},
        {true, elsewhere.filePath(QStringLiteral("打刻記録.csv")), elsewhere.path(),
         QStringLiteral("打刻記録.csv")},
    };
    for (const Case& c : cases) {
        if (c.withDocuments) {
            // Once created, Documents stays for every later case, so the cases without it must
            // come first.
            ASSERT_TRUE(QDir().mkpath(documents));
        }
        QString folder, name;
        OnModal<QFileDialog>([&](QFileDialog* dialog) {
            folder = dialog->directory().absolutePath();
            // If the name edit is not found, the name stays empty and the comparison with the
            // case's name decides.
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name = edit->text();
            dialog->reject();
        });
        GetSaveFileNameDialog(nullptr, QString(), c.initialPath, QStringLiteral("CSVファイル (*.csv)"),
                              QStringLiteral(".csv"));
        EXPECT_EQ(folder, c.folder) << c.initialPath.toStdString();
        EXPECT_EQ(name, c.name) << c.initialPath.toStdString();
        // In no case may the dialog start in the working folder, which was set to a separate
        // temporary folder.
        EXPECT_NE(folder, working.path()) << c.initialPath.toStdString();
    }
}

} // namespace
