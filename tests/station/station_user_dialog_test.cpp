// The user dialog as the program creates it: it learns from the station whether a reader was
// found and plays the station's own two sounds for a card read.
#include "admin/FormEditUserInfo.h"
#include "station_fixture.h"
#include "widgets/StationAccess.h"

#include <QLabel>
#include <QTimer>

using namespace StationTest;

namespace {

// Adds nothing to StationFixture; the tests below use its station, card, sound and message
// helpers.
class StationUserDialogTest : public StationFixture
{
};

TEST_F(StationUserDialogTest, CardReadPlaysTheStationSounds)
{
    StartStation();
    ASSERT_NE(FormEditUserInfo, nullptr);
    EXPECT_TRUE(StationAccess().InstalledFelicaPort()) << "the file reader was found at start-up";

    TThUserInfo user;
    PutCard(QStringLiteral("0123456789ABCDEF"));
    // ShowModal blocks until the dialog closes, so the read and the cancel are queued to run
    // inside its event loop; without the cancel the call would not return.
    QTimer::singleShot(0, FormEditUserInfo, [] {
        FormEditUserInfo->ImgBtnReadCardInfoClick();
        FormEditUserInfo->ImgBtnCancelClick();
    });
    // Counting the sounds first lets the checks count only the sounds of the reads: one more after
    // the first ShowModal, two more after the second.
    const int played = Sounds().size();
    FormEditUserInfo->ShowModal(user, Recorder(), StationAccess().InstalledFelicaPort());
    ASSERT_EQ(Sounds().size(), played + 1);
    EXPECT_EQ(Sounds().last(), FormMain->FMSSoundTrue);
    EXPECT_EQ(FormEditUserInfo->lblCardID->text(), QStringLiteral("0123456789ABCDEF"));

    LiftCard();
    QTimer::singleShot(0, FormEditUserInfo, [] {
        FormEditUserInfo->ImgBtnReadCardInfoClick();
        FormEditUserInfo->ImgBtnCancelClick();
    });
    // With the card lifted, true is passed as the reader flag so the read is still tried, and it
    // fails.
    FormEditUserInfo->ShowModal(user, Recorder(), true);
    ASSERT_EQ(Sounds().size(), played + 2);
    EXPECT_EQ(Sounds().last(), FormMain->FMSSoundFalse);
    EXPECT_EQ(Seam().MessageTexts().last(), QStringLiteral("読み取りに失敗しました"));

    // Destroying the station forms also clears the reader link that the dialog learned at
    // start-up.
    DestroyStationForms();
    EXPECT_FALSE(StationAccess().InstalledFelicaPort()) << "the link goes with the station";
}

} // namespace
