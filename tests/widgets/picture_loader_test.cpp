#include "widgets/PictureLoader.h"

#include <QColor>
#include <QFile>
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
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString save(const QString& name, const char* format, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 40));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, format)) << name.toStdString();
        return path;
    }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(PictureLoader, LoadsPngJpegAndBitmap)
{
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
    ASSERT_TRUE(LoadPictureIfExists(&label, save(QStringLiteral("first.png"), "PNG", QSize(8, 8))));
    for (const QString& name : {dir.filePath(QStringLiteral("gone.png")), dir.path(), QString()}) {
        EXPECT_FALSE(LoadPictureIfExists(&label, name)) << name.toStdString();
        EXPECT_EQ(label.pixmap().size(), QSize(8, 8));
    }
    EXPECT_FALSE(
        LoadPictureIfExists(static_cast<QLabel*>(nullptr), dir.filePath(QStringLiteral("first.png"))));
}

TEST_F(PictureLoader, UndecodableFileThrowsNamingIt)
{
    QLabel label;
    ASSERT_TRUE(LoadPictureIfExists(&label, save(QStringLiteral("first.png"), "PNG", QSize(8, 8))));
    const QByteArray truncatedPng = QByteArray("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
    for (const QByteArray& bytes : {QByteArray("this is text"), truncatedPng, QByteArray()}) {
        const QString path = write(QStringLiteral("broken.png"), bytes);
        try {
            LoadPictureIfExists(&label, path);
            ADD_FAILURE() << "no error for " << bytes.toHex().toStdString();
        } catch (const std::runtime_error& e) {
            EXPECT_NE(QString::fromUtf8(e.what()).indexOf(path), -1) << e.what();
        }
        EXPECT_EQ(label.pixmap().size(), QSize(8, 8));
    }
}

} // namespace
