#pragma once

#include <QString>
#include <functional>

class QPainter;

// Placing and fitting a text in a box on a canvas: a QPainter with its current font, measured
// in the device's pixels (width by horizontal advance, height as ascent + descent).

// Left edge of text in a box: code 0 left, 1 centred, 2 right; any other code left.
int GetTextLeftByAlignment(QPainter& canvas, int left, int width, const QString& text, int code);
// Top edge of text in a box: code 1 centred, 4 bottom; 3 and any other code top.
int GetTextTopByAlignment(QPainter& canvas, int top, int height, const QString& text, int code);
// result := text without as many trailing characters as it takes to fit width (no ellipsis);
// the empty text when not even one character fits. A character outside the basic plane goes
// whole, both halves of its surrogate pair or neither.
void CutTextToWidth(QPainter& canvas, int width, const QString& text, QString& result);
// The length of the longest prefix of text that measure finds no wider than width, cut only
// between whole characters (never inside a surrogate pair); 0 when none but the empty one does.
// Costs a number of measurements that grows with the logarithm of the prefix's length. Prefix
// widths are taken to grow with their length, as they do but for a pair the font draws narrower
// together (a kerned or shaped pair): a prefix a few characters on that fits again is found too.
qsizetype FittingPrefixLength(const QString& text, int width,
                              const std::function<int(const QString&)>& measure);
// Lowers the canvas font one point at a time until text fits width or the font is at 1 point.
// The caller restores the font size afterwards.
void ShrinkFontToWidth(QPainter& canvas, int width, const QString& text);
