#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Text as the data file and the import/export files store it: code page 932 (Windows Shift_JIS),
// whatever the locale of this machine. Characters the code page cannot hold become '?'.
namespace CodePage932 {

QByteArray FromUnicode(const QString& text);
// The bytes FromUnicode gives, written at out, which has room for two bytes per UTF-16 unit;
// returns the end. For writers that fill a buffer of their own.
char* WriteFromUnicode(char* out, QStringView text);
QString ToUnicode(const QByteArray& bytes);
QString ToUnicode(const char* bytes, qsizetype size);

// The text of a whole file: a byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE (and is
// dropped); a file without one is code page 932.
QString DecodeTextFile(const QByteArray& bytes);

// True when the character is written as one byte in code page 932
// (U+0000..U+007F and the half-width katakana U+FF61..U+FF9F).
bool IsSingleByteChar(QChar c);

} // namespace CodePage932

// True when no character of the text would be stored as "?": code page 932 holds each one, as
// itself or as its own form of it (the wave dash U+301C as U+FF5E, the way Windows stores it).
// Texts a user types or imports are refused where this is false.
bool CanEncodeCp932(const QString& text);

// True when the data file gives the text back unchanged. Keys such as the user ID need this:
// "A〜" and "A～" read back as one ID and would merge two users.
bool RoundTripsCp932(const QString& text);
