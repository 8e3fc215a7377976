/*
 * Renders button pictures as PNG files, one per state, each named by a base name plus that state's
 * ending. SaveButton drives every button: for each requested state it opens a fresh transparent
 * image, asks the look callback for a TileLook, fills the rounded tile, hands the tile moved by
 * the look's shift to the content callback, and saves. DialogLook turns a role and a state into
 * colours built on RoleColour. SaveTextButton and SaveIconTextButton plug DialogLook and
 * label-drawing content into SaveButton.
 */
#include "Buttons.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace skin {

// SaveButton appends this suffix to the base name, so each state writes its own file; the empty
// string after the switch is reached only for a value outside the four enumerators.
QString Ending(State state)
{
    switch (state) {
    case State::Off:
        return QStringLiteral("_off.png");
    case State::Over:
        return QStringLiteral("_over.png");
    case State::On:
        return QStringLiteral("_on.png");
    case State::Disable:
        return QStringLiteral("_disable.png");
    }
    return {};
}

void Prepare(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

void FillRounded(QPainter& p, const QRectF& r, qreal radius, const QColor& top, const QColor& bottom,
                 const QColor& border, qreal borderWidth)
{
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    // Shrinking by half the border width keeps the stroke, which is centred on the path, inside r:
    // for r from 0 to 34 with width 1.5 the path runs from 0.75 to 33.25 and the stroke covers 0
    // to 34.
    const QRectF inner = r.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    p.setBrush(gradient);
    if (borderWidth > 0)
        p.setPen(QPen(border, borderWidth));
    else
        p.setPen(Qt::NoPen);
    p.drawRoundedRect(inner, radius, radius);
}

void DrawCentredText(QPainter& p, const QPointF& centre, const QFont& font, const QString& text,
                     const QColor& colour)
{
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF ink = path.boundingRect();
    // Moving the ink centre onto the target centres what is actually drawn: ink centred at (21,
    // -5) and a target of (55, 12) shift the path by (34, 17).
    path.translate(centre.x() - ink.center().x(), centre.y() - ink.center().y());
    p.fillPath(path, colour);
}

void SaveButton(const QDir& dir, const QString& base, int w, int h, qreal inset, qreal radius,
                const std::function<TileLook(State)>& look, const Content& content,
                const std::vector<State>& states)
{
    for (State state : states) {
        // Each state starts from a new transparent image, so nothing drawn for one state carries
        // into the next.
        QImage image = NewImage(w, h);
        QPainter p(&image);
        Prepare(p);
        const TileLook l = look(state);
        // A 111x25 picture with inset 0.5 gives a tile at (0.5, 0.5) sized 110x24.
        const QRectF tile = QRectF(0, 0, w, h).adjusted(inset, inset, -inset, -inset);
        FillRounded(p, tile, radius, l.top, l.bottom, l.border, l.borderWidth);
        // Only the content is moved, not the tile, so a shift of (0, 1) makes the label or icon
        // sink one pixel inside an unmoved tile.
        content(p, tile.translated(l.shift), l, state);
        // The painter is ended before saving so that all drawing has reached the image.
        p.end();
        SavePng(image, dir, base + Ending(state));
    }
}

QColor RoleColour(Role role)
{
    switch (role) {
    case Role::Primary:
        return QColor(0x3E, 0x5F, 0xAF);
    case Role::Danger:
        return QColor(0xC2, 0x45, 0x3F);
    case Role::Neutral:
        return QColor(0x7A, 0x84, 0x95);
    case Role::Output:
        return QColor(0x1F, 0x85, 0x7E);
    case Role::Secondary:
        return QColor(0x3E, 0x5F, 0xAF);
    }
    return {};
}

TileLook DialogLook(Role role, State state)
{
    const QColor fill = RoleColour(role);
    const QColor white(0xFF, 0xFF, 0xFF);
    // Disable is checked before the role, so every role, Secondary included, gets the same grey
    // look.
    if (state == State::Disable) {
        // Flat and pale: plainly not clickable, the label still readable.
        return {QColor(0xE1, 0xE3, 0xE7),
                QColor(0xD9, 0xDC, 0xE1),
                QColor(0xC4, 0xC8, 0xCF),
                QColor(0x98, 0x9E, 0xA8),
                1,
                {}};
    }
    // The default branch covers On, the only state left once Disable has returned.
    if (role == Role::Secondary) {
        switch (state) {
        case State::Off:
            return {white, QColor(0xEE, 0xF1, 0xF8), fill.lighter(130), fill.darker(110), 1, {}};
        case State::Over:
            return {QColor(0xEA, 0xF0, 0xFD), QColor(0xD9, 0xE3, 0xF8), fill, fill.darker(115), 1.5, {}};
        default:
            return {QColor(0xC9, 0xD5, 0xF0),
                    QColor(0xD6, 0xDF, 0xF4),
                    fill.darker(115),
                    fill.darker(125),
                    1.5,
                    {0, 1}};
        }
    }
    switch (state) {
    case State::Off:
        return {fill.lighter(108), fill.darker(106), fill.darker(125), white, 1, {}};
    case State::Over:
        return {fill.lighter(130), fill.lighter(112), fill.darker(115), white, 1, {}};
    default:
        return {fill.darker(125), fill.darker(112), fill.darker(140), white, 1, {0, 1}};
    }
}

namespace {

std::vector<State> StatesOf(bool withDisable)
{
    if (withDisable)
        return {State::Off, State::Over, State::On, State::Disable};
    return {State::Off, State::Over, State::On};
}

// The radius is a fifth of the height but at most 4: a height of 25 gives 4, a height of 15 gives
// 3.
qreal Radius(int h)
{
    return qMin<qreal>(4, h / 5.0);
}

} // namespace

void SaveTextButton(const QDir& dir, const QString& base, int w, int h, Role role, const QString& label,
                    bool withDisable, qreal fontPx)
{
    SaveButton(
        dir, base, w, h, 0.5, Radius(h), [role](State s) { return DialogLook(role, s); },
        [label, fontPx](QPainter& p, const QRectF& r, const TileLook& l, State) {
            DrawCentredText(p, r.center(), DialogFont(fontPx), label, l.content);
        },
        StatesOf(withDisable));
}

void SaveIconTextButton(const QDir& dir, const QString& base, int w, int h, Role role, const QString& label,
                        const Icon& icon, bool withDisable, qreal fontPx)
{
    SaveButton(
        dir, base, w, h, 0.5, Radius(h), [role](State s) { return DialogLook(role, s); },
        [label, fontPx, icon](QPainter& p, const QRectF& r, const TileLook& l, State) {
            // Icon and label as one group, centred on the tile.
            const QFont font = DialogFont(fontPx);
            QPainterPath path;
            path.addText(0, 0, font, label);
            // Example: a 24-high tile gives a 14.4 icon; with a 40-wide label the group is 59.4
            // wide, so on a tile centred at 55.5 it starts at 25.8, the icon is centred at 33 and
            // the label at 65.2.
            const qreal iconSize = r.height() * 0.6;
            const qreal gap = 5;
            const qreal total = iconSize + gap + path.boundingRect().width();
            const qreal left = r.center().x() - total / 2;
            icon(p, QPointF(left + iconSize / 2, r.center().y()), iconSize, l.content);
            DrawCentredText(p,
                            QPointF(left + iconSize + gap + path.boundingRect().width() / 2, r.center().y()),
                            font, label, l.content);
        },
        StatesOf(withDisable));
}

void DrawArrowTriangle(QPainter& p, const QPointF& c, qreal size, qreal widthRatio, qreal heightRatio,
                       const QColor& colour, bool left)
{
    const qreal w = size * widthRatio, h = size * heightRatio;
    // The tip sits half the width towards the pointing side and the base half the width the other
    // way: size 15 with ratios 0.38 and 0.6 gives a triangle 5.7 wide and 9 high.
    const qreal tip = left ? -w / 2 : w / 2;
    QPainterPath t;
    t.moveTo(c.x() + tip, c.y());
    t.lineTo(c.x() - tip, c.y() - h / 2);
    t.lineTo(c.x() - tip, c.y() + h / 2);
    t.closeSubpath();
    p.fillPath(t, colour);
}

} // namespace skin
