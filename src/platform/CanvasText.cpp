#include "platform/CanvasText.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

int textWidth(const QPainter& canvas, const QString& text)
{
    return canvas.fontMetrics().horizontalAdvance(text);
}

int textHeight(const QPainter& canvas)
{
    return canvas.fontMetrics().height();
}

} // namespace

int GetTextLeftByAlignment(QPainter& canvas, int left, int width, const QString& text, int code)
{
    switch (code) {
    case 1:
        return left + width / 2 - textWidth(canvas, text) / 2;
    case 2:
        return left + width - textWidth(canvas, text);
    default:
        return left;
    }
}

int GetTextTopByAlignment(QPainter& canvas, int top, int height, const QString& /*text*/, int code)
{
    switch (code) {
    case 1:
        return top + height / 2 - textHeight(canvas) / 2;
    case 4:
        return top + height - textHeight(canvas);
    default:
        return top;
    }
}

void CutTextToWidth(QPainter& canvas, int width, const QString& text, QString& result)
{
    result = text;
    while (!result.isEmpty() && textWidth(canvas, result) > width) {
        // A character outside the basic plane goes as a whole: half of a surrogate pair would
        // print as a broken glyph.
        qsizetype cut = 1;
        if (result.size() >= 2 && result.back().isLowSurrogate() &&
            result.at(result.size() - 2).isHighSurrogate())
            cut = 2;
        result.chop(cut);
    }
}

void ShrinkFontToWidth(QPainter& canvas, int width, const QString& text)
{
    QFont font = canvas.font();
    while (textWidth(canvas, text) > width && font.pointSize() >= 2) {
        font.setPointSize(font.pointSize() - 1);
        canvas.setFont(font);
    }
}
