// The station's backgrounds and the image buttons of the station and the password prompt, each
// in the states its button loads: "_off" at rest, "_over" under the mouse, "_on" pressed (for the
// mode buttons: the selected mode).
#include "Buttons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>

namespace skin {

// --- icons, each drawn into a square of the given centre and size --------------------------

void DrawGear(QPainter& p, const QPointF& c, qreal size, const QColor& colour)
{
    // Each tooth uses four corners: within every group of four, corners 1 and 2 sit at the outer
    // radius and form the tooth's top, while corners 0 and 3 sit at the root radius and form the
    // gaps. That makes 32 corners in all.
    const int teeth = 8;
    const qreal outer = size / 2;
    const qreal root = outer * 0.78;
    QPainterPath gear;
    for (int i = 0; i < teeth * 4; ++i) {
        // Angles advance by 11.25 degrees, starting half a step back, so corner 0 lies at -5.625
        // degrees and the first tooth's top spans 5.625 to 16.875 degrees.
        const qreal angle = (i - 0.5) * M_PI * 2 / (teeth * 4);
        const qreal radius = (i % 4 == 1 || i % 4 == 2) ? outer : root;
        const QPointF point(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
        if (i == 0)
            gear.moveTo(point);
        else
            gear.lineTo(point);
    }
    gear.closeSubpath();
    // The hole is added to the same path, and the odd-even rule leaves its inside unfilled.
    gear.addEllipse(c, outer * 0.34, outer * 0.34);
    gear.setFillRule(Qt::OddEvenFill);
    p.fillPath(gear, colour);
}

void DrawBook(QPainter& p, const QPointF& c, qreal size, const QColor& colour)
{
    // w is one page's width measured from the spine at c.x(); h is half the book's height.
    const qreal w = size / 2, h = size * 0.36;
    // Strokes scale with size but never drop below 2 pixels.
    QPen pen(colour, qMax(2.0, size / 16));
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath left, right;
    // The left page runs from the spine top along a curve to the outer top corner, down the outer
    // edge, and back along a curve to the spine bottom.
    left.moveTo(c.x(), c.y() - h + h * 0.15);
    left.quadTo(c.x() - w * 0.5, c.y() - h - h * 0.05, c.x() - w, c.y() - h + h * 0.05);
    left.lineTo(c.x() - w, c.y() + h);
    left.quadTo(c.x() - w * 0.5, c.y() + h - h * 0.1, c.x(), c.y() + h + h * 0.1);
    left.closeSubpath();
    // The right page is the left page mirrored about the spine: the spine is moved to x = 0, the
    // path is flipped horizontally, and the result is moved back.
    right = left;
    right.translate(-c.x(), 0);
    right = QTransform::fromScale(-1, 1).map(right);
    right.translate(c.x(), 0);
    p.drawPath(left);
    p.drawPath(right);
    // Lines of text on the pages.
    QPen thin(colour, qMax(1.0, size / 28));
    thin.setCapStyle(Qt::RoundCap);
    p.setPen(thin);
    for (int i = 0; i < 3; ++i) {
        // Three rows sit at -0.45h, 0 and +0.45h from the centre, each line sloping slightly down
        // towards the spine.
        const qreal y = c.y() - h * 0.45 + i * h * 0.45;
        p.drawLine(QPointF(c.x() - w * 0.78, y), QPointF(c.x() - w * 0.22, y + h * 0.04));
        p.drawLine(QPointF(c.x() + w * 0.22, y + h * 0.04), QPointF(c.x() + w * 0.78, y));
    }
}

void DrawQuestion(QPainter& p, const QPointF& c, qreal size, const QColor& colour)
{
    p.setPen(QPen(colour, qMax(2.0, size / 14)));
    p.setBrush(Qt::NoBrush);
    // The radius is reduced by half the pen width once the pen is size/14 wide, so the ring's
    // outer edge stays on the square's edge.
    p.drawEllipse(c, size / 2 - size / 28, size / 2 - size / 28);
    DrawCentredText(p, c, StationFont(size * 0.62), QStringLiteral("?"), colour);
}

// A door frame with an arrow: into the door for entry, out of it for exit.
static void DrawDoorArrow(QPainter& p, const QPointF& c, qreal size, const QColor& colour, bool entering)
{
    const qreal stroke = qMax(3.0, size / 12);
    QPen pen(colour, stroke);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal doorW = size * 0.42, doorH = size * 0.86;
    // For entry the door stands at the square's right edge so the arrow runs into it; for exit it
    // stands at the left edge so the arrow runs away from it.
    const qreal doorX = entering ? c.x() + size * 0.5 - doorW : c.x() - size * 0.5;
    const QRectF door(doorX, c.y() - doorH / 2, doorW, doorH);
    // An open frame: the side facing the arrow is left out.
    QPainterPath frame;
    // For entry the left side is open, with the top and bottom edges stopping 35% of the door's
    // width short of it; for exit the same shape opens to the right.
    if (entering) {
        frame.moveTo(door.left() + doorW * 0.35, door.top());
        frame.lineTo(door.right(), door.top());
        frame.lineTo(door.right(), door.bottom());
        frame.lineTo(door.left() + doorW * 0.35, door.bottom());
    } else {
        frame.moveTo(door.right() - doorW * 0.35, door.top());
        frame.lineTo(door.left(), door.top());
        frame.lineTo(door.left(), door.bottom());
        frame.lineTo(door.right() - doorW * 0.35, door.bottom());
    }
    p.drawPath(frame);
    // The arrow always points right: in through the door, or out of it.
    const qreal y = c.y();
    // Entry runs from the square's left edge to 0.18 past the centre, ending inside the door; exit
    // starts inside the door, just left of the centre, and runs to the right edge.
    const qreal from = entering ? c.x() - size * 0.5 : c.x() - size * 0.12;
    const qreal to = entering ? c.x() + size * 0.18 : c.x() + size * 0.5;
    const qreal head = size * 0.17;
    QPainterPath arrow;
    arrow.moveTo(from, y);
    arrow.lineTo(to, y);
    // The head is two strokes that meet at the tip, each reaching back by head in both x and y,
    // which gives 45-degree barbs.
    arrow.moveTo(to - head, y - head);
    arrow.lineTo(to, y);
    arrow.lineTo(to - head, y + head);
    p.drawPath(arrow);
}

void DrawCard(QPainter& p, const QPointF& c, qreal size, const QColor& colour)
{
    const qreal stroke = qMax(2.0, size / 20);
    p.setPen(QPen(colour, stroke));
    p.setBrush(Qt::NoBrush);
    // The card fills the lower left of the square, 0.62 by 0.42 of size, leaving room above and to
    // the right for the waves.
    const QRectF card(c.x() - size * 0.5, c.y() - size * 0.05, size * 0.62, size * 0.42);
    p.drawRoundedRect(card, size * 0.05, size * 0.05);
    p.drawLine(QPointF(card.left() + size * 0.08, card.bottom() - size * 0.1),
               QPointF(card.left() + size * 0.3, card.bottom() - size * 0.1));
    // Waves above the card: the touch.
    QPen wave(colour, stroke);
    wave.setCapStyle(Qt::RoundCap);
    p.setPen(wave);
    const QPointF origin(c.x() + size * 0.05, c.y() - size * 0.05);
    // Three arcs around a point just right of centre, with radii 0.13, 0.26 and 0.39 of size. Qt
    // measures angles in sixteenths of a degree, counterclockwise from three o'clock, so each arc
    // spans 10 to 80 degrees, up and to the right.
    for (int i = 1; i <= 3; ++i) {
        const qreal r = size * 0.13 * i;
        p.drawArc(QRectF(origin.x() - r, origin.y() - r, 2 * r, 2 * r), 10 * 16, 70 * 16);
    }
}

namespace {

// --- buttons ---------------------------------------------------------------------------------

// The station's square buttons on the navy background: a slightly lighter tile that lights up
// under the mouse and sinks when pressed.
TileLook StationTile(State state)
{
    // Over raises the border to 2.5 wide; On keeps that width and moves the content down a pixel.
    switch (state) {
    case State::Off:
        return {QColor(0x3E, 0x4F, 0x90),
                QColor(0x33, 0x42, 0x7C),
                QColor(0x55, 0x66, 0xA8),
                QColor(0xDC, 0xE2, 0xF6),
                1.5,
                {}};
    case State::Over:
        return {QColor(0x52, 0x65, 0xAE),
                QColor(0x44, 0x56, 0x98),
                QColor(0xA8, 0xB8, 0xF0),
                kTextLight,
                2.5,
                {}};
    case State::On:
    // Disable falls into the pressed look here because it shares the default branch.
    default:
        return {QColor(0x28, 0x34, 0x64),
                QColor(0x2E, 0x3B, 0x70),
                QColor(0xA8, 0xB8, 0xF0),
                kTextLight,
                2.5,
                {0, 1}};
    }
    return {};
}

void DrawStationButtons(const QDir& dir)
{
    // Close: a round button with a cross; red under the mouse.
    SaveButton(
        dir, QStringLiteral("btn_close"), 34, 34, 2, 15,
        [](State s) -> TileLook {
            // A 34x34 picture inset by 2 gives a 30x30 tile, and a radius of 15 makes it a circle.
            // At rest it is white at low alpha over the transparent image, so whatever lies behind
            // shows through.
            switch (s) {
            case State::Off:
                return {QColor(255, 255, 255, 28),
                        QColor(255, 255, 255, 18),
                        QColor(0xC8, 0xD0, 0xEE),
                        QColor(0xE4, 0xE8, 0xF8),
                        1.5,
                        {}};
            case State::Over:
                return {QColor(0xE0, 0x5A, 0x55),
                        QColor(0xC9, 0x44, 0x40),
                        QColor(0xF4, 0xB0, 0xAC),
                        QColor(0xFF, 0xFF, 0xFF),
                        1.5,
                        {}};
            case State::On:
            // Any state other than Off and Over, Disable included, takes the pressed look.
            default:
                return {QColor(0xA8, 0x33, 0x30),
                        QColor(0xB5, 0x3A, 0x36),
                        QColor(0xF4, 0xB0, 0xAC),
                        QColor(0xFF, 0xFF, 0xFF),
                        1.5,
                        {0, 1}};
            }
            return {};
        },
        [](QPainter& p, const QRectF& r, const TileLook& l, State) {
            QPen pen(l.content, 2.4);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            const QPointF c = r.center();
            // Each arm reaches a fifth of the tile width from the centre: a 30-wide tile gives 6,
            // so each stroke spans 12 by 12 pixels.
            const qreal a = r.width() * 0.2;
            p.drawLine(c + QPointF(-a, -a), c + QPointF(a, a));
            p.drawLine(c + QPointF(-a, a), c + QPointF(a, -a));
        });

    // With inset 6, the 203x201 picture gives a 191x189 tile; the gear is centred 40% of the way
    // down it and the label 80% down.
    SaveButton(dir, QStringLiteral("btn_config"), 203, 201, 6, 14, StationTile,
               [](QPainter& p, const QRectF& r, const TileLook& l, State) {
                   DrawGear(p, QPointF(r.center().x(), r.top() + r.height() * 0.40), r.height() * 0.40,
                            l.content);
                   DrawCentredText(p, QPointF(r.center().x(), r.top() + r.height() * 0.80), StationFont(24),
                                   QStringLiteral("管理者設定"), l.content);
               });

    // The smaller buttons use the same layout, with the icon near 38% of the tile's height and the
    // label at 80%.
    SaveButton(dir, QStringLiteral("btn_manual"), 101, 101, 4, 10, StationTile,
               [](QPainter& p, const QRectF& r, const TileLook& l, State) {
                   DrawBook(p, QPointF(r.center().x(), r.top() + r.height() * 0.38), r.height() * 0.44,
                            l.content);
                   DrawCentredText(p, QPointF(r.center().x(), r.top() + r.height() * 0.80), StationFont(14),
                                   QStringLiteral("マニュアル"), l.content);
               });

    SaveButton(dir, QStringLiteral("btn_qa"), 101, 100, 4, 10, StationTile,
               [](QPainter& p, const QRectF& r, const TileLook& l, State) {
                   DrawQuestion(p, QPointF(r.center().x(), r.top() + r.height() * 0.38), r.height() * 0.40,
                                l.content);
                   DrawCentredText(p, QPointF(r.center().x(), r.top() + r.height() * 0.80), StationFont(13),
                                   QStringLiteral("よくある質問"), l.content);
               });

    // Mode buttons: "_on" is the selected mode, in the mode's colour with a "選択中" badge.
    struct Mode
    {
        QString base, label, key;
        QColor accent;
        bool entering;
    };
    const Mode modes[] = {
        {QStringLiteral("btn_work_start"), QStringLiteral("入室"), QStringLiteral("1"), kEntryAccent, true},
        {QStringLiteral("btn_work_finish"), QStringLiteral("退室"), QStringLiteral("2"), kExitAccent, false},
    };
    for (const Mode& mode : modes) {
        // The colour is copied out so that the look lambda captures only the colour, not the whole
        // mode.
        const QColor accent = mode.accent;
        SaveButton(
            dir, mode.base, 236, 268, 6, 16,
            [accent](State s) -> TileLook {
                switch (s) {
                case State::Off:
                    return {QColor(0x3E, 0x4F, 0x90),
                            QColor(0x33, 0x42, 0x7C),
                            QColor(0x55, 0x66, 0xA8),
                            QColor(0xB8, 0xC2, 0xE6),
                            1.5,
                            {}};
                case State::Over:
                    return {QColor(0x4C, 0x5F, 0xA8),
                            QColor(0x40, 0x52, 0x94),
                            accent.lighter(125),
                            kTextLight,
                            4,
                            {}};
                // The selected mode fills the whole tile with the accent and uses white for border
                // and content; unlike the other pressed tiles, it does not shift its content.
                // Disable shares this branch.
                case State::On:
                default:
                    return {accent.lighter(112),
                            accent.darker(112),
                            QColor(0xFF, 0xFF, 0xFF),
                            QColor(0xFF, 0xFF, 0xFF),
                            4,
                            {}};
                }
                return {};
            },
            [mode](QPainter& p, const QRectF& r, const TileLook& l, State s) {
                // Only the selected picture gets the badge, an 84x26 rectangle 14 pixels below the
                // tile top; its radius of 13, half its height, makes the ends fully round.
                if (s == State::On) {
                    const QRectF badge(r.center().x() - 42, r.top() + 14, 84, 26);
                    p.setPen(Qt::NoPen);
                    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
                    p.drawRoundedRect(badge, 13, 13);
                    DrawCentredText(p, badge.center(), StationFont(15), QStringLiteral("選択中"),
                                    mode.accent.darker(120));
                }
                // The icon is 40% of the tile's width: 236 less two insets of 6 leaves 224, so the
                // icon is about 89.6.
                DrawDoorArrow(p, QPointF(r.center().x(), r.top() + r.height() * 0.38), r.width() * 0.40,
                              l.content, mode.entering);
                DrawCentredText(p, QPointF(r.center().x(), r.top() + r.height() * 0.72), StationFont(54),
                                mode.label, l.content);
                // The keyboard alternative: keys 1 and 2 select the modes as well.
                const QRectF key(r.center().x() - 15, r.bottom() - 40, 30, 26);
                // The key box is drawn in outline only, in the state's content colour.
                p.setPen(QPen(l.content, 1.5));
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(key, 5, 5);
                DrawCentredText(p, key.center(), StationFont(16), mode.key, l.content);
            });
    }
}

// The password prompt's buttons, on the dialog's light background (0xF8F7F5).
void DrawPromptButtons(const QDir& dir)
{
    // Both use the default states, so no disabled picture is written.
    SaveTextButton(dir, QStringLiteral("btn_auth"), 111, 25, Role::Primary, QStringLiteral("認証"));
    SaveTextButton(dir, QStringLiteral("btn_cancel"), 111, 25, Role::Neutral, QStringLiteral("キャンセル"));
}

// --- backgrounds -----------------------------------------------------------------------------

// x0 is where the plain layout's controls begin: 0 without the logo, 201 with it.
void DrawBackground(const QDir& dir, const QString& fileName, int width, int x0, bool withLogo)
{
    const int height = 604;
    // The image is not cleared first; the gradient fill below covers the whole rectangle and so
    // sets every pixel.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    Prepare(p);

    QLinearGradient back(0, 0, 0, height);
    back.setColorAt(0, kStationBack.lighter(106));
    back.setColorAt(1, kStationBack.darker(108));
    p.fillRect(image.rect(), back);

    if (withLogo) {
        // A side column for the customer's logo, with a light field behind the logo box
        // (1, 202, 201 x 200) so that any logo reads well.
        p.fillRect(QRectF(0, 0, x0, height), QColor(0x2C, 0x39, 0x6C));
        p.setPen(QPen(kPanelLine, 1));
        // At x0 - 0.5 a 1-pixel pen covers exactly pixel column x0 - 1, the last column of the
        // side strip.
        p.drawLine(QPointF(x0 - 0.5, 0), QPointF(x0 - 0.5, height));
        FillRounded(p, QRectF(1, 202, 200, 200), 8, QColor(0xF7, 0xF8, 0xFC), QColor(0xEC, 0xEF, 0xF7),
                    QColor(0xC8, 0xD0, 0xEA), 1);
    }

    // Clock panel behind the date (top 50) and the time (top 132, 89 high).
    FillRounded(p, QRectF(x0 + 10, 10, 453, 240), 14, kPanel.lighter(104), kPanel.darker(104), kPanelLine,
                1.5);
    p.setPen(QPen(QColor(0x4E, 0x5F, 0xA0, 160), 1));
    // The half-pixel y puts the translucent divider on row 104 alone.
    p.drawLine(QPointF(x0 + 40, 104.5), QPointF(x0 + 433, 104.5));
    DrawCentredText(p, QPointF(x0 + 236, 29), StationFont(14, QFont::Medium), QStringLiteral("入退室記録"),
                    kTextMuted);

    // Frame around the message area (panel at 1, 259, 469 x 74).
    p.setPen(QPen(kPanelLine, 1.5));
    p.setBrush(kMessagePanel);
    // This rectangle surrounds the message panel's area given above, so the stroke frames the
    // panel and the fill sits beneath it.
    p.drawRoundedRect(QRectF(x0 + 0.5, 258, 470, 76), 4, 4);

    // Name plate in the top right corner, beside the close button.
    const qreal plateX = x0 + 574;
    // The card icon sits slightly left of the plate's centre line and above the two text lines.
    DrawCard(p, QPointF(plateX - 6, 86), 62, kTextMuted);
    DrawCentredText(p, QPointF(plateX, 140), StationFont(30), QStringLiteral("タリポート"), kTextLight);
    DrawCentredText(p, QPointF(plateX, 172), StationFont(14, QFont::Medium),
                    QStringLiteral("入退室管理システム"), kTextMuted);

    // Free corner below the administrator button: how to stamp.
    const QRectF hint(x0 + 479, 409, 90, 189);
    // The hint panel is 90x189, and everything in it is placed from its top edge.
    FillRounded(p, hint, 10, QColor(0x2E, 0x3B, 0x70), QColor(0x2A, 0x36, 0x68), kPanelLine, 1);
    DrawCard(p, QPointF(hint.center().x() + 4, hint.top() + 56), 56, kTextLight);
    const QString lines[] = {QStringLiteral("カードを"), QStringLiteral("かざして"),
                             QStringLiteral("ください")};
    for (int i = 0; i < 3; ++i)
        DrawCentredText(p, QPointF(hint.center().x(), hint.top() + 118 + i * 22), StationFont(15), lines[i],
                        kTextLight);
    // The painter is ended before the image is written so that all drawing has reached it.
    p.end();
    SavePng(image, dir, fileName);
}

} // namespace

void DrawStation(const QDir& imgDir)
{
    // The plain background is 677 wide and the logo version 878, exactly 201 wider, matching x0.
    // Every element placed relative to x0 therefore sits the same way beside the logo column.
    DrawBackground(imgDir, QStringLiteral("bgNomal.png"), 677, 0, false);
    DrawBackground(imgDir, QStringLiteral("bgLogo.png"), 878, 201, true);
    DrawStationButtons(imgDir);
    DrawPromptButtons(imgDir);
}

} // namespace skin
