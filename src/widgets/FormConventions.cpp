#include "widgets/FormConventions.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>
#include <QWindow>

namespace {

std::function<bool()>& TopMostSource()
{
    static std::function<bool()> source;
    return source;
}

}  // namespace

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
