// The station window's resource paths, its two layouts and the clock's glyph strips.
#include "platform/AppPaths.h"
#include "records/Enums.h"
#include "records/TallyportError.h"
#include "records/ThConfigInfo.h"
#include "station/FormBackGround.h"
#include "station/FormMain.h"
#include "widgets/ImageButton.h"
#include "widgets/PictureLoader.h"
#include "station/StationPaths.h"

#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace {

// The file-name part of the glyph picture that draws ch; empty for a character without one.
QString GlyphFileName(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return QString(QChar(c)) + QStringLiteral(".png");
    if (c >= u'０' && c <= u'９')
        return QString(QChar(u'0' + (c - u'０'))) + QStringLiteral(".png");
    switch (c) {
    case u':':
    case u'：':
        return QStringLiteral("：.png");
    case u'/':
    case u'／':
        return QStringLiteral("／.png");
    case u'(':
    case u'（':
        return QStringLiteral("(.png");
    case u')':
    case u'）':
        return QStringLiteral(").png");
    case u'月':
    case u'火':
    case u'水':
    case u'木':
    case u'金':
    case u'土':
    case u'日':
        return QString(QChar(c)) + QStringLiteral(".png");
    case u' ':
    case u'\u3000':
        return QStringLiteral("space.png");
    case u'#':
    case u'＃':
        return QStringLiteral("#.png");
    default:
        return {};
    }
}

} // namespace

// ---- paths ------------------------------------------------------------------------------------

QString TFormMain::GetPathDataPath() const
{
    return StationProgramDir() + QStringLiteral("data/");
}

QString TFormMain::GetPathImgPath() const
{
    return StationProgramDir() + QStringLiteral("img/");
}

QString TFormMain::GetPathSoundPath() const
{
    return StationProgramDir() + QStringLiteral("sound/");
}

QString TFormMain::GetMailTemplateFilePath() const
{
    return GetPathDataPath() + QStringLiteral("mail.dat");
}

QString TFormMain::GetSaveDirPath() const
{
    return FSaveDir;
}

QString TFormMain::GetSaveFilePath() const
{
    return FSaveDir + QStringLiteral("access.dat");
}

QString TFormMain::GetAutoBackupDir() const
{
    return FSaveDir + QStringLiteral("backup/");
}

QString TFormMain::GetLogoImgFilePath() const
{
    return FSaveDir + QStringLiteral("logo.png");
}

QString TFormMain::GetMyDocumentPath() const
{
    return FMyDocumentDir;
}

void TFormMain::InitSaveDir()
{
    FMyDocumentDir = MyDocumentsDir();
    // Creates MIRELO/Tallyport/ and its backup/ folder below the common data folder, so a
    // stamp's daily backup finds its folder; failures surface at the first load or save.
    FSaveDir = InitSaveDirs();
}

// ---- layout and glyphs -------------------------------------------------------------------------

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

    if (width() != l.width)
        resize(l.width, height());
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

void TFormMain::LoadCharImage(QImage& glyph, QChar ch, int size) const
{
    static const char* const kPrefixes[] = {"small_", "middle_", "big_"};
    if (size < 0 || size > 2)
        throw EGlyphError(QStringLiteral("サイズが不正です"));
    const QString name = GlyphFileName(ch);
    if (name.isEmpty())
        throw EGlyphError(QString(ch) + QStringLiteral("は非対応の文字です"));
    const QString path = GetPathImgPath() + QString::fromLatin1(kPrefixes[size]) + name;
    if (!QFileInfo::exists(path))
        return;
    QImage loaded;
    if (!loaded.load(path, "PNG"))
        throw ETallyportError(QStringLiteral("Cannot load the picture \"%1\"").arg(path));
    glyph = loaded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void TFormMain::CreateTextImage(const QString& text, QPixmap& png, int size) const
{
    QImage strip;
    int stripWidth = 0;
    int stripHeight = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QImage glyph;
        LoadCharImage(glyph, text.at(i), size);
        const int w = glyph.isNull() ? 0 : glyph.width();
        if (i == 0) {
            stripWidth = w;
            stripHeight = glyph.isNull() ? 0 : glyph.height();
        } else {
            stripWidth += w;
        }
        if (stripWidth <= 0 || stripHeight <= 0)
            continue;
        QImage grown(stripWidth, stripHeight, QImage::Format_ARGB32_Premultiplied);
        grown.fill(Qt::transparent);
        QPainter painter(&grown);
        if (!strip.isNull())
            painter.drawImage(0, 0, strip);
        if (w > 0)
            painter.drawImage(stripWidth - w, 0, glyph);
        painter.end();
        strip = grown;
    }
    if (!strip.isNull() && stripWidth > 0 && stripHeight > 0)
        png = QPixmap::fromImage(strip);
}
