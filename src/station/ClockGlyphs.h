#pragma once

// The station's clock: its date and time texts and the glyph pictures they are drawn with
// (img/small_*.png, middle_*.png, big_*.png). No window is needed; the station shows the
// strips these routines make.

#include "records/TallyportError.h"

#include <QChar>
#include <QDateTime>
#include <QString>

class QImage;
class QPixmap;

// Raised by the clock glyph routines for a character or a size they have no picture for.
class EGlyphError : public ETallyportError
{
public:
    using ETallyportError::ETallyportError;
    QString Text() const { return Message(); }
};

// The date line of the clock: "2024/05/07   (火)", whatever the machine's regional settings
// (the glyph set holds "/" and the kanji day names only).
QString ClockDateText(const QDateTime& now);
// The time of the clock, "08:45" or "08#45": the separator alternates with each call, taking the
// other one than the previous text shows, so the clock blinks once a second.
QString ClockTimeText(const QDateTime& now, const QString& previous);

// The file-name part of the glyph picture that draws ch ("5.png", "：.png", "space.png");
// empty for a character without one.
QString GlyphFileName(QChar ch);
// Loads the glyph of ch in the given size (0 small, 1 middle, 2 big) from the image folder imgDir
// (ending in "/") into glyph, left as it was when its file is missing. A character or size without
// a glyph raises EGlyphError; a file that does not load raises ETallyportError.
void LoadCharImage(const QString& imgDir, QImage& glyph, QChar ch, int size);
// Draws text as a strip of glyph pictures side by side into png; an empty strip leaves png as it
// was.
void CreateTextImage(const QString& imgDir, const QString& text, QPixmap& png, int size);
