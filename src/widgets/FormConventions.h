#pragma once

#include <QColor>

#include <functional>

class QWidget;

// Puts a window above all normal windows (topMost) or back into the normal order. Position,
// size and visibility stay as they are: a shown window stays shown, and a modal dialog that
// calls this from its show handler stays in its modal loop.
void SetFormTopMost(QWidget* form, bool topMost);

// The dialogs' rule: on top exactly while the station stands on its coloured backdrop. The
// station registers where that flag is read (its FIsBackColor); without it, not on top.
void SetFormTopMost(QWidget* form);
void SetTopMostSource(std::function<bool()> isBackColor);

// The colour of an edit that is enabled and disabled at run time: the window colour of
// input fields while enabled, the button-face colour while disabled, so a disabled edit looks
// grey.
QColor GetEditColor(bool enabled);
