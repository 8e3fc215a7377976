// The station window: its controls and events. The work they start (stamping, backup, save,
// closing work, clock texts) lies in StationWork, ClockGlyphs and StationPaths.
#include "station/FormMain.h"

#include "admin/FormConfig.h"
#include "mail/ThMailClients.h"
#include "mail/ThSendMailThread.h"
#include "platform/AppPaths.h"
#include "platform/CardReader.h"
#include "platform/DamagedFileAside.h"
#include "platform/SoundPlayer.h"
#include "records/CryptUtils.h"
#include "records/InstallSettings.h"
#include "records/Stream.h"
#include "records/TallyportError.h"
#include "records/ThLockHolder.h"
#include "records/ThUserInfoManager.h"
#include "records/Trace.h"
#include "records/UnitCommonProcess.h"
#include "station/FormBackGround.h"
#include "station/FormPasswordAuth.h"
#include "widgets/FormConventions.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"
#include "widgets/PictureLoader.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QWindow>

TFormMain* FormMain = nullptr;

namespace {

const QString kVersionText = ApplicationVersionText();

std::function<void(const QByteArray&)> g_playSoundHandler;

} // namespace

// ---------------------------------------------------------------------------------------------

TFormMain::TFormMain(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    FormMain = this;
    // Every image button of every window loads its pictures from the station's image folder,
    // and the dialogs stay on top exactly while the station stands on its backdrop (they centre
    // over the station through StationAccess, see StationForms).
    TImageButton::SetImageFolderProvider(
        []() -> QString { return StationProgramDir() + QStringLiteral("img/"); });
    SetTopMostSource([] { return FormMain && FormMain->FIsBackColor; });
    CreateControls();
    FormCreate();
}

TFormMain::~TFormMain()
{
    FormDestroy();
    if (FormMain == this)
        FormMain = nullptr;
}

void TFormMain::CreateControls()
{
    setObjectName(QStringLiteral("FormMain"));
    resize(676, 604);
    setMinimumWidth(322);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorFromBgr(0x7E4334));
    setPalette(pal);
    QFont baseFont;
    baseFont.setFamilies(
        {QStringLiteral("M+ 2p medium"), QStringLiteral("M PLUS 2 Medium"), QStringLiteral("M PLUS 2")});
    baseFont.setBold(true);
    baseFont.setPixelSize(28);
    setFont(baseFont);
    // Keys reach the window itself: none of its controls takes the focus.
    setFocusPolicy(Qt::StrongFocus);

    auto makeImage = [this](const char* name, const QRect& bounds) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setGeometry(bounds);
        label->setFocusPolicy(Qt::NoFocus);
        label->installEventFilter(this);
        return label;
    };
    ImgBG = makeImage("ImgBG", QRect(0, 0, 676, 604));
    ImgLogo = makeImage("ImgLogo", QRect(1, 202, 201, 200));
    ImgLogo->setAlignment(Qt::AlignCenter);
    ImgDate = makeImage("ImgDate", QRect(118, 50, 301, 28));
    ImgDate->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ImgTime = makeImage("ImgTime", QRect(85, 132, 301, 89));
    ImgTime->setAlignment(Qt::AlignCenter);

    auto makeButton = [this](const char* name, const char* baseName, const QRect& bounds) {
        auto* button = new TImageButton(QString::fromLatin1(baseName), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(bounds);
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    ImgBtnClose = makeButton("ImgBtnClose", "btn_close", QRect(624, 15, 34, 34));
    ImgBtnConfig = makeButton("ImgBtnConfig", "btn_config", QRect(473, 202, 203, 201));
    ImgBtnManual = makeButton("ImgBtnManual", "btn_manual", QRect(575, 403, 101, 101));
    ImgBtnQA = makeButton("ImgBtnQA", "btn_qa", QRect(575, 504, 101, 100));
    ImgBtnWorkStart = makeButton("ImgBtnWorkStart", "btn_work_start", QRect(1, 335, 236, 268));
    ImgBtnWorkFinish = makeButton("ImgBtnWorkFinish", "btn_work_finish", QRect(237, 335, 236, 268));
    ImgBtnWorkStart->SetTag(1);
    ImgBtnWorkFinish->SetTag(2);
    // The mode buttons show "_on" at rest while their mode is the selected one and have no
    // pressed picture; the others go back to "_off" after a click.
    ImgBtnWorkStart->SetModeButton([this] { return FStampMode == smWorkStart; });
    ImgBtnWorkFinish->SetModeButton([this] { return FStampMode == smWorkFinish; });
    // The resting looks until the first layout pass and the first hover.
    if (LoadPictureIfExists(ImgBG, GetPathImgPath() + QStringLiteral("bgNomal.png")))
        ImgBG->resize(ImgBG->pixmap().size());
    for (TImageButton* b :
         {ImgBtnClose, ImgBtnConfig, ImgBtnManual, ImgBtnQA, ImgBtnWorkStart, ImgBtnWorkFinish})
        b->ShowRestingPicture();

    connect(ImgBtnWorkStart, &TImageButton::clicked, this, [this] { ImgBtnWorkModeClick(1); });
    connect(ImgBtnWorkFinish, &TImageButton::clicked, this, [this] { ImgBtnWorkModeClick(2); });
    connect(ImgBtnConfig, &TImageButton::clicked, this, &TFormMain::ImgBtnConfigClick);
    connect(ImgBtnManual, &TImageButton::clicked, this, &TFormMain::ImgBtnManualClick);
    connect(ImgBtnQA, &TImageButton::clicked, this, &TFormMain::ImgBtnQAClick);
    connect(ImgBtnClose, &TImageButton::clicked, this, &TFormMain::ImgBtnCloseClick);

    PanelMsgArea = new QFrame(this);
    PanelMsgArea->setObjectName(QStringLiteral("PanelMsgArea"));
    PanelMsgArea->setGeometry(1, 259, 469, 74);
    PanelMsgArea->setFrameShape(QFrame::NoFrame);
    PanelMsgArea->setAutoFillBackground(true);
    QPalette panelPal = PanelMsgArea->palette();
    panelPal.setColor(QPalette::Window, ColorFromBgr(0x4B1817));
    PanelMsgArea->setPalette(panelPal);
    PanelMsgArea->setFocusPolicy(Qt::NoFocus);

    MemoMessage = new QTextEdit(PanelMsgArea);
    MemoMessage->setObjectName(QStringLiteral("MemoMessage"));
    MemoMessage->setGeometry(0, 0, 469, 74);
    MemoMessage->setReadOnly(true);
    MemoMessage->setFrameShape(QFrame::NoFrame);
    MemoMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MemoMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The memo never takes the focus, so it never shows a caret and never swallows keys.
    MemoMessage->setFocusPolicy(Qt::NoFocus);
    MemoMessage->setTextInteractionFlags(Qt::NoTextInteraction);
    MemoMessage->viewport()->setCursor(Qt::ArrowCursor);
    QFont memoFont;
    memoFont.setFamilies(
        {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    memoFont.setBold(true);
    memoFont.setPixelSize(17);
    MemoMessage->setFont(memoFont);
    QPalette memoPal = MemoMessage->palette();
    memoPal.setColor(QPalette::Base, ColorFromBgr(0x702F1E));
    memoPal.setColor(QPalette::Text, ColorFromBgr(StationColor::White));
    MemoMessage->setPalette(memoPal);

    FTimerUpdateDateTime =
        std::make_unique<TStationTimer>(this, 1000, [this] { TimerUpdateDateTimeTimer(); });
    FTimerCardReader = std::make_unique<TStationTimer>(this, 1000, [this] { TimerCardReaderTimer(); });
    FTimerForSendMail = std::make_unique<TStationTimer>(this, 60000, [this] { TimerForSendMailTimer(); });
}

void TFormMain::FormCreate()
{
    setWindowTitle(ApplicationTitle() + QStringLiteral(" ver.") + kVersionText);

    FInstalledFelicaPort = ProbeCardReader();
    if (!FInstalledFelicaPort)
        ShowMessage(
            QStringLiteral(
                "NFCポートソフトウェアがインストールされていないため、カードリーダーを使用できません"),
            this);

    QString subject;
    QString body;
    LoadMailTemplate(GetMailTemplateFilePath(), subject, body);
    FThTimeRecorder = std::make_unique<TThTimeRecorder>(subject, body);
    TThMailClientsImpl::Install(*FThTimeRecorder);

    InitSaveDir();
    bool opened = false;
    try {
        opened = OpenStationData(*FThTimeRecorder, FPaths);
    } catch (const ECipherKeyMismatch& e) {
        // The file is whole, only its key differs from install.ini's: no question to clear the
        // data, no copy kept aside, no write; the program ends so that install.ini can be put
        // right and the data read as they are.
        EndOnDataError(ProgramEndsMessage(e.TextWithBackupFolder(FPaths.AutoBackupDir())));
        return;
    } catch (const EFileUnreadable&) {
        // The system does not let this account read the file (its access, a failing disk): what
        // it holds may be whole, so nothing is asked, cleared or written.
        EndOnDataError(ProgramEndsMessage(ExceptionText()));
        return;
    }
    if (!opened) {
        const QString question = DataLoadFailedQuestion();
        if (!AskYesNo(question, this)) {
            // The program ends as it found things: no mail server, no write of the data file.
            EndOnDataError(QString());
            return;
        }
        // The unreadable file is kept before cleared data are saved over it; a file that cannot
        // be kept is not cleared either.
        try {
            KeepDamagedFileAside(GetSaveFilePath());
        } catch (const std::exception&) {
            EndOnDataError(ProgramEndsMessage(ExceptionText()));
            return;
        }
        FSkipAutoBackup = true;
        TThLockHolder lock(FThTimeRecorder->DataLock());
        FThTimeRecorder->Clear();
    }

    FStampMode = smWorkStart;
    FTimerUpdateDateTime->SetEnabled(true);
    ShowMessageArea(QString(), StationColor::White, 0);

    LoadSounds();

    FTimerCardReader->SetEnabled(true);
    FTimerForSendMail->SetEnabled(true);
    FIsBackColor = FThTimeRecorder->ThConfigInfo()->UseAppBGColorFlg();
}

void TFormMain::EndOnDataError(const QString& text)
{
    if (!text.isEmpty())
        ShowErrorMessage(text, this);
    FTerminateRequested = true;
    FSkipExitWork = true;
    FEndedByError = true;
    // The data in memory are not those of the file from here on: no card is stamped, no notice
    // sent and no administrator window opened on them while the program goes.
    FTimerCardReader->SetEnabled(false);
    FTimerForSendMail->SetEnabled(false);
}

void TFormMain::LoadSounds()
{
    FMSSoundTrue.clear();
    FMSSoundFalse.clear();
    for (auto [name, target] :
         {std::pair{"true.wav", &FMSSoundTrue}, std::pair{"false.wav", &FMSSoundFalse}}) {
        QFile file(GetPathSoundPath() + QString::fromLatin1(name));
        if (!file.open(QIODevice::ReadOnly)) {
            ShowMessage(QStringLiteral("サウンドファイルの読み込みに失敗しました"), this);
            return;
        }
        *target = file.readAll();
    }
}

void TFormMain::SetPlaySoundHandler(std::function<void(const QByteArray&)> handler)
{
    g_playSoundHandler = std::move(handler);
}

void TFormMain::PlaySound(const QByteArray& wav) const
{
    if (g_playSoundHandler)
        g_playSoundHandler(wav);
    else
        PlaySoundStream(wav);
}

void TFormMain::ReportError(const QString& text)
{
    // At shutdown, at logout or from a service manager a box would wait for a click that never
    // comes, after the main loop has ended: the failure is traced and the end goes on (a failed
    // save leaves the data file of the last good save in place).
    if (FEndRequestedBySystem) {
        qCWarning(lcTallyport).noquote() << QStringLiteral("error while ending: ") + text;
        return;
    }
    qCDebug(lcTallyport).noquote() << QStringLiteral("error: ") + text;
    ShowErrorMessage(text, this);
}

void TFormMain::UpdateLayoutReportingErrors()
{
    try {
        UpdateLayout();
    } catch (const std::exception&) {
        ReportError(ExceptionText());
    }
}

// ---- message area -------------------------------------------------------------------------------

void TFormMain::ShowMessageArea(const QString& msg, int fontColor, int seconds)
{
    FMsgDisplaySec = seconds;
    FMessageColor = fontColor;
    FMessageText = msg;
    QPalette pal = MemoMessage->palette();
    pal.setColor(QPalette::Text, ColorFromBgr(fontColor));
    MemoMessage->setPalette(pal);
    QString shown = msg;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    MemoMessage->setPlainText(shown);
    QTextCursor cursor(MemoMessage->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(centred);
}

// ---- timers ------------------------------------------------------------------------------------

void TFormMain::TimerUpdateDateTimeTimer()
{
    // While a card is handled or a dialog is open the clock and the countdowns stand still.
    if (!FTimerCardReader->Enabled())
        return;
    try {
        const QDateTime now = DateTime::CurrentDateTime();
        const QString dateText = ClockDateText(now);
        FTimeText = ClockTimeText(now, FTimeText);

        // The date strip is about sixteen glyph files read and drawn; it changes once a day, so
        // it is redrawn only then, not on every tick. A strip that failed is tried again.
        if (dateText != FDateText) {
            QPixmap datePng = ImgDate->pixmap();
            CreateTextImage(dateText, datePng, 0);
            ImgDate->setPixmap(datePng);
            FDateText = dateText;
        }
        QPixmap timePng = ImgTime->pixmap();
        CreateTextImage(FTimeText, timePng, 1);
        ImgTime->setPixmap(timePng);
    } catch (const std::exception&) {
        ReportError(ExceptionText());
        return;
    }

    if (FMsgDisplaySec > 0)
        --FMsgDisplaySec;
    else
        ShowMessageArea(QString(), StationColor::White, 0);
    if (FReaderDisabledSec > 0)
        --FReaderDisabledSec;
}

void TFormMain::TimerCardReaderTimer()
{
    if (FReaderDisabledSec != 0 || !FInstalledFelicaPort || FSkipExitWork)
        return;
    FTimerCardReader->SetEnabled(false);
    try {
        QString cardID;
        if (ReadFelicaCardID(cardID) && !cardID.isEmpty()) {
            std::unique_ptr<TThUserInfo> user;
            {
                TThLockHolder lock(FThTimeRecorder->DataLock());
                user = FThTimeRecorder->ThUserInfoManager()->GetUserInfoObjectFromCardID(cardID);
            }
            if (!user) {
                ShowMessageArea(QStringLiteral("未登録のカードです"), StationColor::Red, 5);
                PlaySound(FMSSoundFalse);
            } else if (RegistWorkTime(*user, DateTime::Now())) {
                PlaySound(FMSSoundTrue);
            } else {
                PlaySound(FMSSoundFalse);
            }
        }
    } catch (const std::exception&) {
        // Reported while the reader still rests, so a failing save cannot pile up boxes.
        ReportError(ExceptionText());
    }
    FTimerCardReader->SetEnabled(true);
}

void TFormMain::TimerForSendMailTimer()
{
    if (!FTimerCardReader->Enabled() || FThSendMailThread || FSkipExitWork)
        return;
    auto* thread = new TThSendMailThread(*FThTimeRecorder);
    FThSendMailThread = thread;
    // The thread frees itself when it is done; its error text comes with the completion.
    connect(thread, &TThSendMailThread::Completed, this, &TFormMain::SendMailThreadTerminate,
            Qt::QueuedConnection);
    thread->start();
}

void TFormMain::SendMailThreadTerminate(const QString& msgError)
{
    qCDebug(lcTallyport).noquote() << QStringLiteral("[スレッド完了]") + msgError;
    FThSendMailThread = nullptr;
}

// ---- stamping ----------------------------------------------------------------------------------

bool TFormMain::RegistWorkTime(const TThUserInfo& userInfo, TDateTime dateTime)
{
    const TStampResult stamp =
        StampWorkTime(*FThTimeRecorder, userInfo, dateTime, FStampMode, FPaths, !FSkipAutoBackup);
    if (stamp.ok)
        FReaderDisabledSec = 3;
    ShowMessageArea(stamp.text, stamp.color, 5);
    if (stamp.saveFailure)
        std::rethrow_exception(stamp.saveFailure);
    // A failed backup is reported once the stamp itself is safely in the data file.
    if (!stamp.backupError.isEmpty())
        ReportBackupError(stamp.backupError);
    return stamp.ok;
}

void TFormMain::ReportBackupError(const QString& text)
{
    // A backup folder this account cannot write fails the same way at every touch: a box each
    // time would hold the station until someone clicks it. The box comes once per run; every
    // failure is traced where the backup was tried.
    if (FBackupErrorShown)
        return;
    FBackupErrorShown = true;
    ReportError(text);
}

// ---- modes, keys, buttons ---------------------------------------------------------------------

void TFormMain::ImgBtnWorkModeClick(int tag)
{
    if (tag == 1)
        FStampMode = smWorkStart;
    else if (tag == 2)
        FStampMode = smWorkFinish;
    UpdateLayoutReportingErrors();
}

void TFormMain::FormKeyDown(int key)
{
    thStampMode mode = FStampMode;
    if (key == Qt::Key_1)
        mode = smWorkStart;
    else if (key == Qt::Key_2)
        mode = smWorkFinish;
    if (mode != FStampMode) {
        FStampMode = mode;
        UpdateLayoutReportingErrors();
    }
}

void TFormMain::keyPressEvent(QKeyEvent* event)
{
    // The digit keys of the main block and of the numeric keypad give the same key code.
    FormKeyDown(event->key());
    QWidget::keyPressEvent(event);
}

void TFormMain::ImgBtnConfigClick()
{
    // Once the program has said that it ends, the data in memory may be empty or partly read:
    // the window would show them and its close would save them over the file.
    if (FSkipExitWork)
        return;
    FTimerCardReader->SetEnabled(false);
    try {
        bool granted = true;
        if (FThTimeRecorder->ThConfigInfo()->UseAdminPasswordFlg())
            granted = FormPasswordAuth->ShowModal(*FThTimeRecorder) == 1;
        if (granted) {
            if (!FSkipAutoBackup) {
                const QString backupError = TryAutoBackup(*FThTimeRecorder, GetAutoBackupDir());
                if (!backupError.isEmpty())
                    ReportBackupError(backupError);
            }
            FormConfig->ShowModal(*FThTimeRecorder);
            if (FormConfig->DataCleared())
                FSkipAutoBackup = true;
            if (FormConfig->ProgramEnding()) {
                // The window said why; the data in memory are not those of the file. The
                // station stays idle (no stamp, no notice) until the event loop ends.
                EndOnDataError(QString());
                Q_EMIT ProgramEnding();
                return;
            }
            SaveDataFile();
            FIsBackColor = FThTimeRecorder->ThConfigInfo()->UseAppBGColorFlg();
        }
    } catch (const std::exception&) {
        ReportError(ExceptionText());
    }
    FTimerCardReader->SetEnabled(true);
    UpdateLayoutReportingErrors();
}

void TFormMain::ImgBtnManualClick()
{
    OpenUrl(InstallSettings::Current().ManualUrl());
}

void TFormMain::ImgBtnQAClick()
{
    OpenUrl(InstallSettings::Current().FaqUrl());
}

void TFormMain::ImgBtnCloseClick()
{
    close();
}

void TFormMain::EndOnSystemRequest()
{
    FEndRequestedBySystem = true;
    qCDebug(lcTallyport).noquote() << QStringLiteral("end requested by the system");
    // No card is stamped from here on; the timers stop for good when the station goes.
    FTimerCardReader->SetEnabled(false);
    FTimerForSendMail->SetEnabled(false);
    // An open administrator window ends without its close checks, and the save after it and
    // the exit work write its settings: what the checks would refuse is switched off first.
    // A program already ending saves nothing, so its settings stay as they are.
    if (FormConfig && !FSkipExitWork)
        FormConfig->EnforceCloseChecks();
    // exit() rather than quit(): quit() would first close the windows, and closing the station
    // asks its question. A program that already said it ends (its event loop not left yet)
    // ends here too, still without the exit work.
    QCoreApplication::exit(0);
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    // The program has said that it ends: nothing is asked and nothing is kept running.
    if (FSkipExitWork) {
        event->accept();
        return;
    }
    FTimerCardReader->SetEnabled(false);
    const bool yes = AskYesNo(QStringLiteral("終了しますか？"), this);
    FTimerCardReader->SetEnabled(true);
    if (!yes) {
        event->ignore();
        return;
    }
    event->accept();
    Q_EMIT ProgramEnding();
}

// ---- window events -----------------------------------------------------------------------------

void TFormMain::setVisible(bool visible)
{
    if (visible && !FShownOnce) {
        // Laid out and centred on the screen the first time before the window system has the
        // window: it is created where it stands. Moved once it is handed over, the window
        // manager would be framing it while the move is answered, and the frame the toolkit
        // reads back then (the manager's new frame, not yet sized) stays its record of the
        // station's place.
        UpdateLayoutReportingErrors();
        FShownOnce = true;
        PlaceCentredOnScreen(width());
    }
    QWidget::setVisible(visible);
}

void TFormMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    UpdateLayoutReportingErrors();
}

void TFormMain::PlaceCentredOnScreen(int width)
{
    if (const QScreen* s = screen()) {
        const QPoint centre = s->availableGeometry().center();
        setGeometry(centre.x() - width / 2, centre.y() - height() / 2, width, height());
    }
}

void TFormMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdateLayoutReportingErrors();
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event)
{
    // The background, the logo, the date and the time move the window.
    const bool dragSource =
        watched == ImgBG || watched == ImgLogo || watched == ImgDate || watched == ImgTime;
    if (!dragSource)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton)
            break;
        if (windowHandle() && windowHandle()->startSystemMove())
            return true;
        FDragging = true;
        FDragOffset = me->globalPosition().toPoint() - frameGeometry().topLeft();
        return true;
    }
    case QEvent::MouseMove:
        if (FDragging) {
            move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - FDragOffset);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (FDragging && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            FDragging = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the end -----------------------------------------------------------------------------------

void TFormMain::FormDestroy()
{
    FTimerUpdateDateTime->SetEnabled(false);
    FTimerCardReader->SetEnabled(false);
    FTimerForSendMail->SetEnabled(false);
    // A sending thread uses the recorder for its whole run, so on every way out, the ones
    // without the exit work too, the recorder must not go before the thread ends. Its network
    // waits are bounded, so waiting for its end is bounded too. Waiting before the closing work
    // takes the mail lock also covers a thread that was started but has not taken it yet.
    if (FThSendMailThread)
        FThSendMailThread->wait();
    if (FSkipExitWork || FExitWorkDone || !FThTimeRecorder)
        return;
    FExitWorkDone = true;

    const QString saveError = RunExitWork(*FThTimeRecorder, GetSaveFilePath());
    if (!saveError.isEmpty())
        ReportError(saveError);
    FMSSoundTrue.clear();
    FMSSoundFalse.clear();
}
