#include "platform/CanvasText.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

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

namespace {

// Boundaries past a prefix that does not fit where one may fit again: a kerned or shaped pair
// of characters can draw narrower than its first character alone.
constexpr int kLookAhead = 4;

// Whether text may be cut before index i: not between the halves of a surrogate pair, which
// would print as a broken glyph.
bool IsCutPoint(const QString& text, qsizetype i)
{
    return i <= 0 || i >= text.size() || !(text.at(i - 1).isHighSurrogate() && text.at(i).isLowSurrogate());
}

qsizetype NextCutPoint(const QString& text, qsizetype i)
{
    ++i;
    while (!IsCutPoint(text, i))
        ++i;
    return i;
}

} // namespace

qsizetype FittingPrefixLength(const QString& text, int width,
                              const std::function<int(const QString&)>& measure)
{
    const qsizetype n = text.size();
    // The empty prefix fits whatever the width, without being measured.
    auto fits = [&](qsizetype length) { return length == 0 || measure(text.left(length)) <= width; };
    if (fits(n))
        return n;
    // fits(lo) and not fits(hi) hold from here on; lo only grows.
    qsizetype lo = 0;
    qsizetype hi = n;
    for (;;) {
        // Steps that double from lo find the end of the fitting prefixes at a cost of the
        // prefix's length rather than the text's: a long text in a narrow box is measured
        // no further than a little past what fits.
        for (qsizetype step = 1;; step *= 2) {
            qsizetype probe = std::min(lo + step, hi);
            if (!IsCutPoint(text, probe))
                ++probe;
            if (probe >= hi)
                break;
            if (!fits(probe)) {
                hi = probe;
                break;
            }
            lo = probe;
        }
        // Halving between them.
        for (;;) {
            const qsizetype next = NextCutPoint(text, lo);
            if (next >= hi)
                break;
            qsizetype mid = lo + (hi - lo) / 2;
            if (!IsCutPoint(text, mid))
                --mid;
            if (mid <= lo)
                mid = next;
            if (fits(mid))
                lo = mid;
            else
                hi = mid;
        }
        // hi is the cut point right after lo. A few more past it, in case one fits again.
        qsizetype again = 0;
        qsizetype againHi = n;
        qsizetype probe = hi;
        for (int i = 0; i < kLookAhead && probe < n; ++i) {
            probe = NextCutPoint(text, probe);
            if (probe >= n)
                break;
            if (fits(probe)) {
                again = probe;
                againHi = n;
            } else if (again > 0 && againHi == n) {
                againHi = probe;
            }
        }
        if (again == 0)
            return lo;
        lo = again;
        hi = againHi;
    }
}

void CutTextToWidth(QPainter& canvas, int width, const QString& text, QString& result)
{
    const QFontMetrics metrics = canvas.fontMetrics();
    result = text.left(FittingPrefixLength(
        text, width, [&](const QString& prefix) { return metrics.horizontalAdvance(prefix); }));
}

void ShrinkFontToWidth(QPainter& canvas, int width, const QString& text)
{
    QFont font = canvas.font();
    while (textWidth(canvas, text) > width && font.pointSize() >= 2) {
        font.setPointSize(font.pointSize() - 1);
        canvas.setFont(font);
    }
}
