/*
 * Gives each titled group box under root, root included, a style sheet that starts its frame half
 * a text line down, so the title sits on the frame's top line.
 */
#include "widgets/GroupBoxTitles.h"

#include <QFontMetrics>
#include <QGroupBox>

void PlaceGroupBoxTitlesOnFrames(QWidget* root)
{
    if (!root)
        return;
    QList<QGroupBox*> boxes = root->findChildren<QGroupBox*>();
    // findChildren returns descendants only, so a root that is itself a box is added here.
    if (auto* self = qobject_cast<QGroupBox*>(root))
        boxes.prepend(self);
    for (QGroupBox* box : boxes) {
        if (box->title().isEmpty())
            continue;
        // The sheet names only boxes marked here, so an untitled box inside keeps its own look.
        box->setProperty("titleOnFrame", true);
        // A 20-pixel line height gives a 10-pixel top margin.
        const int half = QFontMetrics(box->font()).height() / 2;
        box->setStyleSheet(
            QStringLiteral("QGroupBox[titleOnFrame=\"true\"] { border: 1px solid palette(mid);"
                           " border-radius: 3px; margin-top: %1px; }"
                           "QGroupBox[titleOnFrame=\"true\"]::title { subcontrol-origin: margin;"
                           " subcontrol-position: top left; left: 8px; padding: 0px 2px; }")
                .arg(half));
    }
}
