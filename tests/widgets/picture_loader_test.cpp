/*
 * Checks LoadPictureIfExists against files written into a fresh temporary directory per test. Real
 * PNG, JPEG and BMP files load at their stored size and colour. A missing path, a directory, an
 * empty path or a null label return false and keep the label's earlier picture. Undecodable bytes
 * throw std::runtime_error naming the path and a Japanese reason, and a JPEG's EXIF orientation is
 * applied. The save and write helpers return the path so each case can pass it straight to the
 * loader.
 */
#include "TestFiles.h"
#include "WidgetTestTools.h"
#include "widgets/PictureLoader.h"

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class PictureLoader : public ::testing::Test
{
protected:
    // Every path below lives in this directory, so no case runs if it could not be created.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Encodes a solid picture in the given format whatever the file's extension says; a failed
    // save is reported, but the path is still returned.
    QString save(const QString& name, const char* format, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 40));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, format)) << name.toStdString();
        return path;
    }

    // Stores the bytes unchanged, for content that no image encoder would produce.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(WriteBytes(path, bytes)) << path.toStdString();
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(PictureLoader, LoadsPngJpegAndBitmap)
{
    // The last case keeps PNG data under a .jpg name, so it passes only if such a file still
    // loads.
    const struct
    {
        const char* name;
        const char* format;
    } cases[] = {{"btn_ok_off.png", "PNG"},
                 {"photo.jpg", "JPEG"},
                 {"photo.jpeg", "JPEG"},
                 {"old.bmp", "BMP"},
                 {"really_png.jpg", "PNG"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A non-square 31 x 17 size shows up any swap of width and height.
        const QString path = save(QString::fromLatin1(c.name), c.format, QSize(31, 17));
        QLabel label;
        EXPECT_TRUE(LoadPictureIfExists(&label, path));
        EXPECT_EQ(label.pixmap().size(), QSize(31, 17));
        EXPECT_NEAR(label.pixmap().toImage().pixelColor(5, 5).red(), 200, 8); // JPEG is lossy
    }
}

TEST_F(PictureLoader, MissingFileLeavesPictureAsItWas)
{
    QLabel label;
    // An 8 x 8 picture is loaded first, so any later change to the label would show as a different
    // size.
    ASSERT_TRUE(LoadPictureIfExists(&label, save(QStringLiteral("first.png"), "PNG", QSize(8, 8))));
    // Covers a file that does not exist, the directory itself and an empty path.
    for (const QString& name : {dir.filePath(QStringLiteral("gone.png")), dir.path(), QString()}) {
        EXPECT_FALSE(LoadPictureIfExists(&label, name)) << name.toStdString();
        EXPECT_EQ(label.pixmap().size(), QSize(8, 8));
    }
    EXPECT_FALSE(
        LoadPictureIfExists(static_cast<QLabel*>(nullptr), dir.filePath(QStringLiteral("first.png"))));
}

TEST_F(PictureLoader, UndecodableFileThrowsNamingItAndTheReasonInJapanese)
{
    QLabel label;
    ASSERT_TRUE(LoadPictureIfExists(&label, save(QStringLiteral("first.png"), "PNG", QSize(8, 8))));
    // Plain text and an empty file are an unsupported format; a PNG signature followed by a
    // cut-off header is a recognised format with broken data. The length 16 is given because the
    // literal holds NUL bytes.
    const struct
    {
        QByteArray bytes;
        QString reason;
    } cases[] = {
        {QByteArray("this is text"), QStringLiteral("対応していない画像形式です")},
        {QByteArray("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16), QStringLiteral("画像のデータが壊れています")},
        {QByteArray(), QStringLiteral("対応していない画像形式です")},
    };
    for (const auto& c : cases) {
        // Each case overwrites the same broken.png.
        const QString path = write(QStringLiteral("broken.png"), c.bytes);
        try {
            LoadPictureIfExists(&label, path);
            ADD_FAILURE() << "no error for " << c.bytes.toHex().toStdString();
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      QStringLiteral("画像を読み込めません: %1 (%2)").arg(path, c.reason));
        }
        // Even after a throw, the label still shows the first picture.
        EXPECT_EQ(label.pixmap().size(), QSize(8, 8));
    }
}

// A photograph shows upright however the camera was held: the orientation its EXIF notes is
// applied. The stored picture is 48 x 24 with its top-left quarter red, the rest blue.
TEST_F(PictureLoader, PhotographsAreTurnedAsTheirExifSays)
{
    QImage stored(48, 24, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x)
            stored.setPixelColor(x, y, Qt::red);
    const struct
    {
        quint16 orientation;
        QSize size;
        QPoint red; // the quarter the red one is shown in (column, row)
    } cases[] = {
        {1, QSize(48, 24), QPoint(0, 0)},
        {3, QSize(48, 24), QPoint(1, 1)}, // upside down
        {6, QSize(24, 48), QPoint(1, 0)}, // turned a quarter to the right
        {8, QSize(24, 48), QPoint(0, 1)}, // turned a quarter to the left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        // The JPEG's bytes come from JpegWithOrientation with each case's tag; this time the
        // QPixmap overload is used.
        const QString path = write(QStringLiteral("photo.jpg"), JpegWithOrientation(stored, c.orientation));
        QPixmap picture;
        ASSERT_TRUE(LoadPictureIfExists(picture, path));
        const QImage shown = picture.toImage();
        ASSERT_EQ(shown.size(), c.size);
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column) {
                // Samples the centre of each quarter: on a 24 x 48 result, column 1 and row 0 give
                // x = 3 * 24 / 4 = 18 and y = 48 / 4 = 12.
                const QColor centre = shown.pixelColor((2 * column + 1) * shown.width() / 4,
                                                       (2 * row + 1) * shown.height() / 4);
                const bool red = QPoint(column, row) == c.red;
                // The loose thresholds allow for JPEG's lossy colours.
                EXPECT_EQ(centre.red() > 128 && centre.blue() < 128, red) << column << "," << row;
            }
    }
}

} // namespace
