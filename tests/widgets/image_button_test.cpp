// The image button's pictures per event and per rule, read back from the picture it shows.
// Each state picture of the fixture is a single colour, so the colour names the file shown.
#include "WidgetGuards.h"
#include "WidgetTestTools.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace {

const QColor kOff(10, 20, 30);
const QColor kOver(40, 50, 60);
const QColor kOn(70, 80, 90);
const QColor kDisable(100, 110, 120);
const QColor kNone; // nothing loaded yet

class ImageButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        WritePictures(QStringLiteral("btn_test"));
        window = std::make_unique<QWidget>();
        window->resize(200, 100);
        button = new TImageButton(QStringLiteral("btn_test"), window.get());
        button->setGeometry(10, 10, 50, 30);
        QObject::connect(button, &TImageButton::clicked, button, [this] {
            ++clicks;
            shownAtClick = Shown();
        });
        window->show();
    }

    void WritePictures(const QString& base, bool withDisable = true)
    {
        WritePicture(base + QStringLiteral("_off.png"), kOff);
        WritePicture(base + QStringLiteral("_over.png"), kOver);
        WritePicture(base + QStringLiteral("_on.png"), kOn);
        if (withDisable)
            WritePicture(base + QStringLiteral("_disable.png"), kDisable);
    }

    void WritePicture(const QString& name, const QColor& colour)
    {
        QImage image(50, 30, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(dir.filePath(name), "PNG"));
    }

    // A light face with dark strokes of the given grey; returns the picture as written.
    QImage WritePatternedPicture(const QString& name, int strokeGrey)
    {
        QImage image(50, 30, QImage::Format_RGB32);
        image.fill(QColor(235, 240, 245));
        for (int x = 6; x < 44; x += 4)
            for (int y = 8; y < 22; ++y)
                image.setPixel(x, y, qRgb(strokeGrey, strokeGrey, strokeGrey + 10));
        EXPECT_TRUE(image.save(dir.filePath(name), "PNG"));
        return image;
    }

    QColor Shown() const
    {
        const QPixmap pixmap = button->pixmap();
        return pixmap.isNull() ? QColor() : QColor(pixmap.toImage().pixel(0, 0));
    }

    void Enter()
    {
        QEnterEvent event(QPointF(5, 5), QPointF(15, 15), QPointF(15, 15));
        QApplication::sendEvent(button, &event);
    }
    void Leave()
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(button, &event);
    }
    // Mouse events go through the application as the platform's would, so a disabled button
    // does not see them.
    void Press(Qt::MouseButton b = Qt::LeftButton) { SendMouse(QEvent::MouseButtonPress, b, QPoint(5, 5)); }
    void Release(Qt::MouseButton b = Qt::LeftButton, QPoint at = QPoint(5, 5))
    {
        SendMouse(QEvent::MouseButtonRelease, b, at);
    }
    void SendMouse(QEvent::Type type, Qt::MouseButton b, QPoint at)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(b) : Qt::NoButton;
        QMouseEvent event(type, QPointF(at), button->mapToGlobal(QPointF(at)), b, held, Qt::NoModifier);
        QApplication::sendEvent(button, &event);
    }

    QTemporaryDir dir;
    ImageFolderGuard images{dir.path() + QLatin1Char('/')};
    std::unique_ptr<QWidget> window;
    TImageButton* button = nullptr;
    int clicks = 0;
    QColor shownAtClick;
};

TEST_F(ImageButtonTest, PlainButtonFollowsTheMouseWithItsReleasePicture)
{
    struct Case
    {
        TImageButton::TReleasePicture release;
        QColor afterRelease;
    };
    for (const Case& c : {Case{TImageButton::ReleaseOff, kOff}, Case{TImageButton::ReleaseOver, kOver}}) {
        SCOPED_TRACE(static_cast<int>(c.release));
        button->SetReleasePicture(c.release);
        clicks = 0;
        Enter();
        EXPECT_EQ(Shown(), kOver);
        Press();
        EXPECT_EQ(Shown(), kOn);
        Release();
        EXPECT_EQ(clicks, 1);
        // The click ran while the pressed picture still showed; the release picture came after.
        EXPECT_EQ(shownAtClick, kOn);
        EXPECT_EQ(Shown(), c.afterRelease);
        Leave();
        EXPECT_EQ(Shown(), kOff);
        Enter();
        EXPECT_EQ(Shown(), kOver);
        Leave();
    }
}

TEST_F(ImageButtonTest, PressEndingOutsideOrWithAnotherButtonGivesNoClick)
{
    Enter();
    Press();
    Release(Qt::LeftButton, QPoint(-20, 5));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(Shown(), kOff); // the release picture still loads

    Enter();
    Press(Qt::RightButton);
    EXPECT_EQ(Shown(), kOn);
    Release(Qt::RightButton);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(Shown(), kOff);

    // A left press that ends with a right release is no click either.
    Press(Qt::LeftButton);
    Release(Qt::RightButton);
    EXPECT_EQ(clicks, 0);
}

TEST_F(ImageButtonTest, ModeButtonRestsOnItsSelectedPictureAndHasNoPressPicture)
{
    bool selected = false;
    button->SetModeButton([&selected] { return selected; });
    Enter();
    EXPECT_EQ(Shown(), kOver);
    Leave();
    EXPECT_EQ(Shown(), kOff);

    selected = true;
    Enter();
    EXPECT_EQ(Shown(), kOver);
    Leave();
    EXPECT_EQ(Shown(), kOn);

    // Press and release change nothing; the click still comes.
    Enter();
    Press();
    EXPECT_EQ(Shown(), kOver);
    Release();
    EXPECT_EQ(Shown(), kOver);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ImageButtonTest, PageButtonShowsOverAfterReleaseAndOnAtRestWhileSelected)
{
    bool selected = false;
    button->SetPageButton([&selected] { return selected; });
    // The click selects the page, as the administrator menu's click does.
    QObject::connect(button, &TImageButton::clicked, button, [&selected] { selected = true; });
    Enter();
    Leave();
    EXPECT_EQ(Shown(), kOff);
    Enter();
    Press();
    EXPECT_EQ(Shown(), kOn);
    Release();
    EXPECT_EQ(Shown(), kOver);
    Leave();
    EXPECT_EQ(Shown(), kOn);
}

TEST_F(ImageButtonTest, DisabledButtonWithDisablePictureShowsItAndIgnoresPresses)
{
    button->SetHasDisablePicture(true);
    button->setEnabled(false);
    button->ShowRestingPicture();
    EXPECT_EQ(Shown(), kDisable);
    Enter();
    EXPECT_EQ(Shown(), kDisable);
    Press();
    Release();
    EXPECT_EQ(Shown(), kDisable);
    EXPECT_EQ(clicks, 0);
    Leave();
    EXPECT_EQ(Shown(), kDisable);

    button->setEnabled(true);
    button->ShowRestingPicture();
    EXPECT_EQ(Shown(), kOff);
    Enter();
    EXPECT_EQ(Shown(), kOver);
}

TEST_F(ImageButtonTest, DisabledButtonWithoutDisablePictureStillFollowsEnterAndLeave)
{
    button->setEnabled(false);
    Enter();
    EXPECT_EQ(Shown(), kOver);
    Press();
    EXPECT_EQ(Shown(), kOver);
    Leave();
    EXPECT_EQ(Shown(), kOff);
    EXPECT_EQ(clicks, 0);
}

TEST_F(ImageButtonTest, DisabledButtonDrawsItsPictureAsTheFileHoldsIt)
{
    // Pictures with text-like dark strokes on a light face: a style that greys disabled pictures
    // lightens exactly these.
    const QImage disable = WritePatternedPicture(QStringLiteral("btn_test_disable.png"), 152);
    const QImage off = WritePatternedPicture(QStringLiteral("btn_test_off.png"), 40);
    struct Case
    {
        bool hasDisablePicture;
        const QImage* expected;
    };
    for (const Case& c : {Case{true, &disable}, Case{false, &off}}) {
        SCOPED_TRACE(c.hasDisablePicture);
        button->setEnabled(true);
        button->SetHasDisablePicture(c.hasDisablePicture);
        button->setEnabled(false);
        button->ShowRestingPicture();
        const QImage drawn = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(drawn.size(), c.expected->size());
        int differing = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                differing += drawn.pixel(x, y) != c.expected->pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

// The shipped pictures with their text, disabled as the windows disable them: the preview's and
// the test-mail button's "_disable" pictures, and the colour button, which has none. A picture
// of them is left in build/test-pictures/ for a person to look at.
TEST(ImageButtonShipped, DisabledButtonsShowTheFilesUnchanged)
{
    const QString folder = QStringLiteral(TALLYPORT_BINARY_DIR "/bin/img/");
    ImageFolderGuard images(folder);
    QWidget window;
    window.setAutoFillBackground(true);
    window.setPalette(QColor(0xF5, 0xF7, 0xF8));
    window.resize(3 * 130 + 10, 2 * 40 + 10);
    struct Case
    {
        const char* base;
        bool hasDisablePicture;
        const char* file; // what the disabled button must show
    };
    const Case cases[] = {
        {"btn_config_mail_test", true, "btn_config_mail_test_disable.png"},
        {"btn_preview_prev", true, "btn_preview_prev_disable.png"},
        {"btn_config_set", false, "btn_config_set_off.png"},
    };
    std::vector<std::pair<TImageButton*, QImage>> shown;
    int column = 0;
    for (const Case& c : cases) {
        const QImage file(folder + QLatin1String(c.file));
        ASSERT_FALSE(file.isNull()) << c.file;
        for (bool enabled : {true, false}) {
            auto* b = new TImageButton(QLatin1String(c.base), &window);
            b->SetHasDisablePicture(c.hasDisablePicture);
            b->setGeometry(10 + column * 130, enabled ? 10 : 50, file.width(), file.height());
            b->setEnabled(enabled);
            b->ShowRestingPicture();
            if (!enabled)
                shown.emplace_back(b, file.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        }
        ++column;
    }
    window.show();
    RenderWidgetPng(&window, QStringLiteral("image_button_disabled"));
    for (const auto& [button, file] : shown) {
        SCOPED_TRACE(button->BaseName().toStdString());
        // Drawn over a transparent ground, so the grab holds the picture's own pixels.
        QImage drawn(file.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        button->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_EQ(drawn, file);
    }
}

TEST_F(ImageButtonTest, MissingPictureKeepsTheOneShown)
{
    Leave();
    ASSERT_EQ(Shown(), kOff);
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("btn_test_over.png"))));
    DialogGuard seam;
    Enter();
    EXPECT_EQ(Shown(), kOff);
    EXPECT_TRUE(seam.Messages().isEmpty());

    // Before any picture loaded, a missing file leaves the button empty.
    TImageButton fresh(QStringLiteral("btn_absent"), window.get());
    fresh.ShowRestingPicture();
    EXPECT_TRUE(fresh.pixmap().isNull());
}

TEST_F(ImageButtonTest, UndecodablePictureIsReportedOnceAndKeepsThePictureShown)
{
    Leave();
    for (const char* name : {"btn_test_over.png", "btn_test_on.png"}) {
        QFile broken(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("not a picture");
    }

    DialogGuard seam;
    Enter();
    EXPECT_EQ(Shown(), kOff);
    ASSERT_EQ(seam.Messages().size(), 1);
    EXPECT_EQ(seam.Messages().first().kind, TMessageKind::Error);
    EXPECT_TRUE(seam.Messages().first().text.contains(QStringLiteral("btn_test_over.png")));

    // Closing a modal box gives the pointer back to the button: it comes back over and over,
    // and each broken file has had its one box.
    for (int i = 0; i < 11; ++i) {
        Leave();
        Enter();
        Press();
        Release();
    }
    EXPECT_EQ(clicks, 11);
    EXPECT_EQ(Shown(), kOff);
    ASSERT_EQ(seam.Messages().size(), 2);
    EXPECT_TRUE(seam.Messages().at(1).text.contains(QStringLiteral("btn_test_on.png")));

    // Another button with the same pictures stays quiet too.
    TImageButton twin(QStringLiteral("btn_test"), window.get());
    twin.ShowRestingPicture();
    QEnterEvent enter(QPointF(5, 5), QPointF(15, 15), QPointF(15, 15));
    QApplication::sendEvent(&twin, &enter);
    EXPECT_EQ(seam.Messages().size(), 2);
}

TEST_F(ImageButtonTest, BaseNameRuleIsAskedOnEveryEvent)
{
    WritePictures(QStringLiteral("btn_add"), false);
    const QColor addOver(1, 2, 3);
    WritePicture(QStringLiteral("btn_add_over.png"), addOver);
    bool adding = true;
    button->SetBaseNameRule(
        [&adding] { return adding ? QStringLiteral("btn_add") : QStringLiteral("btn_test"); });
    Enter();
    EXPECT_EQ(Shown(), addOver);
    adding = false;
    Enter();
    EXPECT_EQ(Shown(), kOver);
    EXPECT_EQ(button->StatePictureFile(TImageButton::On), dir.path() + QStringLiteral("/btn_test_on.png"));
}

TEST_F(ImageButtonTest, TagIsAPropertyAndTheDefaultFolderIsBesideTheProgram)
{
    button->setProperty("Tag", 2);
    EXPECT_EQ(button->Tag(), 2);
    images.UseProgramFolder();
    EXPECT_TRUE(TImageButton::ImageFolder().endsWith(QStringLiteral("/img/")));
    EXPECT_TRUE(TImageButton::ImageFolder().startsWith(QCoreApplication::applicationDirPath()));
}

} // namespace
