#include "widgets/ImageButton.h"

#include "platform/AppPaths.h"
#include "records/TallyportError.h"
#include "records/UnitCommonProcess.h"
#include "widgets/MessageDialogs.h"
#include "widgets/PictureLoader.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QStyle>
#include <exception>

namespace {

std::function<QString()>& FolderProvider()
{
    static std::function<QString()> provider;
    return provider;
}

// Picture files already reported as undecodable. The box is modal: closing it hands the pointer
// back to the button, whose next enter would report the same file again, box after box.
QSet<QString>& ReportedPictures()
{
    static QSet<QString> reported;
    return reported;
}

} // namespace

TImageButton::TImageButton(QWidget* parent) : QLabel(parent) {}

TImageButton::TImageButton(const QString& baseName, QWidget* parent) : QLabel(parent), FBaseName(baseName) {}

QString TImageButton::BaseName() const
{
    return FBaseNameRule ? FBaseNameRule() : FBaseName;
}

void TImageButton::SetBaseName(const QString& baseName)
{
    FBaseName = baseName;
}

void TImageButton::SetBaseNameRule(std::function<QString()> rule)
{
    FBaseNameRule = std::move(rule);
}

void TImageButton::SetSelectedCheck(std::function<bool()> isSelected)
{
    FIsSelected = std::move(isSelected);
}

void TImageButton::SetModeButton(std::function<bool()> isSelected)
{
    FIsSelected = std::move(isSelected);
    FReleasePicture = NoPressRelease;
}

void TImageButton::SetPageButton(std::function<bool()> isSelected)
{
    FIsSelected = std::move(isSelected);
    FReleasePicture = ReleaseOver;
}

QString TImageButton::StateEnding(TPictureState state)
{
    switch (state) {
    case Off:
        return QStringLiteral("_off.png");
    case Over:
        return QStringLiteral("_over.png");
    case On:
        return QStringLiteral("_on.png");
    case Disable:
        return QStringLiteral("_disable.png");
    }
    return {};
}

void TImageButton::SetImageFolderProvider(std::function<QString()> provider)
{
    FolderProvider() = std::move(provider);
}

QString TImageButton::ImageFolder()
{
    const QString folder = FolderProvider() ? FolderProvider()() : ProgramDir() + QStringLiteral("img/");
    return folder.isEmpty() ? folder : IncludeTrailingPathDelimiter(folder);
}

QString TImageButton::StatePictureFile(TPictureState state) const
{
    return ImageFolder() + BaseName() + StateEnding(state);
}

void TImageButton::LoadStatePicture(TPictureState state)
{
    LoadPictureIfExists(this, StatePictureFile(state));
}

void TImageButton::ShowPicture(TPictureState state)
{
    if (FHasDisablePicture && !isEnabled())
        state = Disable;
    ShowStatePicture(state);
}

void TImageButton::ShowStatePicture(TPictureState state)
{
    const QString file = StatePictureFile(state);
    // A file already reported keeps the picture shown before, without reading it again at every
    // enter and press.
    if (ReportedPictures().contains(file))
        return;
    try {
        LoadPictureIfExists(this, file);
    } catch (const std::exception&) {
        // A damaged picture file must not unwind through the event loop: report it the way the
        // program reports any failed action, and keep the picture shown before.
        ReportedPictures().insert(file);
        ShowErrorMessage(ExceptionText(), window());
    }
}

void TImageButton::ShowRestingPicture()
{
    ShowPicture(FIsSelected && FIsSelected() ? On : Off);
}

void TImageButton::enterEvent(QEnterEvent* event)
{
    ShowPicture(Over);
    event->accept();
}

void TImageButton::leaveEvent(QEvent* event)
{
    ShowRestingPicture();
    event->accept();
}

void TImageButton::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press makes this button the mouse grabber, so the release comes here even
    // when it happens outside.
    event->accept();
    if (event->button() == Qt::LeftButton)
        FLeftPressed = true;
    if (FReleasePicture != NoPressRelease)
        ShowPicture(On);
}

void TImageButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const bool click =
        event->button() == Qt::LeftButton && FLeftPressed && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        FLeftPressed = false;
    if (click) {
        // The click's handler may close or even delete the window this button lives in.
        const QPointer<TImageButton> self(this);
        Q_EMIT clicked();
        if (!self)
            return;
    }
    switch (FReleasePicture) {
    case ReleaseOff:
        ShowPicture(Off);
        break;
    case ReleaseOver:
        ShowPicture(Over);
        break;
    case NoPressRelease:
        break;
    }
}

void TImageButton::paintEvent(QPaintEvent* event)
{
    const QPixmap picture = pixmap();
    if (picture.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    // QLabel would hand a disabled label's picture to the style, which greys it; the pictures
    // already carry their disabled look, so they are drawn exactly as the files hold them.
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QRect placed =
        QStyle::alignedRect(layoutDirection(), alignment(), picture.deviceIndependentSize().toSize(), area);
    painter.drawPixmap(placed.topLeft(), picture);
}
