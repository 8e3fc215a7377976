#include "widgets/FormConventions.h"

#include "widgets/StationAccess.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMargins>
#include <QMouseEvent>
#include <QPalette>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

QFont MakeFont(const QStringList& families, int pixelSize)
{
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    return font;
}

std::function<bool()>& TopMostSource()
{
    static std::function<bool()> source;
    return source;
}

// Watches the text part of a date or time field. The press has placed the caret by the time the
// button comes up, and the field has taken that caret's section as its current one; a drag or a
// double click has made its own selection, which stays.
class TSectionClickSelector : public QObject
{
public:
    TSectionClickSelector(QDateTimeEdit* picker, QLineEdit* text)
        : QObject(picker), FPicker(picker), FText(text)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == FText && event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !FText->hasSelectedText())
            FPicker->setSelectedSection(FPicker->currentSection());
        return false;
    }

private:
    QDateTimeEdit* FPicker;
    QLineEdit* FText;
};

} // namespace

void SetFormTopMost(QWidget* form, bool topMost)
{
    if (!form)
        return;
    Qt::WindowFlags flags = form->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, topMost);
    if (flags == form->windowFlags())
        return;
    // QWidget::setWindowFlags would hide the window (and so end a running modal loop); change
    // the flag on the native window in place instead and keep the widget's record in step.
    form->overrideWindowFlags(flags);
    if (QWindow* window = form->windowHandle())
        window->setFlags(flags);
}

void SetFormTopMost(QWidget* form)
{
    const auto& source = TopMostSource();
    SetFormTopMost(form, source && source());
}

void SetTopMostSource(std::function<bool()> isBackColor)
{
    TopMostSource() = std::move(isBackColor);
}

QColor GetEditColor(bool enabled)
{
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Active, enabled ? QPalette::Base : QPalette::Button);
}

void SetEditEnabled(QLineEdit* edit, bool enabled)
{
    edit->setEnabled(enabled);
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, GetEditColor(enabled));
    edit->setPalette(pal);
}

namespace {

const char* const kTypingLimitProperty = "tallyportTypingLimit";

int TypingLimit(const QLineEdit* edit)
{
    const QVariant limit = edit->property(kTypingLimitProperty);
    return limit.isValid() ? limit.toInt() : edit->maxLength();
}

} // namespace

void SetTypingLimit(QLineEdit* edit, int limit)
{
    const bool first = !edit->property(kTypingLimitProperty).isValid();
    edit->setProperty(kTypingLimitProperty, limit);
    edit->setMaxLength(static_cast<int>(std::max<qsizetype>(limit, edit->text().size())));
    if (!first)
        return;
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] {
        const int limit = TypingLimit(edit);
        if (edit->text().size() > limit || edit->maxLength() == limit)
            return;
        // Setting the length sets the text again, which puts the caret at the end.
        const int caret = edit->cursorPosition();
        edit->setMaxLength(limit);
        edit->setCursorPosition(caret);
    });
}

void SetStoredText(QLineEdit* edit, const QString& text)
{
    const int length = static_cast<int>(std::max<qsizetype>(TypingLimit(edit), text.size()));
    // Raised before the text goes in, lowered after: setting the length cuts a longer text.
    if (length > edit->maxLength())
        edit->setMaxLength(length);
    edit->setText(text);
    if (length < edit->maxLength())
        edit->setMaxLength(length);
    // A text wider than the edit shows its beginning, as a read-only ID must.
    edit->setCursorPosition(0);
}

void KeepSelectionVisible(QWidget* list)
{
    QPalette pal = list->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    list->setPalette(pal);
}

QColor ColorFromBgr(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

int BgrFromColor(const QColor& color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

QColor DialogBackgroundColor()
{
    return ColorFromBgr(0x00F8F7F5);
}

QColor ButtonFaceColor()
{
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Button);
}

QFont DialogFont(int pixelSize)
{
    return MakeFont(
        {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")},
        pixelSize);
}

QFont FixedDialogFont(int pixelSize)
{
    return MakeFont({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic")}, pixelSize);
}

void CentreOverMainForm(QWidget* form)
{
    if (!form)
        return;
    QWidget* over = StationAccess().MainForm();
    if (!over || over == form || !over->isVisible())
        over = form->parentWidget() ? form->parentWidget()->window() : nullptr;
    CentreOver(form, over);
}

namespace {

// A frame's border or title bar is never this wide; a report beyond it is no frame.
constexpr int kLargestFrameMargin = 100;
// What is allowed for a frame not reported yet: a title bar of common desktops and a border.
const QMargins kFrameAllowance(8, 40, 8, 8);

QMargins FrameMargins(const QRect& frame, const QRect& client)
{
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

bool PlausibleMargins(const QMargins& m)
{
    for (const int side : {m.left(), m.top(), m.right(), m.bottom()}) {
        if (side < 0 || side > kLargestFrameMargin)
            return false;
    }
    return true;
}

bool Frameless(const QWidget* window)
{
    return window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

// The frame reported around a window on show, when it is one (a decorated window not yet framed
// reports none).
bool ReportedFrame(const QWidget* window, QMargins& margins)
{
    if (!window->isVisible())
        return false;
    margins = FrameMargins(window->frameGeometry(), window->geometry());
    return PlausibleMargins(margins) && (Frameless(window) || !margins.isNull());
}

// What the frame of form will take round it: its own reported frame, else the frame of another
// decorated window on show, else the allowance. known tells whether it was reported.
QMargins ExpectedFrame(const QWidget* form, bool& known)
{
    known = true;
    QMargins margins;
    if (Frameless(form))
        return {};
    if (ReportedFrame(form, margins))
        return margins;
    known = false;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != form && !Frameless(window) && ReportedFrame(window, margins))
            return margins;
    }
    return kFrameAllowance;
}

// Keeps a window where it was placed while the window manager takes it over. Until its frame is
// reported, the toolkit takes positions from the manager's notices as they come, and some name
// the place before the last move or the window's place inside the new frame (0, 0); the next
// resize of the window then really moves it there, to the screen's corner or half over the
// station. Such a move back is undone; a move by the user (after a press on the window) or any
// move after the settling time stays.
const QString kPlacementKeeper = QStringLiteral("tallyportPlacementKeeper");

class TPlacementKeeper : public QObject
{
public:
    TPlacementKeeper(QWidget* form, const QPoint& client) : QObject(form), FForm(form), FClient(client)
    {
        setObjectName(kPlacementKeeper);
        FSince.start();
        form->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != FForm)
            return false;
        const bool settled = FSince.hasExpired(kSettlingMs);
        if (settled || event->type() == QEvent::Hide || event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::NonClientAreaMouseButtonPress) {
            deleteLater();
            FForm->removeEventFilter(this);
            return false;
        }
        if (event->type() == QEvent::Move && event->spontaneous() && FForm->geometry().topLeft() != FClient) {
            QTimer::singleShot(0, this, [this] {
                if (FForm->geometry().topLeft() != FClient)
                    FForm->move(FClient - (FForm->geometry().topLeft() - FForm->pos()));
            });
        }
        return false;
    }

private:
    static constexpr int kSettlingMs = 1500;
    QWidget* FForm;
    QPoint FClient;
    QElapsedTimer FSince;
};

} // namespace

QRect TrustedFrameGeometry(const QWidget* window)
{
    const QRect client = window->geometry();
    const QRect frame = window->frameGeometry();
    return PlausibleMargins(FrameMargins(frame, client)) ? frame : client;
}

void CentreOver(QWidget* form, const QWidget* over)
{
    if (!form)
        return;
    QRect owner;
    if (over && over->isVisible())
        owner = TrustedFrameGeometry(over);
    const QScreen* screen = nullptr;
    if (owner.isValid())
        screen = QGuiApplication::screenAt(owner.center());
    if (!screen)
        screen = over && over->isVisible() ? over->screen() : form->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    if (!owner.isValid() || !owner.intersects(area))
        owner = area;

    // Centred as the frame when it is known or the window manager will place the frame (a window
    // not created yet), else as the window; kept within the area with the frame (or what is
    // allowed for it) round it, its top left first when it is larger.
    bool known = false;
    const QMargins margins = ExpectedFrame(form, known);
    const bool created = form->testAttribute(Qt::WA_WState_Created);
    const QMargins centred = known || !created ? margins : QMargins();
    QRect frame(QPoint(), form->size().grownBy(centred));
    frame.moveCenter(owner.center());
    QPoint client = frame.topLeft() + QPoint(centred.left(), centred.top());
    const QRect room = area.marginsRemoved(margins);
    client.setX(std::max(std::min(client.x(), room.right() + 1 - form->width()), room.left()));
    client.setY(std::max(std::min(client.y(), room.bottom() + 1 - form->height()), room.top()));

    // move() takes the frame's place: once the window is created, the frame reported so far
    // (none before the window manager has framed it); before, the frame the window will get.
    if (created)
        form->move(client - (form->geometry().topLeft() - form->pos()));
    else
        form->move(client - QPoint(margins.left(), margins.top()));
    for (QObject* keeper : form->findChildren<QObject*>(kPlacementKeeper, Qt::FindDirectChildrenOnly)) {
        form->removeEventFilter(keeper);
        delete keeper;
    }
    if (!Frameless(form) && !known)
        new TPlacementKeeper(form, form->geometry().topLeft());
}

TWaitCursor::TWaitCursor()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Hands the cursor to the window system. The user's input stays queued: a click that came
    // while the cursor changed must not press a button before the work under it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TWaitCursor::~TWaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

namespace {

// The user's input that reaches the program while a long step gets ready: held back and handed
// on, in its order, once the step is over. The window system's own queue keeps its input by
// itself while the step processes events without the user's input; this catches what was
// already handed to Qt as events of its own.
class THeldInput : public QObject
{
public:
    THeldInput() { qApp->installEventFilter(this); }
    ~THeldInput() override
    {
        Stop();
        for (auto& [receiver, event] : FHeld) {
            if (receiver)
                QCoreApplication::postEvent(receiver, event.release());
        }
    }
    THeldInput(const THeldInput&) = delete;
    THeldInput& operator=(const THeldInput&) = delete;

    // From here on input goes its usual way (the work itself may open a window of its own); what
    // was held waits for the end.
    void Stop() { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::ContextMenu:
            FHeld.emplace_back(QPointer<QObject>(watched), std::unique_ptr<QEvent>(event->clone()));
            return true;
        default:
            return false;
        }
    }

private:
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> FHeld;
};

} // namespace

void RunLongStep(const std::function<void()>& work)
{
    // Every window shown, whichever lay under a box (the station behind the administrator window,
    // too), is painted again now and whole, and put on the screen before the work starts: a window
    // manager or a loaded machine may send the exposes of the boxes' closing later, while the work
    // blocks. A window's repaint() alone paints only the window and its see-through children: its
    // opaque children (a list, a picture panel) stay as the backing store has them and are not put
    // on the screen again, so the box's picture would stay over them. Every widget is marked, and
    // one synchronous pass per window paints them all and puts them on the screen.
    // While it waits for that, only painting and the window system's own events pass: a click that
    // came while the box closed must not press another button before the work, nor be lost.
    THeldInput held;
    const TWaitCursor wait;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (widget->isVisible() && !widget->isWindow())
                widget->update();
        }
        window->repaint();
    }
    // Hands the cursor and the pictures to the window system.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    held.Stop();
    work();
}

TWaitCursorUntilShown::TWaitCursorUntilShown(QWidget* next)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    SetNext(next);
}

void TWaitCursorUntilShown::SetNext(QWidget* next)
{
    FNext = next;
    if (FNext && !FRestored)
        qApp->installEventFilter(this);
}

TWaitCursorUntilShown::~TWaitCursorUntilShown()
{
    Restore();
}

bool TWaitCursorUntilShown::eventFilter(QObject* watched, QEvent* event)
{
    // The window's first paint is under way: the cursor goes once the pass has put it on the
    // screen, with the next turn of the event loop.
    if (event->type() == QEvent::Paint && !FRestored && watched->isWidgetType() && FNext &&
        static_cast<QWidget*>(watched)->window() == FNext) {
        qApp->removeEventFilter(this);
        QMetaObject::invokeMethod(this, &TWaitCursorUntilShown::Restore, Qt::QueuedConnection);
    }
    return false;
}

void TWaitCursorUntilShown::Restore()
{
    if (FRestored)
        return;
    FRestored = true;
    qApp->removeEventFilter(this);
    QGuiApplication::restoreOverrideCursor();
}

int CaretBeforeRefusedChange(int caret, qsizetype changedSize, qsizetype storedSize)
{
    return static_cast<int>(std::clamp<qsizetype>(caret - (changedSize - storedSize), 0, storedSize));
}

void SelectSectionOnClick(QDateTimeEdit* picker)
{
    // The field's text part is its own line edit, which receives the mouse.
    auto* text = picker->findChild<QLineEdit*>();
    if (text)
        text->installEventFilter(new TSectionClickSelector(picker, text));
}

QString DataLoadFailedQuestion()
{
    return QStringLiteral("保存データが破損しているか別アプリケーションによりロックされているためデータの読"
                          "み込みに失敗しました。\r\n\r\n") +
           QStringLiteral(
               "保持しているデータを消去しバックアップから復元を行う場合は、[はい]を選択してください。");
}

QString ProgramEndsMessage(const QString& reason)
{
    return reason + QStringLiteral("\r\n\r\nプログラムを終了します。");
}
