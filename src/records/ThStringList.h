#pragma once

#include <QString>
#include <QStringList>

// The lines of a CSV file as the user import reads them. A line is the raw text of one record:
// a double-quoted stretch may hold line breaks, and quotes, commas and spaces stay in the line.
// Fields are split out only when asked for, every time anew.
class TthStringList
{
public:
    TthStringList() = default;

    int Count() const { return static_cast<int>(FLines.size()); }
    // Line index (0-based); throws std::out_of_range outside 0..Count()-1.
    const QString& Strings(int index) const;
    const QString& operator[](int index) const { return Strings(index); }
    int Add(const QString& line);
    void Clear() { FLines.clear(); }

    // Reads the whole file. A byte-order mark picks UTF-8, UTF-16 LE or UTF-16 BE and is dropped.
    // A file without one is UTF-8 when its bytes are valid UTF-8 and hold a multi-byte sequence,
    // otherwise code page 932, the encoding of the program's own CSV export.
    // Throws ETallyportError when the file cannot be opened or read.
    void LoadFromFile(const QString& fileName);

    // Replaces the content by the lines of value. CR LF, a lone CR and a lone LF end a line,
    // except inside a double-quoted stretch; a break at the very end adds no empty line.
    void SetTextStr(const QString& value);
    void SetText(const QString& value) { SetTextStr(value); }

    // Field colIndex of line itemIndex with its quotes removed and its spaces kept; the empty
    // text when either index is out of range.
    QString GetColString(int itemIndex, int colIndex) const;
    // True when a non-empty value occurs twice in the column, ignoring letter case. Every line
    // counts, a header line included; a column outside 0..MaxColCount()-1 has no duplicates.
    bool ExistsDuplicateData(int colIndex) const;
    // The largest number of fields of any line.
    int MaxColCount() const { return GetMaxColCount(); }

    // The comma-text rule of the classic string lists: blanks (codes 1..32) around fields are
    // skipped and end an unquoted field, "..." is a quoted field with "" standing for one quote,
    // and a comma at the very end adds an empty last field. The print pages split the export
    // lines with the same rule.
    static QStringList SplitCommaText(const QString& line);

private:
    int GetMaxColCount() const;
    QStringList SplitLine(int itemIndex) const;
    static QString EscapeSpaces(const QString& text);
    static QString UnescapeSpaces(const QString& text);

    QStringList FLines;
};

// True when every character of s is written as one byte in code page 932 (ASCII and the
// half-width katakana); true for the empty text.
bool IsSingleByteStr(const QString& s);
