// The output-type question: its answer, the choice kept between openings, the OK button's
// pictures by target, and a missing picture.
#include "OutputTestSupport.h"
#include "output/FormSelectOutputType.h"
#include "widgets/ImageButton.h"

#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Members are built in declaration order, so the copied picture folder exists, and is set as the
// image folder, before the dialog is constructed.
class SelectOutputTypeTest : public ::testing::Test
{
protected:
    // Opens the dialog; act runs inside its modal loop and must close it.
    int Run(thOutputType& type, thOutputTarget target, const std::function<void()>& act)
    {
        // A zero-time single shot fires only once ShowModal's modal loop processes events, so act
        // runs while the dialog is open. FDialog as context drops the call if the dialog goes
        // first.
        QTimer::singleShot(0, &FDialog, [this, act] {
            // The OK button's base name is recorded before act, as ShowModal chose it for this
            // target.
            FOkBaseName = FDialog.ImgBtnOK->BaseName();
            act();
            // If act left the dialog open, Cancel closes it, so ShowModal returns and the test
            // cannot hang.
            if (FDialog.isVisible())
                FDialog.BtnCancel->click();
        });
        return FDialog.ShowModal(type, target);
    }

    TTestImageFolder FImages;
    TFormSelectOutputType FDialog;
    QString FOkBaseName;
};

TEST_F(SelectOutputTypeTest, TheChoiceIsWrittenAndKeptForTheNextOpeningEvenAfterCancel)
{
    thOutputType type = otNotCalculation;
    // OK ends the dialog with 1, and the choice is written into type.
    EXPECT_EQ(Run(type, otCSVFile, [&] { QTest::mouseClick(FDialog.ImgBtnOK, Qt::LeftButton); }), 1);
    // type went in as otNotCalculation but comes back otCalculation, so the value passed in does
    // not choose the first preselection.
    EXPECT_EQ(type, otCalculation); // grouped is preselected at first
    EXPECT_EQ(FOkBaseName, QStringLiteral("btn_save"));

    // Cancel ends with 2, yet type still receives the radio choice.
    EXPECT_EQ(Run(type, otPrinter,
                  [&] {
                      FDialog.RBNotCalculation->click();
                      QTest::mouseClick(FDialog.ImgBtnCancel, Qt::LeftButton);
                  }),
              2);
    EXPECT_EQ(type, otNotCalculation);
    EXPECT_EQ(FOkBaseName, QStringLiteral("btn_select_type_printer"));

    bool preselected = false;
    EXPECT_EQ(Run(type, otCSVFile,
                  [&] {
                      // The previous opening's choice is preselected, even though it was closed
                      // with Cancel.
                      preselected = FDialog.RBNotCalculation->isChecked();
                      QTest::mouseClick(FDialog.ImgBtnOK, Qt::LeftButton);
                  }),
              1);
    EXPECT_TRUE(preselected);
    EXPECT_EQ(type, otNotCalculation);
    EXPECT_EQ(FOkBaseName, QStringLiteral("btn_save"));
}

TEST_F(SelectOutputTypeTest, TheOkButtonRestsOnTheTargetsPicture)
{
    thOutputType type = otCalculation;
    QImage shown;
    Run(type, otPrinter, [&] {
        shown = FDialog.ImgBtnOK->pixmap().toImage();
        RenderWidgetPng(&FDialog, QStringLiteral("FormSelectOutputType"));
    });
    QImage expected(FImages.Path() + QStringLiteral("btn_select_type_printer_off.png"));
    // Both images are converted to one format, so only their pixels are compared.
    EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
}

TEST_F(SelectOutputTypeTest, AMissingOkPictureStopsBeforeTheDialogOpens)
{
    // Only this test's copy of the pictures loses the file.
    QFile::remove(FImages.Path() + QStringLiteral("btn_select_type_printer_off.png"));
    thOutputType type = otCalculation;
    bool opened = false;
    // The guard closes the dialog if it did open, so a failing ShowModal cannot block. It records
    // whether the dialog was shown.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &FDialog, [&] {
        opened = FDialog.isVisible();
        FDialog.BtnCancel->click();
    });
    guard.start(0);
    EXPECT_THROW(FDialog.ShowModal(type, otPrinter), std::runtime_error);
    // The guard's timeout is delivered here, since ShowModal threw before any modal loop ran.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
}

} // namespace
