// The program's application set-up: Qt's own dialogs, calendars and menus in Japanese whatever
// the system's language. (The windows' titles are read from the real program on a display of its
// own: tests/station/program_windows_test.cpp.)
#include "TestGuards.h"
#include "WidgetTestTools.h"
#include "widgets/ApplicationSetup.h"
#include "widgets/MessageDialogs.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QColorDialog>
#include <QDateEdit>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The program set up on a system that speaks English (as under LANG=C).
class ApplicationSetup : public ::testing::Test
{
protected:
    // Runs after the fixture's members are built, so the English locale below is already in force
    // when the application is set up; a false result ends the test before its body runs.
    void SetUp() override { ASSERT_TRUE(SetUpApplication()); }

    // Member initializers run before SetUp, so the set-up meets a system that speaks English, and
    // any Japanese seen afterwards comes from SetUpApplication.
    LocaleGuard FLocale{QLocale(QLocale::English, QLocale::UnitedStates)};
};

// A missing label yields a text naming it, such as "<no lookInLabel>", so a failed comparison
// shows which child was not found rather than an empty string.
QString LabelText(QWidget* parent, const char* name)
{
    auto* label = parent->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

// Sorted so the comparison does not depend on how the box lays out its buttons; the expected lists
// are sorted too, e.g. キャンセル before 保存(&S).
QStringList ButtonTexts(const QList<QAbstractButton*>& buttons)
{
    QStringList texts;
    for (QAbstractButton* b : buttons)
        texts.append(b->text());
    texts.sort();
    return texts;
}

TEST_F(ApplicationSetup, SaveDialogAndItsOverwriteQuestionSpeakJapanese)
{
    EnvGuard realDialogs("TALLYPORT_REAL_DIALOGS", QByteArray("1"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath(QStringLiteral("打刻記録.csv"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Exactly 236 bytes, so the size column must read "236 バイト".
    file.write(QByteArray(236, 'x'));
    // Flushed before the time is set, so the pending write does not land on close and move the
    // modification time afterwards.
    ASSERT_TRUE(file.flush());
    // A fixed modification time, compared below with the list's date column down to the minute.
    ASSERT_TRUE(
        file.setFileTime(QDateTime(QDate(2026, 12, 14), QTime(15, 30)), QFileDevice::FileModificationTime));
    file.close();

    QString title, lookIn, fileName, fileType, question, size, modified;
    QStringList dialogButtons, questionButtons;
    // Registered before GetSaveFileNameDialog opens the dialog, because that call only returns
    // once the dialog has closed.
    OnModal<QFileDialog>([&](QFileDialog* dialog) {
        // The details of the file as the list shows them, once the dialog has read them.
        if (auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
            // The list's model fills in while events run, so events are pumped in rounds of up to
            // 20 ms for at most 5 s until the file's row gives a size; column 1 holds the size and
            // column 3 the modification time.
            QDeadlineTimer listed(5000);
            while (size.isEmpty() && !listed.hasExpired()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                const QAbstractItemModel* model = list->model();
                for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
                    if (model->index(row, 0, list->rootIndex()).data().toString() ==
                        QFileInfo(existing).fileName()) {
                        size = model->index(row, 1, list->rootIndex()).data().toString();
                        modified = model->index(row, 3, list->rootIndex()).data().toString();
                    }
                }
            }
        }
        title = dialog->windowTitle();
        lookIn = LabelText(dialog, "lookInLabel");
        fileName = LabelText(dialog, "fileNameLabel");
        fileType = LabelText(dialog, "fileTypeLabel");
        if (auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
            dialogButtons = ButtonTexts(box->buttons());
        RenderWidgetPng(dialog, QStringLiteral("save_dialog_ja"));

        // Registered before the accept below, which asks whether to replace the existing file;
        // clicking Yes lets the save dialog close with that file chosen.
        OnModal<QMessageBox>([&](QMessageBox* box) {
            question = box->text();
            questionButtons = ButtonTexts(box->buttons());
            RenderWidgetPng(box, QStringLiteral("overwrite_question_ja"));
            box->button(QMessageBox::Yes)->click();
        });
        dialog->selectFile(existing);
        static_cast<QDialog*>(dialog)->accept(); // as the dialog's save button does
    });
    // The existing path comes back only because the overwrite question was answered Yes.
    EXPECT_EQ(GetSaveFileNameDialog(nullptr, QString(), existing, QStringLiteral("CSVファイル (*.csv)"),
                                    QStringLiteral(".csv")),
              existing);

    EXPECT_EQ(title, QStringLiteral("名前を付けて保存"));
    EXPECT_EQ(lookIn, QStringLiteral("アドレス:"));
    EXPECT_EQ(fileName, QStringLiteral("ファイル名(&N):"));
    EXPECT_EQ(fileType, QStringLiteral("ファイルの種類:"));
    EXPECT_EQ(dialogButtons, QStringList({QStringLiteral("キャンセル"), QStringLiteral("保存(&S)")}));
    EXPECT_EQ(size, QStringLiteral("236 バイト"));
    EXPECT_EQ(modified, QStringLiteral("2026/12/14 15:30"));
    // The computer view's drives.
    EXPECT_EQ(QFileIconProvider().type(QFileInfo(QStringLiteral("/"))), QStringLiteral("ドライブ"));
    EXPECT_EQ(question, QStringLiteral("打刻記録.csv は既に存在します。\n置き換えますか?"));
    EXPECT_EQ(questionButtons, QStringList({QStringLiteral("いいえ(&N)"), QStringLiteral("はい(&Y)")}));
}

TEST_F(ApplicationSetup, CalendarsMenusAndColourDialogSpeakJapanese)
{
    // SetUpApplication has made the default locale Japanese, even though the system speaks
    // English.
    EXPECT_EQ(QLocale(), QLocale(QLocale::Japanese, QLocale::Japan));

    // The date pickers of the stamp-record page and dialog: a calendar drops down.
    QDateEdit picker(QDate(2024, 5, 7));
    picker.setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    picker.setCalendarPopup(true);
    QCalendarWidget* calendar = picker.calendarWidget();
    ASSERT_NE(calendar, nullptr);
    auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->text(), QStringLiteral("5月"));
    auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(days, nullptr);
    QStringList dayNames;
    // Row 0 of the calendar view holds the day names; cells without text are skipped, so only the
    // seven names are joined.
    for (int column = 0; column < days->model()->columnCount(); ++column) {
        const QString name = days->model()->index(0, column).data().toString();
        if (!name.isEmpty())
            dayNames.append(name);
    }
    // The week starts on Sunday (日).
    EXPECT_EQ(dayNames.join(QString()), QStringLiteral("日月火水木金土"));
    calendar->resize(calendar->sizeHint());
    RenderWidgetPng(calendar, QStringLiteral("calendar_ja"));

    QLineEdit edit;
    // The caller owns the menu that createStandardContextMenu returns, hence the unique_ptr.
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList actions;
    for (QAction* action : menu->actions())
        actions.append(action->text().section(QLatin1Char('\t'), 0, 0));
    EXPECT_TRUE(actions.contains(QStringLiteral("コピー(&C)"))) << actions.join(u'|').toStdString();
    EXPECT_TRUE(actions.contains(QStringLiteral("貼り付け(&P)"))) << actions.join(u'|').toStdString();

    QColorDialog colours(QColor(0x34, 0x43, 0x7E));
    // With Qt's own dialog, its labels exist as child widgets and can be read.
    colours.setOption(QColorDialog::DontUseNativeDialog);
    QStringList labels;
    for (QLabel* label : colours.findChildren<QLabel*>())
        labels.append(label->text());
    EXPECT_TRUE(labels.contains(QStringLiteral("基本カラー(&B)"))) << labels.join(u'|').toStdString();
    RenderWidgetPng(&colours, QStringLiteral("colour_dialog_ja"));
}

TEST_F(ApplicationSetup, ErrorTextsOfSocketsFilesAndPicturesStayAsQtWritesThem)
{
    // They end in the program's error texts and traces ("SendMail Exception:" …).
    QTcpServer closed;
    // Listening and then closing gives a local port with nothing listening on it, so the
    // connection is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(socket.waitForConnected(5000));
    // Qt's socket error text stays in English even after the Japanese set-up.
    EXPECT_EQ(socket.errorString(), QStringLiteral("Connection refused"));

    struct Text
    {
        const char* context;
        const char* source;
        QString shown;
    };
    // Each context and source pair goes through translate: the first five must come back
    // unchanged, the last two as the Japanese that the dialogs show.
    const Text texts[] = {
        {"QSslSocket", "The peer certificate is blacklisted",
         QStringLiteral("The peer certificate is blacklisted")},
        {"QHostInfoAgent", "Host not found", QStringLiteral("Host not found")},
        {"QIODevice", "Permission denied", QStringLiteral("Permission denied")},
        {"QImageReader", "Unsupported image format", QStringLiteral("Unsupported image format")},
        {"QNetworkReplyImpl", "Operation canceled", QStringLiteral("Operation canceled")},
        // while the windows' texts are Japanese
        {"QFileDialog", "Save As", QStringLiteral("名前を付けて保存")},
        {"QFileSystemModel", "Date Modified", QStringLiteral("更新日")},
    };
    for (const Text& t : texts)
        EXPECT_EQ(QCoreApplication::translate(t.context, t.source), t.shown) << t.context << " " << t.source;
}

} // namespace
