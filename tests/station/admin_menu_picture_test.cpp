// A damaged picture of the administrator window's menu: the station's administrator button still
// opens the window, the file is reported once in the box every button uses for a damaged
// picture, and the menu button keeps the picture it showed.
#include "WidgetTestTools.h"
#include "admin/FormConfig.h"
#include "records/TallyportError.h"
#include "station_fixture.h"
#include "widgets/ImageButton.h"
#include "widgets/PictureLoader.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

using namespace StationTest;

namespace {

QImage ImageOf(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// The text a button's picture box shows for file.
QString PictureErrorText(const QString& file)
{
    try {
        QPixmap picture;
        LoadPictureIfExists(picture, file);
    } catch (const ETallyportError& e) {
        return e.Message();
    }
    return QStringLiteral("<%1 loads>").arg(file);
}

} // namespace

class AdminMenuPicture : public StationFixture
{
};

TEST_F(AdminMenuPicture, DamagedMenuPictureIsReportedOnceAndTheWindowStillOpens)
{
    StartStation();
    FormMain->show();

    // The program's pictures, with the picture the menu shows for the page on show at opening
    // damaged.
    QTemporaryDir images;
    ASSERT_TRUE(images.isValid());
    const QString shipped = ProgramDirOfBuild() + QStringLiteral("img/");
    for (const QString& name : QDir(shipped).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(shipped + name, images.filePath(name)));
    const QString damaged = images.filePath(QStringLiteral("btn_work_time_on.png"));
    QFile::remove(damaged);
    ASSERT_TRUE(WriteBytes(damaged, "not a picture"));
    ImageFolderGuard folder(images.path() + QLatin1Char('/'));
    const QImage resting =
        QImage(shipped + QStringLiteral("btn_work_time_off.png")).convertToFormat(QImage::Format_ARGB32);

    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(click);
        bool opened = false;
        QImage shown;
        OnModal<TFormConfig>([&](TFormConfig* window) {
            opened = true;
            shown = ImageOf(window->ImgBtnMenuWorkTime->pixmap());
            if (click == 1)
                RenderWidgetPng(window, QStringLiteral("admin_menu_damaged_picture"));
            window->done(2);
        });
        QTest::mouseClick(FormMain->ImgBtnConfig, Qt::LeftButton);
        EXPECT_TRUE(opened);
        EXPECT_EQ(shown, resting);
        ASSERT_EQ(Seam().Messages().size(), 1);
        EXPECT_EQ(Seam().Messages().first().kind, TMessageKind::Error);
        EXPECT_EQ(Seam().Messages().first().text, PictureErrorText(damaged));
    }
}
