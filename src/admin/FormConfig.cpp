#include "admin/FormConfig.h"

#include "admin/TabSheetAdminConfig.h"
#include "admin/TabSheetBackup.h"
#include "admin/TabSheetGroupInfo.h"
#include "admin/TabSheetMailConfig.h"
#include "admin/TabSheetMailContent.h"
#include "admin/TabSheetUserInfo.h"
#include "admin/TabSheetWorkTime.h"
#include "platform/AppPaths.h"
#include "platform/DamagedFileAside.h"
#include "records/CryptUtils.h"
#include "records/InstallSettings.h"
#include "records/Stream.h"
#include "records/TallyportError.h"
#include "records/ThConfigInfo.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"
#include "records/Trace.h"
#include "records/UnitCommonProcess.h"
#include "widgets/FormConventions.h"
#include "widgets/GroupBoxTitles.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"
#include "widgets/PictureLoader.h"
#include "widgets/StationAccess.h"
#include "widgets/StyledDialog.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <exception>

TFormConfig* FormConfig = nullptr;

namespace {

constexpr int kTagWorkTime = 0;
constexpr int kTagUserInfo = 1;
constexpr int kTagGroupInfo = 2;
constexpr int kTagConfigAdmin = 3;
constexpr int kTagBackup = 4;
constexpr int kTagClose = 5;
constexpr int kTagConfigMail = 6;
constexpr int kTagMailContent = 7;

std::function<void()>& LoadAllTabsProbe()
{
    static std::function<void()> probe;
    return probe;
}

} // namespace

TFormConfig::TFormConfig(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FThPreviewUserInfoManager(std::make_unique<TThUserInfoManager>()),
      FThPreviewWorkTimeInfoManager(std::make_unique<TThWorkTimeInfoManager>())
{
    setObjectName(QStringLiteral("FormConfig"));
    FormConfig = this;
    resize(942, 645);
    setMinimumSize(942, 645);
    setSizeGripEnabled(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, DialogBackgroundColor());
    setPalette(pal);
    setFont(DialogFont(19));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateMenu();
    layout->addWidget(PanelMenu);

    PCConfig = new QStackedWidget(this);
    PCConfig->setObjectName(QStringLiteral("PCConfig"));
    PCConfig->setFont(DialogFont(20));
    layout->addWidget(PCConfig, 1);
    TabSheetWorkTime = new TTabSheetWorkTime(*this);
    TabSheetUserInfo = new TTabSheetUserInfo(*this);
    TabSheetGroupInfo = new TTabSheetGroupInfo(*this);
    TabSheetAdminConfig = new TTabSheetAdminConfig(*this);
    TabSheetBackup = new TTabSheetBackup(*this);
    TabSheetMailConfig = new TTabSheetMailConfig(*this);
    TabSheetMailContent = new TTabSheetMailContent(*this);
    // A stack shows no tab headers: pages change only through the menu bar.
    for (QWidget* page :
         {static_cast<QWidget*>(TabSheetWorkTime), static_cast<QWidget*>(TabSheetUserInfo),
          static_cast<QWidget*>(TabSheetGroupInfo), static_cast<QWidget*>(TabSheetAdminConfig),
          static_cast<QWidget*>(TabSheetBackup), static_cast<QWidget*>(TabSheetMailConfig),
          static_cast<QWidget*>(TabSheetMailContent)})
        PCConfig->addWidget(page);
    // Once the pages wear the page control's font: the frames are placed by the titles' height.
    PlaceGroupBoxTitlesOnFrames(PCConfig);

    // The user page's label sits right of its seven buttons, clear of the print button.
    for (auto [label, page, name, bounds] :
         {std::tuple{&lblSearchResultCountWorkTime, static_cast<QWidget*>(TabSheetWorkTime),
                     "lblSearchResultCountWorkTime", QRect(656, 144, 268, 24)},
          std::tuple{&lblSearchResultCountUserInfo, static_cast<QWidget*>(TabSheetUserInfo),
                     "lblSearchResultCountUserInfo", QRect(766, 144, 158, 24)}}) {
        *label = new QLabel(page);
        (*label)->setObjectName(QString::fromLatin1(name));
        (*label)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        (*label)->setAttribute(Qt::WA_TranslucentBackground);
        (*label)->setGeometry(bounds);
    }
    lblSearchResultCountUserInfo->setAttribute(Qt::WA_TransparentForMouseEvents);

    FormCreate();
}

TFormConfig::~TFormConfig()
{
    if (FormConfig == this)
        FormConfig = nullptr;
}

void TFormConfig::CreateMenu()
{
    PanelMenu = new QWidget(this);
    PanelMenu->setObjectName(QStringLiteral("PanelMenu"));
    PanelMenu->setFixedHeight(80);
    PanelMenu->setAutoFillBackground(true);

    ImgBG = new QLabel(PanelMenu);
    ImgBG->setObjectName(QStringLiteral("ImgBG"));
    ImgBG->setGeometry(-1, 0, 3000, 80);
    ImgBG->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto makeButton = [this](TImageButton*& button, const char* name, const char* baseName,
                             const QRect& bounds, int tag) {
        button = new TImageButton(QString::fromLatin1(baseName), PanelMenu);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(bounds);
        button->setFocusPolicy(Qt::NoFocus);
        button->SetTag(tag);
        if (tag >= 0) {
            connect(button, &TImageButton::clicked, this, [this, button] { ImgBtnMenuClick(button->Tag()); });
        }
    };
    makeButton(ImgBtnMenuWorkTime, "ImgBtnMenuWorkTime", "btn_work_time", QRect(13, 12, 116, 55),
               kTagWorkTime);
    makeButton(ImgBtnMenuUserInfo, "ImgBtnMenuUserInfo", "btn_user_info", QRect(135, 12, 116, 55),
               kTagUserInfo);
    makeButton(ImgBtnMenuGroupInfo, "ImgBtnMenuGroupInfo", "btn_group_info", QRect(257, 12, 116, 55),
               kTagGroupInfo);
    makeButton(ImgBtnMenuConfigAdmin, "ImgBtnMenuConfigAdmin", "btn_admin_config", QRect(379, 12, 116, 55),
               kTagConfigAdmin);
    makeButton(ImgBtnMenuBackup, "ImgBtnMenuBackup", "btn_backup", QRect(673, 12, 116, 55), kTagBackup);
    makeButton(ImgBtnMenuClose, "ImgBtnMenuClose", "btn_close", QRect(895, 21, 34, 34), kTagClose);
    makeButton(ImgBtnMenuConfigMail, "ImgBtnMenuConfigMail", "btn_mail_config", QRect(569, 14, 86, 23),
               kTagConfigMail);
    makeButton(ImgBtnMenuMailContent, "ImgBtnMenuMailContent", "btn_mail_content", QRect(569, 42, 86, 23),
               kTagMailContent);
    makeButton(ImgBtnManual, "ImgBtnManual", "btn_config_manual", QRect(795, 12, 86, 25), -1);
    makeButton(ImgBtnQA, "ImgBtnQA", "btn_config_qa", QRect(795, 42, 86, 25), -1);
    connect(ImgBtnManual, &TImageButton::clicked, this, &TFormConfig::ImgBtnManualClick);
    connect(ImgBtnQA, &TImageButton::clicked, this, &TFormConfig::ImgBtnQAClick);

    // The page buttons rest on "_on" while their page is on show and show "_over" after the
    // click that switched to it; close, manual and FAQ are plain buttons.
    for (TImageButton* button :
         {ImgBtnMenuWorkTime, ImgBtnMenuUserInfo, ImgBtnMenuGroupInfo, ImgBtnMenuConfigAdmin,
          ImgBtnMenuBackup, ImgBtnMenuConfigMail, ImgBtnMenuMailContent}) {
        button->SetPageButton(
            [this, button] { return PCConfig && PCConfig->currentWidget() == PageOfTag(button->Tag()); });
    }
}

void TFormConfig::FormCreate()
{
    setWindowTitle(ApplicationTitle() + QStringLiteral(" ver.") + ApplicationVersionText());

    const QString documents = IncludeTrailingPathDelimiter(StationAccess().GetMyDocumentPath());
    SaveDialogCsv = {documents + QStringLiteral("CSV"), QString(), QString()};

    // The resting looks until the first opening loads the page pictures.
    try {
        LoadPictureIfExists(ImgBG, TImageButton::ImageFolder() + QStringLiteral("bgMenu.png"));
        for (TImageButton* button : {ImgBtnMenuClose, ImgBtnManual, ImgBtnQA, ImgBtnMenuWorkTime,
                                     ImgBtnMenuUserInfo, ImgBtnMenuGroupInfo, ImgBtnMenuConfigAdmin,
                                     ImgBtnMenuBackup, ImgBtnMenuConfigMail, ImgBtnMenuMailContent})
            button->LoadStatePicture(TImageButton::Off);
    } catch (const std::exception&) {
        // A damaged picture must not keep the program from starting, nor raise a box for a
        // window most runs never open: it is traced here, and reported when the window opens.
        qCWarning(lcTallyport).noquote() << QStringLiteral("menu pictures: ") + ExceptionText();
    }
}

// ---- opening --------------------------------------------------------------------------------

int TFormConfig::ShowModal(TThTimeRecorder& thTimeRecorder)
{
    FThTimeRecorder = &thTimeRecorder;
    FProgramEnding = false;
    FDataCleared = false;
    TabSheetUserInfo->ResetSortState();
    TabSheetWorkTime->ResetSortState();

    PCConfig->setCurrentWidget(TabSheetWorkTime);
    RefreshMenuImages();
    // Read on opening, not when the program starts: most runs never open this window.
    ShowLogo();

    LoadAllTabsOrRecover();
    if (FProgramEnding)
        return mrCancel;

    CentreOverMainForm(this);
    setResult(0);
    return exec();
}

QString TFormConfig::AskCsvSaveFileName(QWidget* parent, const QString& name)
{
    const QString proposed = IncludeTrailingPathDelimiter(QFileInfo(SaveDialogCsv.InitialPath).path()) + name;
    const QString fileName = GetSaveFileNameDialog(
        parent, QString(), proposed, QStringLiteral("CSVファイル (*.csv)"), QStringLiteral(".csv"));
    if (!fileName.isEmpty())
        SaveDialogCsv.InitialPath = fileName;
    return fileName;
}

void TFormConfig::LoadAllTabsOrRecover()
{
    try {
        LoadAllTabs();
        return;
    } catch (const std::exception&) {
        qCWarning(lcTallyport).noquote()
            << QStringLiteral("administrator window: filling the pages failed: ") + ExceptionText();
    }

    const QString dataFile = StationAccess().GetSaveFilePath();
    bool reloaded = false;
    // Why the file is no damage and the program ends with nothing cleared or written.
    QString noDamage;
    {
        TThLockHolder lock(FThTimeRecorder->DataLock());
        try {
            reloaded = FThTimeRecorder->LoadFromFile(dataFile);
        } catch (const ECipherKeyMismatch& e) {
            qCWarning(lcTallyport).noquote()
                << QStringLiteral("administrator window: data file written under another cipher key");
            noDamage = e.TextWithBackupFolder(StationAccess().GetAutoBackupDir());
        } catch (const EFileUnreadable&) {
            qCWarning(lcTallyport).noquote()
                << QStringLiteral("administrator window: reload failed: ") + ExceptionText();
            noDamage = ExceptionText();
        } catch (const std::exception&) {
            qCWarning(lcTallyport).noquote()
                << QStringLiteral("administrator window: reload failed: ") + ExceptionText();
            reloaded = false;
        }
    }
    if (!noDamage.isEmpty()) {
        // A file under another key, or one this account may not read, is no damage: no
        // question to clear the data, nothing kept aside or written; the program ends as at a
        // start with that file.
        ShowErrorMessage(ProgramEndsMessage(noDamage), this);
        FProgramEnding = true;
        return;
    }
    if (!reloaded) {
        const QString question = DataLoadFailedQuestion();
        if (!AskYesNo(question, this)) {
            // The program ends as it found things: the data file on disk is not written again.
            FProgramEnding = true;
            return;
        }
        // The unreadable file is kept before the cleared data are saved over it; one that cannot
        // be kept is not cleared either: the program ends as after No, saying why.
        try {
            const QString aside = KeepDamagedFileAside(dataFile);
            if (!aside.isEmpty())
                qCWarning(lcTallyport).noquote() << QStringLiteral("unreadable data file kept as ") + aside;
        } catch (const std::exception&) {
            ShowErrorMessage(ProgramEndsMessage(ExceptionText()), this);
            FProgramEnding = true;
            return;
        }
        TThLockHolder lock(FThTimeRecorder->DataLock());
        FThTimeRecorder->Clear();
        FDataCleared = true;
    }
    // A second failure is not caught here: the caller's error box shows it, the window stays shut.
    LoadAllTabs();
}

void TFormConfig::EndProgram()
{
    FProgramEnding = true;
    done(mrCancel);
}

void TFormConfig::LoadAllTabs()
{
    if (LoadAllTabsProbe())
        LoadAllTabsProbe()();
    FillSearchCombos(imInit);
    TabSheetWorkTime->InitWorkTimeInfoTab();
    TabSheetUserInfo->InitUserInfoTab();
    FillGroupList();
    TabSheetAdminConfig->LoadAdminConfig();
    TabSheetMailConfig->LoadMailConfig();
    TabSheetMailContent->LoadMailContent();
}

void TFormConfig::SetLoadAllTabsProbe(std::function<void()> probe)
{
    LoadAllTabsProbe() = std::move(probe);
}

void TFormConfig::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFormConfig::FormShow()
{
    bool backColor = false;
    if (FThTimeRecorder) {
        TThLockHolder lock(FThTimeRecorder->DataLock());
        backColor = FThTimeRecorder->ThConfigInfo()->UseAppBGColorFlg();
    }
    // With the coloured backdrop the station sits on top of it, so this window goes above
    // both; otherwise the station steps back from the top while this window is open. The
    // window is created once, so an earlier opening's top state is cleared here too: a window
    // left on top would cover the dialogs it opens.
    SetFormTopMost(this, backColor);
    if (!backColor)
        SetFormTopMost(StationAccess().MainForm(), false);
}

// ---- menu -----------------------------------------------------------------------------------

QWidget* TFormConfig::PageOfTag(int tag) const
{
    switch (tag) {
    case kTagWorkTime:
        return TabSheetWorkTime;
    case kTagUserInfo:
        return TabSheetUserInfo;
    case kTagGroupInfo:
        return TabSheetGroupInfo;
    case kTagConfigAdmin:
        return TabSheetAdminConfig;
    case kTagBackup:
        return TabSheetBackup;
    case kTagConfigMail:
        return TabSheetMailConfig;
    case kTagMailContent:
        return TabSheetMailContent;
    default:
        return nullptr;
    }
}

void TFormConfig::ImgBtnMenuClick(int tag)
{
    RunShowingErrors(this, [&] {
        if (tag == kTagClose) {
            if (!CanClose())
                return;
            done(mrCancel);
        } else if (tag == kTagBackup) {
            RefreshAutoBackupList();
            PCConfig->setCurrentWidget(TabSheetBackup);
        } else if (QWidget* page = PageOfTag(tag)) {
            PCConfig->setCurrentWidget(page);
        }
        RefreshMenuImages();
    });
}

void TFormConfig::RefreshMenuImages()
{
    const std::pair<TImageButton*, QWidget*> buttons[] = {
        {ImgBtnMenuWorkTime, TabSheetWorkTime},       {ImgBtnMenuUserInfo, TabSheetUserInfo},
        {ImgBtnMenuGroupInfo, TabSheetGroupInfo},     {ImgBtnMenuConfigAdmin, TabSheetAdminConfig},
        {ImgBtnMenuBackup, TabSheetBackup},           {ImgBtnMenuConfigMail, TabSheetMailConfig},
        {ImgBtnMenuMailContent, TabSheetMailContent},
    };
    // A damaged picture is reported once per file and the button keeps what it showed, as
    // every other button does: the window still opens and its pages still switch.
    for (const auto& [button, page] : buttons)
        button->ShowStatePicture(TImageButton::Off);
    for (const auto& [button, page] : buttons) {
        if (PCConfig->currentWidget() == page)
            button->ShowStatePicture(TImageButton::On);
    }
    for (const auto& [button, page] : buttons)
        button->update();
}

void TFormConfig::ImgBtnManualClick()
{
    OpenUrl(InstallSettings::Current().ManualUrl());
}

void TFormConfig::ImgBtnQAClick()
{
    OpenUrl(InstallSettings::Current().FaqUrl());
}

// ---- closing --------------------------------------------------------------------------------

bool TFormConfig::PasswordLockWithoutPassword() const
{
    return TabSheetAdminConfig->ChkBUseAdminPassword->isChecked() &&
           TabSheetAdminConfig->EditAdminPassword->text().isEmpty();
}

bool TFormConfig::LogoFlagWithoutLogo() const
{
    return TabSheetAdminConfig->ChkBUseLogo->isChecked() && !TabSheetAdminConfig->HasLogoPicture();
}

bool TFormConfig::CanClose()
{
    if (PasswordLockWithoutPassword()) {
        ShowMessage(QStringLiteral("[管理者画面にパスワードロックをかける]"
                                   "にチェックを入れる場合は、パスワードを設定してください"),
                    this);
        return false;
    }
    if (LogoFlagWithoutLogo()) {
        ShowMessage(
            QStringLiteral("[打刻画面に画像を表示する]にチェックを入れる場合は、画像を設定してください"),
            this);
        return false;
    }
    return true;
}

void TFormConfig::EnforceCloseChecks()
{
    if (!FThTimeRecorder || !isVisible())
        return;
    const bool lockOff = PasswordLockWithoutPassword();
    const bool logoOff = LogoFlagWithoutLogo();
    if (!lockOff && !logoOff)
        return;
    {
        TThLockHolder lock(FThTimeRecorder->DataLock());
        TThConfigInfo* config = FThTimeRecorder->ThConfigInfo();
        if (lockOff)
            config->SetUseAdminPasswordFlg(false);
        if (logoOff)
            config->SetUseLogoFlg(false);
    }
    if (lockOff)
        qCWarning(lcTallyport).noquote() << QStringLiteral(
            "administrator window ended by the system: password lock switched off, no password set");
    if (logoOff)
        qCWarning(lcTallyport).noquote()
            << QStringLiteral("administrator window ended by the system: logo switched off, no logo set");
}

void TFormConfig::reject()
{
    ImgBtnMenuClick(kTagClose);
}

void TFormConfig::keyPressEvent(QKeyEvent* event)
{
    // The window has no cancel button: Esc, typed in a search field or anywhere else, must not
    // close it (QDialog would take it as a cancel).
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormConfig::done(int result)
{
    RunShowingErrors(this, [this] { FormCloseQuery(); });
    QDialog::done(result);
}

void TFormConfig::FormCloseQuery()
{
    if (!FThTimeRecorder)
        return;
    const QHeaderView* records = TabSheetWorkTime->LVWorkTimeInfoList->horizontalHeader();
    const QHeaderView* users = TabSheetUserInfo->LVUserInfoList->horizontalHeader();
    TThLockHolder lock(FThTimeRecorder->DataLock());
    TThConfigInfo* config = FThTimeRecorder->ThConfigInfo();
    // A list whose columns are not all there (no model yet) leaves the stored widths alone.
    if (records->count() >= 8) {
        const std::function<void(TThConfigInfo*, int)> setters[] = {
            &TThConfigInfo::SetWidthTimeRecUserId, &TThConfigInfo::SetWidthTimeRecName,
            &TThConfigInfo::SetWidthTimeRecGroup,  &TThConfigInfo::SetWidthTimeRecEnter,
            &TThConfigInfo::SetWidthTimeRecExit,   &TThConfigInfo::SetWidthTimeRecMail1,
            &TThConfigInfo::SetWidthTimeRecMail2,  &TThConfigInfo::SetWidthTimeRecNote,
        };
        for (int i = 0; i < 8; ++i)
            setters[i](config, records->sectionSize(i));
    }
    if (users->count() >= 6) {
        const std::function<void(TThConfigInfo*, int)> setters[] = {
            &TThConfigInfo::SetWidthUserUserId, &TThConfigInfo::SetWidthUserName,
            &TThConfigInfo::SetWidthUserGroup,  &TThConfigInfo::SetWidthUserCardId,
            &TThConfigInfo::SetWidthUserMail1,  &TThConfigInfo::SetWidthUserMail2,
        };
        for (int i = 0; i < 6; ++i)
            setters[i](config, users->sectionSize(i));
    }
}

// ---- forwards -------------------------------------------------------------------------------

void TFormConfig::FilterWorkTimeInfo()
{
    TabSheetWorkTime->FilterWorkTimeInfo();
}

void TFormConfig::FilterUserInfo()
{
    TabSheetUserInfo->FilterUserInfo();
}

void TFormConfig::FillSearchCombos(thInputMode mode)
{
    TabSheetUserInfo->FillSearchCombos(mode);
}

void TFormConfig::FillGroupList()
{
    TabSheetGroupInfo->FillGroupList();
}

void TFormConfig::RefreshAutoBackupList()
{
    TabSheetBackup->RefreshAutoBackupList();
}

void TFormConfig::ShowLogo()
{
    TabSheetAdminConfig->ShowLogo();
}

void TFormConfig::ShowWorkTimeInfoResultCount()
{
    lblSearchResultCountWorkTime->setText(QString::number(FThPreviewWorkTimeInfoManager->Count()) +
                                          QStringLiteral("件"));
}

void TFormConfig::ShowUserInfoResultCount()
{
    lblSearchResultCountUserInfo->setText(QString::number(FThPreviewUserInfoManager->Count()) +
                                          QStringLiteral("件"));
}

void TFormConfig::UpdateSearchConditionControls()
{
    TabSheetWorkTime->UpdateSearchConditionControls();
    TabSheetUserInfo->UpdateSearchConditionControls();
}

void TFormConfig::ChkBSearchConditionClick()
{
    UpdateSearchConditionControls();
}
