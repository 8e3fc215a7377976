#include "widgets/ImageButton.h"

#include "platform/AppPaths.h"
#include "records/TallyportError.h"
#include "records/UnitCommonProcess.h"
#include "widgets/MessageDialogs.h"
#include "widgets/PictureLoader.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointer>
#include <exception>

namespace {

std::function<QString()>& FolderProvider()
{
    static std::function<QString()> provider;
    return provider;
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
    try {
        LoadStatePicture(state);
    } catch (const std::exception&) {
        // A damaged picture file must not unwind through the event loop: report it the way the
        // program reports any failed action, and keep the picture shown before.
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
