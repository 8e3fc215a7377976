// The station window's two layouts: without and with the logo, and the backdrop behind them.
#include "records/Enums.h"
#include "records/ThConfigInfo.h"
#include "station/FormBackGround.h"
#include "station/FormMain.h"
#include "widgets/ImageButton.h"
#include "widgets/PictureLoader.h"

#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPixmap>

void TFormMain::UpdateLayout()
{
    // Showing the backdrop re-stacks the station window, which shows it again; that nested pass
    // has nothing left to do.
    if (FInUpdateLayout)
        return;
    struct Guard
    {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(FInUpdateLayout);

    const QString img = GetPathImgPath();
    if (FStampMode == smWorkStart) {
        LoadPictureIfExists(ImgBtnWorkStart, img + QStringLiteral("btn_work_start_on.png"));
        LoadPictureIfExists(ImgBtnWorkFinish, img + QStringLiteral("btn_work_finish_off.png"));
    } else if (FStampMode == smWorkFinish) {
        LoadPictureIfExists(ImgBtnWorkStart, img + QStringLiteral("btn_work_start_off.png"));
        LoadPictureIfExists(ImgBtnWorkFinish, img + QStringLiteral("btn_work_finish_on.png"));
    }
    ImgBtnWorkStart->update();
    ImgBtnWorkFinish->update();

    const TThConfigInfo* config = FThTimeRecorder ? FThTimeRecorder->ThConfigInfo() : nullptr;
    const bool logoLayout = config && config->UseLogoFlg() && QFileInfo::exists(GetLogoImgFilePath());

    struct Lefts
    {
        int width, close, workStart, workFinish, panel, date, time, config, manual, qa;
    };
    static constexpr Lefts kLogo{878, 826, 202, 438, 202, 318, 292, 674, 776, 776};
    static constexpr Lefts kPlain{677, 625, 1, 237, 1, 118, 84, 473, 575, 575};
    const Lefts& l = logoLayout ? kLogo : kPlain;

    if (width() != l.width) {
        // Centred again in its new width once shown. Where the window system last reported the
        // window is no guide (a window manager that frames it can report it at the screen's top
        // left), and a resize alone would take it there.
        if (FShownOnce && screen())
            PlaceCentredOnScreen(l.width);
        else
            resize(l.width, height());
    }
    if (LoadPictureIfExists(
            ImgBG, img + (logoLayout ? QStringLiteral("bgLogo.png") : QStringLiteral("bgNomal.png"))))
        ImgBG->resize(ImgBG->pixmap().size());
    if (logoLayout) {
        QPixmap logo;
        if (LoadPictureIfExists(logo, GetLogoImgFilePath()))
            ImgLogo->setPixmap(logo.scaled(ImgLogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    ImgBtnClose->move(l.close, ImgBtnClose->y());
    ImgBtnWorkStart->move(l.workStart, ImgBtnWorkStart->y());
    ImgBtnWorkFinish->move(l.workFinish, ImgBtnWorkFinish->y());
    PanelMsgArea->move(l.panel, PanelMsgArea->y());
    ImgDate->move(l.date, ImgDate->y());
    ImgTime->move(l.time, ImgTime->y());
    ImgBtnConfig->move(l.config, ImgBtnConfig->y());
    ImgBtnManual->move(l.manual, ImgBtnManual->y());
    ImgBtnQA->move(l.qa, ImgBtnQA->y());
    ImgLogo->setVisible(logoLayout);

    // The backdrop shows, in the current colour, exactly while the colour setting is on; while
    // it shows the station stays on top of it.
    if (FormBackGround && config) {
        FormBackGround->SetColor(config->AppBGColor());
        if (config->UseAppBGColorFlg()) {
            if (FormBackGround->isVisible())
                FormBackGround->FormShow();
            else
                FormBackGround->show();
        } else if (FormBackGround->isVisible()) {
            FormBackGround->close();
        }
    }
}
