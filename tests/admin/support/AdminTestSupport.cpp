/*
 * Helpers for the administrator window's tests. DataHome builds its save file, backup folder and
 * documents paths from its folder guard and packs them into a TStationAccess. PictureFolder writes
 * solid-colour pictures into a temporary folder that its image guard is pointed at. NewRecorder
 * and AddUser build a recorder with mail clients installed. RunInAdminWindow queues the test body
 * before ShowModal blocks, so the body runs inside the modal loop. The focus helpers press keys on
 * an item view and report where the keyboard focus went.
 */
#include "AdminTestSupport.h"

#include "admin/FormConfig.h"
#include "mail/ThMailClients.h"
#include "platform/AppPaths.h"
#include "widgets/ImageButton.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace AdminTest {

DataHome::DataHome()
{
    // mkpath also makes missing parent folders and succeeds when the folder already exists.
    QDir().mkpath(FFolders.Home() + QStringLiteral("/Documents"));
    InitSaveDirs();
}

QString DataHome::SaveDir() const
{
    return FFolders.SaveDir();
}

QString DataHome::LiveFile() const
{
    // SaveDir() ends in a separator, so file and folder names are appended to it directly.
    return SaveDir() + QStringLiteral("access.dat");
}

QString DataHome::BackupDir() const
{
    return SaveDir() + QStringLiteral("backup/");
}

QString DataHome::Documents() const
{
    return MyDocumentsDir();
}

TStationAccess DataHome::StationPaths() const
{
    TStationAccess access;
    // Each getter captures its path by value when StationPaths() runs, so the returned access
    // keeps working after this DataHome is gone.
    access.GetSaveDirPath = [dir = SaveDir()] { return dir; };
    access.GetSaveFilePath = [file = LiveFile()] { return file; };
    access.GetAutoBackupDir = [dir = BackupDir()] { return dir; };
    access.GetMyDocumentPath = [dir = Documents()] { return dir; };
    return access;
}

// FImages is built from Path(), which reads FTmp; FTmp is declared before FImages, so it is
// initialised first.
PictureFolder::PictureFolder() : FImages(Path()) {}

void PictureFolder::Add(const QString& fileName, const QColor& colour, int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    image.save(Path() + fileName);
}

std::unique_ptr<TThTimeRecorder> NewRecorder(const QString& subject, const QString& content)
{
    auto recorder = std::make_unique<TThTimeRecorder>(subject, content);
    TThMailClientsImpl::Install(*recorder); // as the station does with its recorder
    return recorder;
}

void AddUser(TThTimeRecorder& recorder, const QString& id, const QString& name, const QString& mail)
{
    auto user = std::make_unique<TThUserInfo>();
    user->SetUserID(id);
    user->SetUserName(name);
    user->SetMail_1(mail);
    recorder.ThUserInfoManager()->Add(std::move(user));
}

void RunInAdminWindow(TFormConfig& form, TThTimeRecorder& recorder, const std::function<void()>& body)
{
    // The zero-delay timer fires only once ShowModal's loop is running. Capturing body by
    // reference holds because ShowModal does not return before the window closes. Closer's
    // destructor calls done(2) when body returns, an ASSERT leaves it early, or it throws, so the
    // modal loop always ends.
    QTimer::singleShot(0, &form, [&form, &body] {
        struct Closer
        {
            TFormConfig& f;
            ~Closer() { f.done(2); }
        } closer{form};
        // Focus questions ("has the subject edit the focus?") need the window to be the active one.
        QApplication::setActiveWindow(&form);
        // Waits at most 2000 ms for the window to become active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form, 2000));
        body();
    });
    form.ShowModal(recorder);
}

namespace {

// A cell of the second row, away from the row's ends when it has more than one column.
QModelIndex SecondRowCell(const QAbstractItemView& list)
{
    // With three columns this gives index(1, 1); with one column it gives index(1, 0).
    return list.model()->index(1, list.model()->columnCount() > 1 ? 1 : 0);
}

} // namespace

// processEvents after setting the focus and the current cell delivers the focus events before
// hasFocus is checked. The second call lets the key press take effect before the focus widget is
// read, which may be null.
QWidget* FocusAfterKey(QAbstractItemView& list, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    list.window()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(list.window()));
    list.setFocus(Qt::OtherFocusReason);
    list.setCurrentIndex(SecondRowCell(list));
    QCoreApplication::processEvents();
    EXPECT_TRUE(list.hasFocus()) << "the list takes the focus";
    QTest::keyClick(&list, key, modifiers);
    QCoreApplication::processEvents();
    return QApplication::focusWidget();
}

void ExpectTabLeavesAndArrowsMove(QAbstractItemView& list)
{
    // Down from the second row must land on a third row.
    ASSERT_GE(list.model()->rowCount(), 3);
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        SCOPED_TRACE(modifiers ? "Shift+Tab" : "Tab");
        // Tab, with or without Shift, must move the focus out of the list and leave the current
        // cell where it was, rather than moving between cells.
        EXPECT_NE(FocusAfterKey(list, Qt::Key_Tab, modifiers), &list);
        EXPECT_EQ(list.currentIndex(), SecondRowCell(list));
    }
    // Down from row 1 must keep the focus on the list and make row 2 current.
    EXPECT_EQ(FocusAfterKey(list, Qt::Key_Down), &list);
    EXPECT_EQ(list.currentIndex().row(), 2);
}

} // namespace AdminTest
