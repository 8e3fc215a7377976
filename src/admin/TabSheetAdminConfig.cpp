/*
 * Builds the administrator-settings page at fixed positions and keeps its controls in step with
 * the recorder's settings. LoadAdminConfig copies the settings into the controls with the change
 * handler detached. AdminConfigUpdateEvent writes every control back under the data lock and then
 * reloads the page; the four check boxes and the colour picker both start that write. The password
 * and logo buttons act directly: the password goes into the settings at once, and a chosen picture
 * is decoded, re-encoded as PNG and committed over the logo file through a QSaveFile. FSwatchColor
 * carries the chosen colour, in BGR form, from the picker to the settings.
 */
#include "admin/TabSheetAdminConfig.h"

#include "admin/FormConfig.h"
#include "admin/FormEditAdminPassword.h"
#include "records/SystemReason.h"
#include "records/TallyportError.h"
#include "records/ThConfigInfo.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"
#include "records/Trace.h"
#include "records/UnitCommonProcess.h"
#include "records/WholeSaveFile.h"
#include "widgets/FormConventions.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"
#include "widgets/PictureLoader.h"
#include "widgets/StationAccess.h"
#include "widgets/StyledDialog.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QSaveFile>
#include <exception>

namespace {

// Places the label at an absolute position inside parent and sizes it to its text; most labels use
// the default 20-pixel font, and the note tags use 18.
QLabel* AddLabel(QWidget* parent, const QString& text, int x, int y, int pixelSize = 20)
{
    auto* label = new QLabel(text, parent);
    label->setFont(DialogFont(pixelSize));
    label->move(x, y);
    label->adjustSize();
    return label;
}

// Makes an image button built on baseName that never takes keyboard focus, and shows its resting
// picture before the page is first painted.
TImageButton* AddButton(QWidget* parent, const char* name, const char* baseName, const QRect& bounds)
{
    auto* button = new TImageButton(QString::fromLatin1(baseName), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(bounds);
    button->setFocusPolicy(Qt::NoFocus);
    button->ShowRestingPicture();
    return button;
}

} // namespace

// The handler flag is set only after CreateControls has made every control, because
// AdminConfigUpdateEvent reads all of them.
TTabSheetAdminConfig::TTabSheetAdminConfig(TFormConfig& owner, QWidget* parent)
    : QWidget(parent), FOwner(owner)
{
    setObjectName(QStringLiteral("TabSheetAdminConfig"));
    CreateControls();
    SetAdminConfigEvents(true);
}

void TTabSheetAdminConfig::CreateControls()
{
    // Each group box gets fixed coordinates inside the page; no layout moves or resizes them.
    auto makeBox = [this](const QString& title, const QRect& bounds) {
        auto* box = new QGroupBox(title, this);
        box->setGeometry(bounds);
        return box;
    };

    // Left column: the lock and the note tags.
    QGroupBox* lockBox = makeBox(QStringLiteral("パスワードロック"), QRect(10, 8, 560, 122));
    ChkBUseAdminPassword = new QCheckBox(QStringLiteral("管理者画面にパスワードロックをかける"), lockBox);
    ChkBUseAdminPassword->setObjectName(QStringLiteral("ChkBUseAdminPassword"));
    ChkBUseAdminPassword->setGeometry(15, 32, 530, 28);
    AddLabel(lockBox, QStringLiteral("パスワード"), 40, 78);
    EditAdminPassword = new QLineEdit(lockBox);
    EditAdminPassword->setObjectName(QStringLiteral("EditAdminPassword"));
    EditAdminPassword->setGeometry(150, 72, 230, 32);
    // The password is never typed into this field: it only shows, masked, what the password dialog
    // stored, so it is read-only and takes no focus.
    EditAdminPassword->setReadOnly(true);
    EditAdminPassword->setEchoMode(QLineEdit::Password);
    EditAdminPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    EditAdminPassword->setFocusPolicy(Qt::NoFocus);
    QPalette grey = EditAdminPassword->palette();
    grey.setColor(QPalette::Base, GetEditColor(false));
    EditAdminPassword->setPalette(grey);
    ImgBtnAdminPassword =
        AddButton(lockBox, "ImgBtnAdminPassword", "btn_config_password", QRect(395, 76, 111, 25));

    QGroupBox* noteBox = makeBox(QStringLiteral("備考欄の補助情報"), QRect(10, 140, 560, 230));
    ChkBUseAutoInputEtcData =
        new QCheckBox(QStringLiteral("備考欄に下記の補助情報を自動的に挿入する"), noteBox);
    ChkBUseAutoInputEtcData->setObjectName(QStringLiteral("ChkBUseAutoInputEtcData"));
    ChkBUseAutoInputEtcData->setGeometry(15, 32, 530, 28);
    const std::pair<const char*, const char*> tags[] = {
        {"[編集]", "入退室データを一度でも編集したデータ"},
        {"[打無]", "打刻が不足しているデータ"},
        {"[入室送信失敗]", "入室メールの送信が失敗したデータ"},
        {"[退室送信失敗]", "退室メールの送信が失敗したデータ"},
    };
    // Each tag line sits 36 pixels below the previous one, so the four lines start at y 74, 110,
    // 146 and 182 inside the 230-pixel box.
    int y = 74;
    for (const auto& [tag, meaning] : tags) {
        // A full-width space separates the tag from its meaning.
        AddLabel(noteBox, QString::fromUtf8(tag) + QStringLiteral("　") + QString::fromUtf8(meaning), 40, y,
                 18);
        y += 36;
    }

    // Right column: the logo and the background colour.
    QGroupBox* logoBox = makeBox(QStringLiteral("ロゴ"), QRect(582, 8, 350, 236));
    ChkBUseLogo = new QCheckBox(QStringLiteral("打刻画面に画像を表示する"), logoBox);
    ChkBUseLogo->setObjectName(QStringLiteral("ChkBUseLogo"));
    ChkBUseLogo->setGeometry(15, 32, 320, 28);
    FrameLogo = new QFrame(logoBox);
    FrameLogo->setObjectName(QStringLiteral("FrameLogo"));
    FrameLogo->setGeometry(15, 70, 152, 152);
    FrameLogo->setFrameShape(QFrame::Box);
    FrameLogo->setLineWidth(1);
    ImgLogo = new QLabel(FrameLogo);
    ImgLogo->setObjectName(QStringLiteral("ImgLogo"));
    // The 150-pixel label sits one pixel inside the 152-pixel frame, so the frame's 1-pixel border
    // stays visible around the preview.
    ImgLogo->setGeometry(1, 1, 150, 150);
    ImgLogo->setAlignment(Qt::AlignCenter);
    ImgBtnLoadLogo = AddButton(logoBox, "ImgBtnLoadLogo", "btn_config_load_logo", QRect(185, 160, 111, 25));
    ImgBtnDelLogo = AddButton(logoBox, "ImgBtnDelLogo", "btn_config_delete", QRect(185, 195, 111, 25));

    QGroupBox* colourBox = makeBox(QStringLiteral("背景"), QRect(582, 254, 350, 136));
    ChkBUseAppBGColor = new QCheckBox(QStringLiteral("打刻画面の背景を塗りつぶす"), colourBox);
    ChkBUseAppBGColor->setObjectName(QStringLiteral("ChkBUseAppBGColor"));
    ChkBUseAppBGColor->setGeometry(15, 32, 320, 28);
    ShapeAppBGColor = new QFrame(colourBox);
    ShapeAppBGColor->setObjectName(QStringLiteral("ShapeAppBGColor"));
    ShapeAppBGColor->setGeometry(15, 70, 152, 50);
    ShapeAppBGColor->setFrameShape(QFrame::Box);
    ShapeAppBGColor->setAutoFillBackground(true);
    lblAppBGColor = new QLabel(QStringLiteral("背景色"), ShapeAppBGColor);
    lblAppBGColor->setObjectName(QStringLiteral("lblAppBGColor"));
    lblAppBGColor->setGeometry(1, 1, 150, 48);
    lblAppBGColor->setAlignment(Qt::AlignCenter);
    ImgBtnChageAppBGColor =
        AddButton(colourBox, "ImgBtnChageAppBGColor", "btn_config_set", QRect(185, 83, 111, 25));

    // Toggling any of the four boxes writes the whole page back, but only while FEventsAttached is
    // true. LoadAdminConfig clears the flag, so its own setChecked calls cannot store a
    // half-filled page.
    for (QCheckBox* box : {ChkBUseAdminPassword, ChkBUseAutoInputEtcData, ChkBUseLogo, ChkBUseAppBGColor}) {
        connect(box, &QCheckBox::toggled, this, [this] {
            if (FEventsAttached)
                AdminConfigUpdateEvent();
        });
    }
    // Each of these handlers runs on a single click of its button, including the colour handler.
    connect(ImgBtnAdminPassword, &TImageButton::clicked, this,
            &TTabSheetAdminConfig::ImgBtnAdminPasswordClick);
    connect(ImgBtnLoadLogo, &TImageButton::clicked, this, &TTabSheetAdminConfig::ImgBtnLoadLogoClick);
    connect(ImgBtnDelLogo, &TImageButton::clicked, this, &TTabSheetAdminConfig::ImgBtnDelLogoClick);
    connect(ImgBtnChageAppBGColor, &TImageButton::clicked, this,
            &TTabSheetAdminConfig::ImgBtnChageAppBGColorDblClick);
}

// Only sets the flag that the toggle handler checks; the connections made in CreateControls stay
// in place.
void TTabSheetAdminConfig::SetAdminConfigEvents(bool attach)
{
    FEventsAttached = attach;
}

// Keeps bgr as the value AdminConfigUpdateEvent will store, paints the swatch with it, and colours
// the label with the BGR value GetContrastTextColor returns. Both values go through ColorFromBgr
// before they reach a palette.
void TTabSheetAdminConfig::SetSwatchColor(int bgr)
{
    FSwatchColor = bgr;
    QPalette swatch = ShapeAppBGColor->palette();
    swatch.setColor(QPalette::Window, ColorFromBgr(bgr));
    ShapeAppBGColor->setPalette(swatch);
    QPalette text = lblAppBGColor->palette();
    text.setColor(QPalette::WindowText, ColorFromBgr(GetContrastTextColor(bgr)));
    lblAppBGColor->setPalette(text);
}

// The handler stays detached for the whole fill, because each setChecked emits toggled. The lock
// covers only the reads and is released before the handler is attached again.
void TTabSheetAdminConfig::LoadAdminConfig()
{
    SetAdminConfigEvents(false);
    {
        TThLockHolder lock(FOwner.ThTimeRecorder()->DataLock());
        const TThConfigInfo* config = FOwner.ThTimeRecorder()->ThConfigInfo();
        ChkBUseAdminPassword->setChecked(config->UseAdminPasswordFlg());
        if (EditAdminPassword->text() != config->AdminPassword())
            EditAdminPassword->setText(config->AdminPassword());
        ChkBUseLogo->setChecked(config->UseLogoFlg());
        ChkBUseAppBGColor->setChecked(config->UseAppBGColorFlg());
        SetSwatchColor(config->AppBGColor());
        // The colour button follows the stored flag, so it is usable only while background filling
        // is switched on.
        ImgBtnChageAppBGColor->setEnabled(config->UseAppBGColorFlg());
        ChkBUseAutoInputEtcData->setChecked(config->UseAutoInputEtcData());
    }
    SetAdminConfigEvents(true);
}

// Writes every control, not just the one that changed, then reloads so the page shows what was
// stored, including any normalised values. The inner block releases the lock before
// LoadAdminConfig takes it again. Errors are shown by RunShowingErrors.
void TTabSheetAdminConfig::AdminConfigUpdateEvent()
{
    RunShowingErrors(this, [&] {
        {
            TThLockHolder lock(FOwner.ThTimeRecorder()->DataLock());
            TThConfigInfo* config = FOwner.ThTimeRecorder()->ThConfigInfo();
            config->SetUseAdminPasswordFlg(ChkBUseAdminPassword->isChecked());
            config->SetAdminPassword(EditAdminPassword->text());
            config->SetUseLogoFlg(ChkBUseLogo->isChecked());
            config->SetUseAppBGColorFlg(ChkBUseAppBGColor->isChecked());
            config->SetAppBGColor(FSwatchColor);
            config->SetUseAutoInputEtcData(ChkBUseAutoInputEtcData->isChecked());
            // The settings this page keeps without showing them: only out-of-range values change.
            switch (config->WorkTimeRoundUnitMinutes()) {
            case 5:
            case 10:
            case 15:
            case 20:
            case 30:
                break;
            default:
                config->SetWorkTimeRoundUnitMinutes(15);
                break;
            }
            // Closing days up to cd_30 are kept as they are.
            if (config->WorkTimeClosingDay() > cd_30)
                config->SetWorkTimeClosingDay(cd_EndOfMonth);
        }
        LoadAdminConfig();
    });
}

// Reads the stored password under the lock, then releases the lock so it is not held while the
// modal dialog waits. A cancelled dialog changes nothing; an accepted one updates the masked field
// first and then the settings.
void TTabSheetAdminConfig::ImgBtnAdminPasswordClick()
{
    RunShowingErrors(this, [&] {
        QString password;
        {
            TThLockHolder lock(FOwner.ThTimeRecorder()->DataLock());
            password = FOwner.ThTimeRecorder()->ThConfigInfo()->AdminPassword();
        }
        if (FormEditAdminPassword->ShowModal(password) != mrOk)
            return;
        EditAdminPassword->setText(password);
        // The lock is taken a second time only to store the edited password.
        TThLockHolder lock(FOwner.ThTimeRecorder()->DataLock());
        FOwner.ThTimeRecorder()->ThConfigInfo()->SetAdminPassword(password);
    });
}

// An empty file name means the picker was cancelled. Failures of SaveLogoFrom are caught here
// rather than left to RunShowingErrors, so ShowLogo still refreshes the preview before the error
// box appears.
void TTabSheetAdminConfig::ImgBtnLoadLogoClick()
{
    RunShowingErrors(this, [&] {
        const QString fileName = GetOpenFileNameDialog(
            this, QString(), StationAccess().GetMyDocumentPath(),
            QStringLiteral("対応ファイル (*.png *.jpg *.jpeg *.bmp);;PNG イメージファイル (*.png);;"
                           "JPEG イメージファイル (*.jpg *.jpeg);;ビットマップ (*.bmp)"));
        if (fileName.isEmpty())
            return;
        QString error;
        try {
            SaveLogoFrom(fileName);
        } catch (const std::exception&) {
            error = ExceptionText();
        }
        // Whatever happened, the preview shows what the logo file holds now.
        ShowLogo();
        // The error box opens only after the preview has been refreshed, so it appears over the
        // updated preview.
        if (!error.isEmpty())
            ShowErrorMessage(error, this);
    });
}

// Only the extension chooses the decoder. For example, "photo.JPEG" gives ".JPEG" and the jpeg
// reader, and any extension outside the four listed is refused before the file is opened.
void TTabSheetAdminConfig::SaveLogoFrom(const QString& fileName)
{
    const QString ext = QStringLiteral(".") + QFileInfo(fileName).suffix().toUpper();
    QByteArray format;
    if (ext == QLatin1String(".BMP"))
        format = "bmp";
    else if (ext == QLatin1String(".JPG") || ext == QLatin1String(".JPEG"))
        format = "jpeg";
    else if (ext == QLatin1String(".PNG"))
        format = "png";
    else
        throw ETallyportError(QStringLiteral("非対応のファイルです"));

    QImageReader reader(fileName, format);
    // Keeps the reader to the format chosen above, so a file whose content does not match its
    // extension fails to load instead of being read as another type.
    reader.setDecideFormatFromContent(false);
    // A photograph is stored turned the way its camera noted: the logo file keeps no EXIF.
    reader.setAutoTransform(true);
    // A null image means the read failed; PictureReasonText turns the reader's state into the
    // reason shown in the message.
    QImage picture = reader.read();
    if (picture.isNull()) {
        throw ETallyportError(
            QStringLiteral("画像を読み込めませんでした: %1 (%2)").arg(fileName, PictureReasonText(reader)));
    }
    // A photograph carries no transparency: it is drawn into an opaque picture first.
    if (format == "jpeg")
        picture = picture.convertToFormat(QImage::Format_RGB32);

    // Written beside the old logo and renamed over it only when complete, so a failed write
    // never leaves a torn logo and the previous one stays. The picture is made first and written
    // whole: a write the PNG writer makes directly loses the system's reason for a failure.
    QSaveFile file(StationAccess().GetLogoImgFilePath());
    // Builds the error naming the target file and a reason without throwing it, so each later
    // failure point can throw the same message.
    auto notSaved = [&file](const QString& reason) {
        return ETallyportError(
            QStringLiteral("ロゴを保存できませんでした: %1 (%2)").arg(file.fileName(), reason));
    };
    // The PNG is encoded into memory before the target file is opened. A failure at this step has
    // no system reason, so its message names only the file.
    QByteArray png;
    QBuffer encoded(&png);
    if (!encoded.open(QIODevice::WriteOnly) || !picture.save(&encoded, "PNG"))
        throw ETallyportError(QStringLiteral("ロゴを保存できませんでした: %1").arg(file.fileName()));
    QString reason;
    // On failure, OpenWhole fills reason.
    if (!OpenWhole(file, reason))
        throw notSaved(reason);
    // The reason is read from the file before cancelWriting discards the unfinished copy, so the
    // previous logo stays in place and the message still names the cause.
    if (!WriteWhole(file, png.constData(), png.size()) || !CommitWhole(file)) {
        reason = FileReasonText(file);
        file.cancelWriting();
        throw notSaved(reason);
    }
}

// Asks nothing when no logo file exists. A failed removal is reported, but the preview is still
// reloaded and shows whatever file remains.
void TTabSheetAdminConfig::ImgBtnDelLogoClick()
{
    RunShowingErrors(this, [&] {
        const QString path = StationAccess().GetLogoImgFilePath();
        if (!QFileInfo(path).isFile())
            return;
        if (!AskYesNo(QStringLiteral("ロゴを削除してよろしいですか？"), this))
            return;
        if (!QFile::remove(path))
            ShowMessage(QStringLiteral("ロゴの削除に失敗しました"), this);
        ShowLogo();
    });
}

// Clears FLogo and the preview first, so every early return leaves no picture and HasLogoPicture
// returns false.
void TTabSheetAdminConfig::ShowLogo()
{
    FLogo = QPixmap();
    ImgLogo->clear();
    const QString path = StationAccess().GetLogoImgFilePath();
    if (path.isEmpty())
        return;
    try {
        // A false result leaves the preview empty, as when the logo file does not exist.
        if (!LoadPictureIfExists(FLogo, path))
            return;
    } catch (const std::exception&) {
        // An unreadable logo file shows as no logo; the window still opens.
        qCWarning(lcTallyport).noquote() << QStringLiteral("logo: ") + ExceptionText();
        FLogo = QPixmap();
        return;
    }
    // Centred and scaled to the preview with its proportions kept.
    ImgLogo->setPixmap(FLogo.scaled(ImgLogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The dialog opens at the current swatch colour, and a cancel changes nothing. The chosen colour
// goes onto the swatch first, because AdminConfigUpdateEvent stores FSwatchColor, not a value read
// from the dialog.
void TTabSheetAdminConfig::ImgBtnChageAppBGColorDblClick()
{
    RunShowingErrors(this, [&] {
        QColor color = ColorFromBgr(FSwatchColor);
        if (!ExecuteColorDialog(this, color))
            return;
        SetSwatchColor(BgrFromColor(color));
        AdminConfigUpdateEvent();
    });
}
