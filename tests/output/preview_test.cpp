// The print preview driven through its own controls: page buttons with wrap-around and their
// disabled state, the page label, the zoom and the layout after a resize; and its opening from the
// print dialog under the wait cursor.
#include "PrintTestSupport.h"
#include "WidgetGuards.h"
#include "WidgetTestTools.h"
#include "output/FormPreviewMetafileList.h"
#include "output/FormPrintMenu.h"
#include "output/PrintPages.h"
#include "output/ThPrintManager.h"
#include "widgets/ImageButton.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace printtest;

namespace {

// Runs check inside the preview's modal loop, then closes the window.
void WithPreviewOpen(TFormPreviewMetafileList& preview, TThPrintManager& pages,
                     const std::function<void()>& check)
{
    bool ran = false;
    QTimer::singleShot(0, &preview, [&] {
        check();
        ran = true;
        preview.close();
    });
    preview.ShowModal(pages);
    EXPECT_TRUE(ran);
}

QSize ImageSize(const TFormPreviewMetafileList& preview)
{
    return preview.ImgPreview->pixmap().size();
}

void Click(TImageButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
}

} // namespace

TEST(Preview, OnePageDisablesBothButtons)
{
    TThPrintManager pages;
    MakeWorkTimeInfoPages(WorkTimeLines(5), otNotCalculation, true, pages);
    ImageFolderGuard skin{SkinFolder()};
    TFormPreviewMetafileList preview;
    EXPECT_EQ(preview.LblPages->text(), QStringLiteral("(1/1)"));
    WithPreviewOpen(preview, pages, [&] {
        EXPECT_EQ(preview.LblPages->text(), QStringLiteral("(1 / 1)"));
        EXPECT_FALSE(preview.ImgBtnPrev->isEnabled());
        EXPECT_FALSE(preview.ImgBtnNext->isEnabled());
        Click(preview.ImgBtnNext);
        EXPECT_EQ(preview.PageIndex(), 0);
        // At 100 % the page fills the client width and is centred vertically.
        const QSize client = preview.SBPreview->maximumViewportSize();
        EXPECT_EQ(ImageSize(preview).width(), client.width());
        EXPECT_EQ(ImageSize(preview).height(), qRound(client.width() / 1.414));
        EXPECT_NEAR(preview.ImgPreview->y(), (client.height() - ImageSize(preview).height()) / 2, 1);
        EXPECT_EQ(preview.SBPreview->horizontalScrollBar()->maximum(), 0);
        preview.grab().save(ShotFolder() + QStringLiteral("/preview_one_page.png"));
    });
}

TEST(Preview, PageButtonsWrapAround)
{
    TThPrintManager pages;
    MakeWorkTimeInfoPages(WorkTimeLines(70), otNotCalculation, true, pages);
    ASSERT_EQ(pages.Count(), 3);
    ImageFolderGuard skin{SkinFolder()};
    TFormPreviewMetafileList preview;
    WithPreviewOpen(preview, pages, [&] {
        EXPECT_TRUE(preview.ImgBtnPrev->isEnabled());
        EXPECT_TRUE(preview.ImgBtnNext->isEnabled());
        Click(preview.ImgBtnPrev);
        EXPECT_EQ(preview.LblPages->text(), QStringLiteral("(3 / 3)"));
        Click(preview.ImgBtnNext);
        EXPECT_EQ(preview.LblPages->text(), QStringLiteral("(1 / 3)"));
        Click(preview.ImgBtnNext);
        Click(preview.ImgBtnNext);
        EXPECT_EQ(preview.LblPages->text(), QStringLiteral("(3 / 3)"));
        // The picture shown is the page's own: page 3 holds two rows.
        const QImage shown = preview.ImgPreview->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_LT(DifferingShare(shown, RenderPage(*pages.GetItem(2), shown.size()), 8), 0.001);
        EXPECT_GT(DifferingShare(shown, RenderPage(*pages.GetItem(0), shown.size()), 8), 0.01);
        preview.grab().save(ShotFolder() + QStringLiteral("/preview_three_pages.png"));
    });
    // Each opening starts at the first page.
    WithPreviewOpen(preview, pages, [&] { EXPECT_EQ(preview.LblPages->text(), QStringLiteral("(1 / 3)")); });
}

// The page label shows its whole text for any page count, clear of both page buttons, and the
// window keeps the next-page button in view; a later short list gets the window's own layout back.
TEST(Preview, PageLabelHoldsTheLargestCount)
{
    ImageFolderGuard skin{SkinFolder()};
    TFormPreviewMetafileList preview;
    const QRect layoutLabel = preview.LblPages->geometry();
    for (const int count : {1008, 59004, 3}) {
        SCOPED_TRACE(count);
        TThPrintManager pages;
        pages.Reserve(static_cast<size_t>(count));
        for (int i = 1; i <= count; ++i)
            pages.Add(std::make_unique<TThPrintPage>(ptUserInfo, UserLines(1), true, i, count));
        WithPreviewOpen(preview, pages, [&] {
            Click(preview.ImgBtnPrev); // the last page: the widest label
            const QString text = QStringLiteral("(%1 / %1)").arg(count);
            ASSERT_EQ(preview.LblPages->text(), text);
            const QLabel* label = preview.LblPages;
            EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->contentsRect().width());
            EXPECT_GT(label->x(), preview.ImgBtnPrev->geometry().right());
            EXPECT_LT(label->geometry().right(), preview.ImgBtnNext->x());
            EXPECT_LE(preview.ImgBtnNext->geometry().right(), preview.PanelMenu->width());
            preview.resize(300, 300);
            EXPECT_LE(preview.ImgBtnNext->geometry().right(), preview.PanelMenu->width()) << "never narrower";
            if (count < 1000) {
                EXPECT_EQ(label->geometry(), layoutLabel);
                EXPECT_EQ(preview.ImgBtnNext->x(), 360);
            }
            preview.grab().save(ShotFolder() + QStringLiteral("/preview_page_label_%1.png").arg(count));
        });
    }
}

TEST(Preview, ZoomScrollsAndSurvivesResizing)
{
    TThPrintManager pages;
    MakeUserInfoPages(UserLines(3), true, pages);
    ImageFolderGuard skin{SkinFolder()};
    TFormPreviewMetafileList preview;
    WithPreviewOpen(preview, pages, [&] {
        ASSERT_EQ(preview.CBPreviewRaito->count(), 11);
        EXPECT_EQ(preview.CBPreviewRaito->itemText(10), QStringLiteral("200%"));
        preview.CBPreviewRaito->setCurrentIndex(10);
        EXPECT_DOUBLE_EQ(preview.GetPreviewRatio(), 2.0);
        QSize client = preview.SBPreview->maximumViewportSize();
        EXPECT_EQ(ImageSize(preview).width(), 2 * client.width());
        EXPECT_EQ(preview.ImgPreview->pos(), QPoint(0, 0));
        EXPECT_GT(preview.SBPreview->horizontalScrollBar()->maximum(), 0);
        EXPECT_GT(preview.SBPreview->verticalScrollBar()->maximum(), 0);
        preview.grab().save(ShotFolder() + QStringLiteral("/preview_zoom_200.png"));

        // Scrolled away and resized: the page is laid out anew at the same zoom.
        preview.SBPreview->horizontalScrollBar()->setValue(100);
        preview.resize(900, 800);
        QCoreApplication::processEvents();
        client = preview.SBPreview->maximumViewportSize();
        EXPECT_EQ(preview.CBPreviewRaito->currentIndex(), 10);
        EXPECT_EQ(ImageSize(preview).width(), 2 * client.width());
        EXPECT_EQ(ImageSize(preview).height(), qRound(2 * client.width() / 1.414));

        // Never smaller than its first size.
        preview.resize(300, 300);
        EXPECT_GE(preview.width(), 484);
        EXPECT_GE(preview.height(), 561);
    });
    // The zoom stays for the next opening.
    WithPreviewOpen(preview, pages, [&] { EXPECT_EQ(preview.CBPreviewRaito->currentIndex(), 10); });
}

TEST(Preview, EveryZoomEntryShowsWholeClosedAndInTheList)
{
    TThPrintManager pages;
    MakeUserInfoPages(UserLines(3), true, pages);
    ImageFolderGuard skin{SkinFolder()};
    TFormPreviewMetafileList preview;
    WithPreviewOpen(preview, pages, [&] {
        QComboBox* combo = preview.CBPreviewRaito;
        const QFontMetrics metrics = combo->fontMetrics();
        EXPECT_EQ(combo->font().pixelSize(), 20) << "the dialog font";
        // The closed list draws its text inside the text field, one pixel in from either side.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.frame = combo->hasFrame();
        option.subControls = QStyle::SC_All;
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        EXPECT_LE(combo->geometry().right(), preview.ImgBtnPrev->x()) << "clear of the page buttons";
        for (int i = 0; i < combo->count(); ++i) {
            const QString text = combo->itemText(i);
            EXPECT_EQ(text, QStringLiteral("%1%").arg(100 + 10 * i));
            EXPECT_LE(metrics.horizontalAdvance(text) + 2, field.width()) << text.toStdString();
        }
        preview.grab().save(ShotFolder() + QStringLiteral("/preview_zoom_closed.png"));

        // The open list: as wide as its widest row asks of the style (text, margins and the
        // menu's check column), so no entry is cut or elided.
        combo->showPopup();
        QCoreApplication::processEvents();
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(list->isVisible());
        EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
        EXPECT_LE(list->sizeHintForColumn(0), list->viewport()->width());
        for (int i = 0; i < combo->count(); ++i) {
            const QRect row = list->visualRect(combo->model()->index(i, 0));
            EXPECT_LE(metrics.horizontalAdvance(combo->itemText(i)),
                      std::min(row.width(), list->viewport()->width()))
                << combo->itemText(i).toStdString();
        }
        // The list is a window of its own: laid over the preview where it opens for the picture.
        QPixmap shot = preview.grab();
        QPainter painter(&shot);
        painter.drawPixmap(preview.mapFromGlobal(list->window()->geometry().topLeft()),
                           list->window()->grab());
        painter.end();
        shot.save(ShotFolder() + QStringLiteral("/preview_zoom_open.png"));
        combo->hidePopup();
    });
}

// The pages of a long list take a second or more after the print dialog's preview button: the
// print dialog is painted again whole under the wait cursor before they are built, and the wait
// cursor stays until the preview is up and painted, then goes; it is gone after the preview closes.
TEST(Preview, ThePagesAreBuiltUnderTheWaitCursorUntilThePreviewIsUp)
{
    DialogGuard seam;
    ImageFolderGuard skin{SkinFolder()};
    TFormPrintMenu menu;
    TFormPreviewMetafileList preview(&menu);
    bool cursorGoneWithPreviewUp = false;
    bool painted = false;
    QTimer::singleShot(0, &menu, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&menu));
        PaintWatch paints([&] { return menu.ThPrintManager().Count() == 0 && !preview.isVisible(); });
        OnModal<TFormPreviewMetafileList>([&](TFormPreviewMetafileList* shown) {
            cursorGoneWithPreviewUp =
                QTest::qWaitFor([] { return QGuiApplication::overrideCursor() == nullptr; }, 5000);
            shown->close();
        });
        QTest::mouseClick(menu.ImgBtnPreview, Qt::LeftButton, {}, QPoint(10, 10));
        painted = paints.NotPaintedUnderWaitCursor(&menu, menu.rect()).isEmpty();
        EXPECT_EQ(menu.ThPrintManager().Count(), 3);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        menu.grab().save(ShotFolder() + QStringLiteral("/print_menu_after_preview.png"));
        menu.close();
    });
    menu.ShowModal(otNotCalculation, WorkTimeLines(70));
    EXPECT_TRUE(painted) << "the print dialog was not painted again under the wait cursor before the pages";
    EXPECT_TRUE(cursorGoneWithPreviewUp);
    EXPECT_TRUE(seam.Messages().isEmpty());
}
