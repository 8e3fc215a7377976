#include "widgets/FormConventions.h"

#include "widgets/StationAccess.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QRect>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>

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

void CentreOver(QWidget* form, const QWidget* over)
{
    if (!form || !over || !over->isVisible())
        return;
    const QRect frame = form->frameGeometry();
    form->move(over->frameGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2));
}

TWaitCursor::TWaitCursor()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QGuiApplication::sync();
}

TWaitCursor::~TWaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

void RunLongStep(const std::function<void()>& work)
{
    // The cursor's own sync hands the boxes' closing to the window system and handles what it
    // sends back; a window manager or a loaded machine may send the rest later, while the work
    // blocks. So every window shown, whichever lay under a box (the station behind the
    // administrator window, too), is painted again now and whole, and put on the screen before the
    // work starts. A window's repaint() alone paints only the window and its see-through children:
    // its opaque children (a list, a picture panel) stay as the backing store has them and are not
    // put on the screen again, so the box's picture would stay over them. Every widget is marked,
    // and one synchronous pass per window paints them all and puts them on the screen.
    TWaitCursor wait;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (widget->isVisible() && !widget->isWindow())
                widget->update();
        }
        window->repaint();
    }
    QGuiApplication::sync();
    work();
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
