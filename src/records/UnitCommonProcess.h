#pragma once

#include "records/DateTime.h"

#include <QString>
#include <QStringList>

// Free routines shared by the data layer and the windows. The routines that draw or play
// (canvas text, pictures, sound) live with the platform and window code: CanvasText.h,
// SoundPlayer.h, PictureLoader.h.

// The text between two double quotes; quotes inside it are not doubled.
QString QuoteText(const QString& text);

// dir with a "/" at its end (unchanged when it has one already).
QString IncludeTrailingPathDelimiter(const QString& dir);

// Appends to list every entry of dir whose name ends in "." + ext (a leading "." of ext is
// ignored; letters compare without regard to case), as dir + "/" + name. Folders are
// descended only when recurse is set. list is not cleared first.
void FindFilesByExtension(const QString& dir, const QString& ext, QStringList& list, bool recurse);

// x truncated toward zero, and what is left of x after that (with the sign of x).
double GetIntPart(double x);
double GetFracPart(double x);

// Millimetres on a device of dpi dots per inch, rounded to the nearest pixel (halves to even).
int MillimetresToPixels(int dpi, double mm);

// "hh:nn", "yyyy/mm/dd hh:nn" and "yyyy/mm/dd" with 24-hour clock and zero-padded fields, or
// the empty text for a value of 0 or below (not set). The separators are "/" and ":" on
// every system: these texts go into lists, mails and files that are read the same way
// whatever the machine's locale.
QString FormatTimeText(TDateTime value);
QString FormatDateTimeText(TDateTime value);
QString FormatDateText(TDateTime value);

// The weekday of value as its one-kanji Japanese name, 日 (Sunday) to 土 (Saturday). The
// program's glyphs, templates and files are Japanese, so this name is used whatever the
// machine's locale. There is no test for 0: the day 0 is a Saturday.
QString JapaneseWeekdayName(TDateTime value);

// Black (0x000000) text for a 0x00BBGGRR background whose value, as a signed number, is above
// 0x777777, white (0xFFFFFF) otherwise. The raw value is compared, not the brightness.
int GetContrastTextColor(int colour);
