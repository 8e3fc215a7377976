#include "records/ThStringList.h"

#include "records/CodePage932.h"
#include "records/SystemReason.h"
#include "records/TallyportError.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

const QString kSpaceZen = QStringLiteral("#SPACE_ZEN#");
const QString kSpaceHan = QStringLiteral("#SPACE_HAN#");
constexpr char16_t kIdeographicSpace = u'\u3000';
constexpr char16_t kQuote = u'"';
constexpr char16_t kComma = u',';

bool IsBlank(char16_t c)
{
    return c >= 1 && c <= 32;
}

bool HasNonAscii(const QByteArray& bytes)
{
    return std::any_of(bytes.cbegin(), bytes.cend(),
                       [](char b) { return static_cast<unsigned char>(b) >= 0x80; });
}

// A file without a mark is code page 932, the encoding of the program's own export, unless it is
// UTF-8: spreadsheets and tools on this platform write UTF-8 without a mark. Shift_JIS text with
// kanji or kana practically never forms valid UTF-8 sequences, so bytes that do, and hold at least
// one multi-byte sequence, are taken as UTF-8; pure ASCII reads the same either way.
QString DecodeCsvFile(const QByteArray& bytes)
{
    if (std::optional<QString> text = CodePage932::DecodeMarkedText(bytes))
        return *text;
    if (HasNonAscii(bytes)) {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString text = utf8.decode(bytes);
        if (!utf8.hasError())
            return text;
    }
    return CodePage932::ToUnicode(bytes);
}

} // namespace

const QString& TthStringList::Strings(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return FLines.at(index);
}

int TthStringList::Add(const QString& line)
{
    FLines.append(line);
    return Count() - 1;
}

void TthStringList::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw ETallyportError(QStringLiteral("%1 を開けません: %2").arg(fileName, FileReasonText(file)));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw ETallyportError(QStringLiteral("%1 を読み込めません: %2").arg(fileName, FileReasonText(file)));
    }
    SetTextStr(DecodeCsvFile(bytes));
}

void TthStringList::SetTextStr(const QString& value)
{
    FLines.clear();
    const char16_t* const text = reinterpret_cast<const char16_t*>(value.constData());
    const qsizetype end = value.size();
    qsizetype p = 0;
    while (p < end) {
        const qsizetype start = p;
        while (p < end && text[p] != u'\r' && text[p] != u'\n') {
            if (text[p] != kQuote) {
                ++p;
                continue;
            }
            // A quoted stretch runs to the matching closing quote ("" inside it is one quote),
            // or to the end of the text when none follows; its line breaks belong to the line.
            ++p;
            for (;;) {
                while (p < end && text[p] != kQuote)
                    ++p;
                if (p >= end)
                    break;
                ++p;
                if (p < end && text[p] == kQuote) {
                    ++p;
                    continue;
                }
                break;
            }
        }
        FLines.append(value.mid(start, p - start));
        if (p < end && text[p] == u'\r')
            ++p;
        if (p < end && text[p] == u'\n')
            ++p;
    }
}

QStringList TthStringList::SplitCommaText(const QString& line)
{
    // A NUL ends the line, as it did for the null-terminated texts this rule comes from; it
    // also keeps an unquoted field from ever being empty without the position moving on.
    const char16_t* const text = reinterpret_cast<const char16_t*>(line.constData());
    qsizetype end = 0;
    while (end < line.size() && text[end] != 0)
        ++end;

    QStringList fields;
    qsizetype p = 0;
    while (p < end && IsBlank(text[p]))
        ++p;
    while (p < end) {
        QString field;
        if (text[p] == kQuote) {
            ++p;
            for (;;) {
                const qsizetype from = p;
                while (p < end && text[p] != kQuote)
                    ++p;
                field.append(QStringView(text + from, p - from));
                if (p >= end)
                    break;
                ++p;
                if (p < end && text[p] == kQuote) {
                    field.append(QChar(kQuote));
                    ++p;
                    continue;
                }
                break;
            }
        } else {
            const qsizetype from = p;
            while (p < end && text[p] > 32 && text[p] != kComma)
                ++p;
            field = QString(reinterpret_cast<const QChar*>(text + from), p - from);
        }
        fields.append(field);
        while (p < end && IsBlank(text[p]))
            ++p;
        if (p < end && text[p] == kComma) {
            if (p + 1 == end)
                fields.append(QString());
            do
                ++p;
            while (p < end && IsBlank(text[p]));
        }
    }
    return fields;
}

QString TthStringList::EscapeSpaces(const QString& text)
{
    QString s = text;
    s.replace(QChar(kIdeographicSpace), kSpaceZen);
    s.replace(QChar(u' '), kSpaceHan);
    return s;
}

QString TthStringList::UnescapeSpaces(const QString& text)
{
    QString s = text;
    s.replace(kSpaceZen, QString(QChar(kIdeographicSpace)), Qt::CaseInsensitive);
    s.replace(kSpaceHan, QStringLiteral(" "), Qt::CaseInsensitive);
    return s;
}

QStringList TthStringList::SplitLine(int itemIndex) const
{
    return SplitCommaText(EscapeSpaces(FLines.at(itemIndex)));
}

QString TthStringList::GetColString(int itemIndex, int colIndex) const
{
    if (itemIndex < 0 || itemIndex >= Count())
        return {};
    const QStringList fields = SplitLine(itemIndex);
    if (colIndex < 0 || colIndex >= fields.size())
        return {};
    return UnescapeSpaces(fields.at(colIndex));
}

int TthStringList::GetMaxColCount() const
{
    int result = 0;
    for (int i = 0; i < Count(); ++i)
        result = std::max(result, static_cast<int>(SplitLine(i).size()));
    return result;
}

bool TthStringList::ExistsDuplicateData(int colIndex) const
{
    if (colIndex < 0 || colIndex >= MaxColCount())
        return false;
    // Simple case folding keeps the length, so equal folded texts are exactly the values of
    // equal length that compare equal without regard to letter case.
    QSet<QString> seen;
    for (int i = 0; i < Count(); ++i) {
        const QString value = GetColString(i, colIndex);
        if (value.isEmpty())
            continue;
        const QString key = value.toCaseFolded();
        if (seen.contains(key))
            return true;
        seen.insert(key);
    }
    return false;
}

bool IsSingleByteStr(const QString& s)
{
    for (const QChar c : s)
        if (!CodePage932::IsSingleByteChar(c))
            return false;
    return true;
}
