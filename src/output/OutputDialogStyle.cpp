/*
 * Helpers for the output dialogs. One moves a dialog so its centre lies on the centre of the
 * visible top-level window named FormMain, and leaves the dialog where it is when there is no such
 * window. The other sets the 20-pixel dialog font and, optionally, a light filled background.
 */
#include "output/OutputDialogStyle.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QWidget>

void CentreOverMainWindow(QWidget* form)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != form && w->objectName() == QLatin1String("FormMain") && w->isVisible()) {
            form->move(w->geometry().center() - form->rect().center());
            return;
        }
    }
}

void ApplyOutputDialogStyle(QWidget* form, bool dialogBackground)
{
    QFont font;
    font.setFamilies(
        {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    font.setPixelSize(20);
    form->setFont(font);
    if (dialogBackground) {
        form->setAutoFillBackground(true);
        QPalette pal = form->palette();
        pal.setColor(QPalette::Window, QColor(0xF5, 0xF7, 0xF8));
        form->setPalette(pal);
    }
}
