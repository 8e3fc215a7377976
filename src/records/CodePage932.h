#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

// Text as the data file and the import/export files store it: code page 932 (Windows Shift_JIS),
// whatever the locale of this machine. Characters the code page cannot hold become '?'. The yen
// sign and the overline are written as the full-width forms the code page holds ("￥", "￣"):
// written as 5C and 7E they would read back as "\" and "~".
namespace CodePage932 {

QByteArray FromUnicode(const QString& text);
// The bytes FromUnicode gives, written at out, which has room for two bytes per UTF-16 unit;
// returns the end. For writers that fill a buffer of their own.
char* WriteFromUnicode(char* out, QStringView text);
QString ToUnicode(const QByteArray& bytes);
QString ToUnicode(const char* bytes, qsizetype size);

// The text the data file gives back for text. Names that are compared (group names) are kept
// and compared in this form, so two names the file stores alike are one name.
QString StoredForm(const QString& text);

// The text of a file that starts with a byte-order mark: UTF-8, UTF-16 LE or UTF-16 BE as the
// mark says, the mark dropped; nothing for a file without one.
std::optional<QString> DecodeMarkedText(const QByteArray& bytes);
// The text of a whole file: the marked text, or code page 932 for a file without a mark.
QString DecodeTextFile(const QByteArray& bytes);

// True when the character is written as one byte in code page 932
// (U+0000..U+007F and the half-width katakana U+FF61..U+FF9F).
bool IsSingleByteChar(QChar c);

// True when no character of the text would be stored as "?": code page 932 holds each one, as
// itself or as a form of it that looks the same (the wave dash U+301C as U+FF5E, the way Windows
// stores it; the yen sign as the full-width one). Free texts (names, notes, mail texts) are
// refused where this is false.
bool CanEncode(const QString& text);

// True when the data file gives the text back unchanged. Exact fields need this: "A〜" and "A～"
// read back as one user ID and would merge two users, and a server takes a password or an
// address only as typed.
bool RoundTrips(const QString& text);

} // namespace CodePage932
