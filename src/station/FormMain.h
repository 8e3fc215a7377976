#pragma once

#include "records/DateTime.h"
#include "records/Enums.h"
#include "records/TallyportError.h"
#include "records/ThTimeRecorder.h"
#include "records/ThUserInfo.h"
#include "station/ClockGlyphs.h"
#include "station/StationPaths.h"
#include "station/StationTimer.h"
#include "station/StationWork.h"

#include <QByteArray>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QFrame;
class QImage;
class QLabel;
class QPixmap;
class QTextEdit;
class TImageButton;
class TThSendMailThread;

// The station: clock, entry/exit mode, card polling and stamping, the administrator button,
// the manual/FAQ buttons, closing. It owns the one recorder of the run.
class TFormMain : public QWidget
{
    Q_OBJECT

public:
    explicit TFormMain(QWidget* parent = nullptr);
    ~TFormMain() override;

    // ---- state read by the other windows ----
    bool FInstalledFelicaPort = true;
    bool FIsBackColor = false;
    QByteArray FMSSoundTrue;
    QByteArray FMSSoundFalse;

    TThTimeRecorder* ThTimeRecorder() const { return FThTimeRecorder.get(); }
    thStampMode StampMode() const { return FStampMode; }
    int MsgDisplaySec() const { return FMsgDisplaySec; }
    int ReaderDisabledSec() const { return FReaderDisabledSec; }
    // The message area's text as given and its font colour as 0x00BBGGRR.
    QString MessageText() const { return FMessageText; }
    int MessageColor() const { return FMessageColor; }
    QString DateText() const { return FDateText; }
    QString TimeText() const { return FTimeText; }

    // The start-up asked the program to end (a data file it may not clear or write).
    bool TerminateRequested() const { return FTerminateRequested; }
    // The program ends because of an error with the data file (at the start or on the
    // administrator window's reload): the program's exit code says so.
    bool EndedByError() const { return FEndedByError; }
    // The program has said that it ends because of its data file, so the exit work must not
    // run and nothing in memory is saved: at the start or on the administrator window's reload
    // a file it cannot read, a damaged file that could not be kept aside, No to the question
    // whether to clear damaged data, or a restore after which the data file cannot be read
    // again. From then on no card is stamped, no notice sent and no window opened, and a
    // close asks nothing.
    bool SkipExitWork() const { return FSkipExitWork; }
    // No automatic backup is written for the rest of the run (the data were cleared).
    bool AutoBackupSkipped() const { return FSkipAutoBackup; }
    bool SendMailThreadRunning() const { return !FThSendMailThread.isNull(); }

    TStationTimer& TimerUpdateDateTime() { return *FTimerUpdateDateTime; }
    TStationTimer& TimerCardReader() { return *FTimerCardReader; }
    TStationTimer& TimerForSendMail() { return *FTimerForSendMail; }

    // ---- paths (every folder ends with "/"; see TStationPaths) ----
    QString GetPathDataPath() const { return TStationPaths::DataPath(); }
    QString GetPathImgPath() const { return TStationPaths::ImgPath(); }
    QString GetPathSoundPath() const { return TStationPaths::SoundPath(); }
    QString GetMailTemplateFilePath() const { return TStationPaths::MailTemplateFile(); }
    QString GetSaveDirPath() const { return FPaths.SaveDir(); }
    QString GetSaveFilePath() const { return FPaths.SaveFile(); }
    QString GetAutoBackupDir() const { return FPaths.AutoBackupDir(); }
    QString GetLogoImgFilePath() const { return FPaths.LogoImgFile(); }
    QString GetMyDocumentPath() const { return FPaths.MyDocumentDir(); }

    // ---- operations ----
    void ShowMessageArea(const QString& msg, int fontColor, int seconds);
    // A card touch of userInfo in the current mode (StampWorkTime), shown in the message area;
    // a failed save raises after the message is shown.
    bool RegistWorkTime(const TThUserInfo& userInfo, TDateTime dateTime);
    void UpdateLayout();
    // UpdateLayout for the window's events: a failure (a picture that does not load) is shown in
    // the error box instead of unwinding through the event loop.
    void UpdateLayoutReportingErrors();
    // The clock glyph routines (ClockGlyphs.h) on the station's image folder.
    void CreateTextImage(const QString& text, QPixmap& png, int size) const
    {
        ::CreateTextImage(GetPathImgPath(), text, png, size);
    }
    void LoadCharImage(QImage& glyph, QChar ch, int size) const
    {
        ::LoadCharImage(GetPathImgPath(), glyph, ch, size);
    }
    void InitSaveDir() { FPaths = TStationPaths::Init(); }
    // The key handler of the station, also fed by the backdrop.
    void FormKeyDown(int key);

    // Plays one of the station's sounds (also for the user dialog's card reads).
    void PlaySound(const QByteArray& wav) const;
    // Replaces the sound output (tests); an empty function restores PlaySoundStream.
    static void SetPlaySoundHandler(std::function<void(const QByteArray&)> handler);

    // Controls, reachable for the windows that share the station's look and for tests.
    QLabel* ImgBG = nullptr;
    QLabel* ImgLogo = nullptr;
    QLabel* ImgDate = nullptr;
    QLabel* ImgTime = nullptr;
    TImageButton* ImgBtnClose = nullptr;
    TImageButton* ImgBtnConfig = nullptr;
    TImageButton* ImgBtnManual = nullptr;
    TImageButton* ImgBtnQA = nullptr;
    TImageButton* ImgBtnWorkStart = nullptr;
    TImageButton* ImgBtnWorkFinish = nullptr;
    QFrame* PanelMsgArea = nullptr;
    QTextEdit* MemoMessage = nullptr;

public Q_SLOTS:
    void TimerUpdateDateTimeTimer();
    void TimerCardReaderTimer();
    void TimerForSendMailTimer();
    void ImgBtnWorkModeClick(int tag);
    void ImgBtnConfigClick();
    void ImgBtnManualClick();
    void ImgBtnQAClick();
    void ImgBtnCloseClick();
    // The system asks the program to end (a termination signal): the same end as the close
    // button after Yes, without the question. Every event loop, a modal window's too, is
    // left; the exit work (send or mark the queued notices, save) runs as the station goes.
    // From here on an error (a save that fails) is traced, never shown in a box.
    void EndOnSystemRequest();

    // The first show lays the window out and centres it on its screen before it is created.
    void setVisible(bool visible) override;

Q_SIGNALS:
    // The program ends: the station closed after the confirmation, or the administrator
    // window said that it ends (a data file it cannot read, a damaged one that could not be
    // kept aside, No to clearing damaged data, a restore whose data file cannot be read
    // again). The receiver leaves the event loop without closing the windows (see
    // EndEventLoopOnProgramEnding).
    void ProgramEnding();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void CreateControls();
    void LoadSounds();
    void SendMailThreadTerminate(const QString& msgError);
    void SaveDataFile() { SaveStationData(*FThTimeRecorder, GetSaveFilePath()); }
    void ReportError(const QString& text);
    // A failed daily backup: in a box the first time in a run only (each failure is traced).
    void ReportBackupError(const QString& text);
    // Ends the program without the exit work after a data-file error, showing text unless it
    // is empty (the box was shown already).
    void EndOnDataError(const QString& text);
    // Centred on its screen at width, its height kept: as the station first shows, and again
    // when the logo's layout changes its width.
    void PlaceCentredOnScreen(int width);

    std::unique_ptr<TThTimeRecorder> FThTimeRecorder;
    thStampMode FStampMode = smWorkStart;
    TStationPaths FPaths;
    int FMsgDisplaySec = 0;
    int FReaderDisabledSec = 0;
    QString FMessageText;
    int FMessageColor = 0xFFFFFF;
    QString FDateText;
    QString FTimeText;
    QPointer<TThSendMailThread> FThSendMailThread;
    bool FTerminateRequested = false;
    bool FSkipExitWork = false;
    bool FEndedByError = false;
    bool FExitWorkDone = false;
    // The system asked the program to end: nobody may be there to close a box any more.
    bool FEndRequestedBySystem = false;
    // The data were cleared after an unreadable data file: no automatic backup is written from
    // them for the rest of the run, so the good backups of the days before stay.
    bool FSkipAutoBackup = false;
    // A failed daily backup has been shown in a box in this run.
    bool FBackupErrorShown = false;
    bool FInUpdateLayout = false;
    bool FShownOnce = false;

    std::unique_ptr<TStationTimer> FTimerUpdateDateTime;
    std::unique_ptr<TStationTimer> FTimerCardReader;
    std::unique_ptr<TStationTimer> FTimerForSendMail;

    // Dragging by the background where the window system cannot move the window itself.
    bool FDragging = false;
    QPoint FDragOffset;
};

extern TFormMain* FormMain;
