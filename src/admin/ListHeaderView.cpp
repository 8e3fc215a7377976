#include "admin/ListHeaderView.h"

#include "widgets/FormConventions.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The themed header's border and the frame inside it: the cells leave a one-pixel edge at the
// top and left and a two-pixel edge at the right and bottom of the header.
constexpr int kBorder = 1;
constexpr int kFrameInside = 2;
constexpr int kCaptionMargin = 4;

QFont CaptionFont()
{
    QFont font = DialogFont();
    font.setPointSize(14);
    return font;
}

} // namespace

TListHeaderView::TListHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setFont(CaptionFont());
    setHighlightSections(false);
    // Columns read from the left unless the list's model aligns a caption otherwise.
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A column dragged to nothing stays at nothing, and comes back so from the settings.
    setMinimumSectionSize(0);
}

QColor TListHeaderView::CellColor()
{
    return QColor(0xDD, 0xDD, 0xDD);
}

void TListHeaderView::paintEvent(QPaintEvent* event)
{
    QHeaderView::paintEvent(event);
    DrawListHeader();
}

void TListHeaderView::DrawListHeader()
{
    QPainter painter(viewport());
    const QRect client = viewport()->rect();
    const int bottom = client.height() - kFrameInside; // exclusive
    painter.setFont(CaptionFont());
    painter.setPen(Qt::black);
    const QFontMetrics metrics(painter.font());

    int x = -offset();
    for (int visual = 0; visual < count(); ++visual) {
        const int logical = logicalIndex(visual);
        if (isSectionHidden(logical))
            continue;
        const int w = sectionSize(logical);
        const QRect cell(QPoint(x + kBorder, kBorder), QPoint(x + w - kFrameInside - 1, bottom - 1));
        if (cell.isValid())
            painter.fillRect(cell, CellColor());

        QRect textRect = cell.adjusted(kCaptionMargin, 0, -kCaptionMargin, 0);
        if (FPressed && logical == FPressedColumn)
            textRect.translate(1, 1);
        if (textRect.width() > 0) {
            const QString caption =
                model() ? model()->headerData(logical, orientation()).toString() : QString();
            Qt::Alignment align = defaultAlignment() & Qt::AlignHorizontal_Mask;
            if (model()) {
                const QVariant a = model()->headerData(logical, orientation(), Qt::TextAlignmentRole);
                if (a.isValid())
                    align = Qt::Alignment(a.toInt()) & Qt::AlignHorizontal_Mask;
            }
            painter.drawText(textRect, int(align | Qt::AlignVCenter | Qt::TextSingleLine),
                             metrics.elidedText(caption, Qt::ElideRight, textRect.width()));
        }
        x += w;
    }
    const QRect rest(QPoint(x + kBorder, kBorder), QPoint(client.right(), bottom - 1));
    if (rest.isValid())
        painter.fillRect(rest, CellColor());
}

void TListHeaderView::mousePressEvent(QMouseEvent* event)
{
    QHeaderView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        FPressed = true;
        FPressedColumn = logicalIndexAt(event->position().toPoint());
        viewport()->update();
    }
}

void TListHeaderView::mouseReleaseEvent(QMouseEvent* event)
{
    QHeaderView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        FPressed = false;
        viewport()->update();
    }
}
