#pragma once

#include <QString>

class QPainter;

// Placing and fitting a text in a box on a canvas: a QPainter with its current font, measured
// in the device's pixels (width by horizontal advance, height as ascent + descent).

// Left edge of text in a box: code 0 left, 1 centred, 2 right; any other code left.
int GetTextLeftByAlignment(QPainter& canvas, int left, int width, const QString& text, int code);
// Top edge of text in a box: code 1 centred, 4 bottom; 3 and any other code top.
int GetTextTopByAlignment(QPainter& canvas, int top, int height, const QString& text, int code);
// result := text without as many trailing characters as it takes to fit width (no ellipsis);
// the empty text when not even one character fits.
void CutTextToWidth(QPainter& canvas, int width, const QString& text, QString& result);
// Lowers the canvas font one point at a time until text fits width or the font is at 1 point.
// The caller restores the font size afterwards.
void ShrinkFontToWidth(QPainter& canvas, int width, const QString& text);
