#pragma once

// Drawing pieces that every button picture shares: the state endings, rounded tiles, centred
// text and the two families of buttons (the navy tiles of the station and the administrator
// menu, the coloured text buttons of the light dialogs and pages).

#include "Skin.h"

#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <vector>

namespace skin {

enum class State
{
    Off,
    Over,
    On,
    Disable
};

QString Ending(State state);

void Prepare(QPainter& p);

void FillRounded(QPainter& p, const QRectF& r, qreal radius, const QColor& top, const QColor& bottom,
                 const QColor& border, qreal borderWidth);

// Text centred on a point, drawn as a path so that it is placed the same way at every size.
void DrawCentredText(QPainter& p, const QPointF& centre, const QFont& font, const QString& text,
                     const QColor& colour);

// The look of one state of a tile.
struct TileLook
{
    QColor top, bottom, border, content;
    qreal borderWidth;
    QPointF shift; // pressed look: the content moves down a pixel
};

using Content = std::function<void(QPainter&, const QRectF&, const TileLook&, State)>;

// Draws base + ending for each of the given states (by default off, over and on).
void SaveButton(const QDir& dir, const QString& base, int w, int h, qreal inset, qreal radius,
                const std::function<TileLook(State)>& look, const Content& content,
                const std::vector<State>& states = {State::Off, State::Over, State::On});

// What a text button on a light window does, which decides its colour.
enum class Role
{
    Primary,   // register, set, search, import: blue
    Danger,    // delete: red
    Neutral,   // cancel and the like: grey
    Output,    // CSV, printing, preview: teal
    Secondary, // helpers beside an input (read a card, keywords): light with a blue outline
};

// A filled triangle pointing left or right, centred on c; width and height are fractions of size.
void DrawArrowTriangle(QPainter& p, const QPointF& c, qreal size, qreal widthRatio, qreal heightRatio,
                       const QColor& colour, bool left);

QColor RoleColour(Role role);
TileLook DialogLook(Role role, State state);

// A text button of the light dialogs and pages: a rounded tile in the role's colour with the
// label centred in the dialog font. withDisable adds the "_disable" picture.
void SaveTextButton(const QDir& dir, const QString& base, int w, int h, Role role, const QString& label,
                    bool withDisable = false, qreal fontPx = 14);

// The same with a picture drawn left of the label (icon(painter, centre, size, colour)).
using Icon = std::function<void(QPainter&, const QPointF&, qreal, const QColor&)>;
void SaveIconTextButton(const QDir& dir, const QString& base, int w, int h, Role role, const QString& label,
                        const Icon& icon, bool withDisable = false, qreal fontPx = 14);

// Icons shared by the station and the administrator window, drawn into a square of the given
// centre and size.
void DrawGear(QPainter& p, const QPointF& c, qreal size, const QColor& colour);
void DrawBook(QPainter& p, const QPointF& c, qreal size, const QColor& colour);
void DrawQuestion(QPainter& p, const QPointF& c, qreal size, const QColor& colour);
void DrawCard(QPainter& p, const QPointF& c, qreal size, const QColor& colour);

} // namespace skin
