#include "records/CodePage932.h"

#include "records/TallyportError.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <memory>

namespace CodePage932 {
namespace {

// One converter per thread and direction: iconv handles are not thread-safe and opening one
// per field would dominate the cost of loading a large data file.
class Converter
{
public:
    Converter(const char* to, const char* from) : FCd(iconv_open(to, from))
    {
        if (FCd == reinterpret_cast<iconv_t>(-1))
            throw ETallyportError(QStringLiteral("iconv: code page 932 is not available"));
    }
    ~Converter() { iconv_close(FCd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    iconv_t handle() const { return FCd; }

private:
    iconv_t FCd;
};

bool IsAscii(const char* p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

bool IsAscii(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// The system's converter over a whole text; the table below is made from it.
QByteArray IconvFromUnicode(const QString& text)
{
    thread_local Converter conv("CP932", "UTF-16LE");
    iconv(conv.handle(), nullptr, nullptr, nullptr, nullptr);

    QByteArray out;
    out.resize(text.size() * 2 + 8);
    auto* in = const_cast<char*>(reinterpret_cast<const char*>(text.utf16()));
    size_t inLeft = static_cast<size_t>(text.size()) * 2;
    char* outPtr = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    while (inLeft > 0) {
        const size_t r = iconv(conv.handle(), &in, &inLeft, &outPtr, &outLeft);
        if (r != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            const qsizetype used = outPtr - out.data();
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = static_cast<size_t>(out.size() - used);
            continue;
        }
        // A character the code page cannot hold (or a lone surrogate): write '?' in its place
        // and skip one UTF-16 unit, or two for a surrogate pair.
        if (outLeft < 1) {
            const qsizetype used = outPtr - out.data();
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = static_cast<size_t>(out.size() - used);
        }
        *outPtr++ = '?';
        --outLeft;
        const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(in[0]) |
                                                    (static_cast<unsigned char>(in[1]) << 8));
        size_t skip = 2;
        if (QChar::isHighSurrogate(unit) && inLeft >= 4) {
            const char16_t next = static_cast<char16_t>(static_cast<unsigned char>(in[2]) |
                                                        (static_cast<unsigned char>(in[3]) << 8));
            if (QChar::isLowSurrogate(next))
                skip = 4;
        }
        in += skip;
        inLeft -= skip;
    }
    out.resize(outPtr - out.data());
    return out;
}

struct LookAlike
{
    char16_t from;
    char16_t to;
};
constexpr LookAlike kFullWidthLookAlikes[] = {
    {u'\u00A5', u'\uFFE5'}, // the yen sign as the full-width yen, not as 5C (read back as "\")
    {u'\u203E', u'\uFFE3'}, // the overline as the full-width overline, not as 7E (read back as "~")
};

// Code page 932 maps every UTF-16 unit on its own, so a table made once from the converter gives
// the same bytes at a fraction of the cost per character: saving the data file and writing a
// large CSV file encode every field. Each entry is the one or two bytes of a unit (a value above
// 0xFF is lead << 8 | trail); a surrogate stands for '?'.
class UnitTable
{
public:
    UnitTable() : FCodes(std::make_unique<std::array<std::uint16_t, 0x10000>>())
    {
        std::array<std::uint16_t, 0x10000>& codes = *FCodes;
        for (std::uint32_t c = 0; c < 0x10000; ++c) {
            if (c < 0x80) {
                codes[c] = static_cast<std::uint16_t>(c);
                continue;
            }
            if (QChar::isSurrogate(c)) {
                codes[c] = '?';
                continue;
            }
            const QByteArray b = IconvFromUnicode(QString(QChar(static_cast<char16_t>(c))));
            if (b.size() == 1)
                codes[c] = static_cast<unsigned char>(b[0]);
            else if (b.size() == 2)
                codes[c] = static_cast<std::uint16_t>((static_cast<unsigned char>(b[0]) << 8) |
                                                      static_cast<unsigned char>(b[1]));
            else
                codes[c] = '?';
        }
        // Characters the converter writes as ASCII bytes that read back as other characters:
        // kept in the full-width form the code page holds, they keep their look.
        for (const LookAlike& l : kFullWidthLookAlikes)
            codes[l.from] = codes[l.to];
    }

    const std::uint16_t* Codes() const { return FCodes->data(); }

private:
    std::unique_ptr<std::array<std::uint16_t, 0x10000>> FCodes;
};

const std::uint16_t* UnitCodes()
{
    static const UnitTable table;
    return table.Codes();
}

} // namespace

char* WriteFromUnicode(char* out, QStringView text)
{
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    const std::uint16_t* codes = nullptr;
    while (p < end) {
        const char16_t c = *p++;
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
            *out++ = '?'; // outside the code page; one mark for the pair
            ++p;
            continue;
        }
        if (!codes)
            codes = UnitCodes();
        const std::uint16_t code = codes[c];
        if (code > 0xFF)
            *out++ = static_cast<char>(code >> 8);
        *out++ = static_cast<char>(code & 0xFF);
    }
    return out;
}

QByteArray FromUnicode(const QString& text)
{
    if (text.isEmpty())
        return {};
    if (IsAscii(text))
        return text.toLatin1();
    QByteArray bytes(2 * text.size(), Qt::Uninitialized);
    bytes.truncate(WriteFromUnicode(bytes.data(), text) - bytes.data());
    return bytes;
}

QString ToUnicode(const char* bytes, qsizetype size)
{
    if (size <= 0)
        return {};
    if (IsAscii(bytes, size))
        return QString::fromLatin1(bytes, size);

    thread_local Converter conv("UTF-16LE", "CP932");
    iconv(conv.handle(), nullptr, nullptr, nullptr, nullptr);

    QString out;
    out.resize(size + 1);
    auto* in = const_cast<char*>(bytes);
    size_t inLeft = static_cast<size_t>(size);
    auto* outPtr = reinterpret_cast<char*>(out.data());
    size_t outLeft = static_cast<size_t>(out.size()) * 2;
    while (inLeft > 0) {
        const size_t r = iconv(conv.handle(), &in, &inLeft, &outPtr, &outLeft);
        if (r != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            const qsizetype used = (outPtr - reinterpret_cast<char*>(out.data()));
            out.resize(out.size() * 2);
            outPtr = reinterpret_cast<char*>(out.data()) + used;
            outLeft = static_cast<size_t>(out.size()) * 2 - static_cast<size_t>(used);
            continue;
        }
        // An invalid or truncated byte sequence: the replacement character for one byte.
        if (outLeft < 2) {
            const qsizetype used = (outPtr - reinterpret_cast<char*>(out.data()));
            out.resize(out.size() * 2);
            outPtr = reinterpret_cast<char*>(out.data()) + used;
            outLeft = static_cast<size_t>(out.size()) * 2 - static_cast<size_t>(used);
        }
        const char16_t repl = QChar::ReplacementCharacter;
        std::memcpy(outPtr, &repl, 2);
        outPtr += 2;
        outLeft -= 2;
        ++in;
        --inLeft;
    }
    out.resize((outPtr - reinterpret_cast<char*>(out.data())) / 2);
    return out;
}

namespace {

QString DecodeUtf16(const QByteArray& bytes, qsizetype start, bool bigEndian)
{
    // A stray last byte of an odd-sized file cannot form a character and is dropped.
    const qsizetype units = (bytes.size() - start) / 2;
    QString out(units, Qt::Uninitialized);
    auto* dst = reinterpret_cast<char16_t*>(out.data());
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.constData()) + start;
    for (qsizetype i = 0; i < units; ++i, src += 2) {
        dst[i] = bigEndian ? static_cast<char16_t>((src[0] << 8) | src[1])
                           : static_cast<char16_t>(src[0] | (src[1] << 8));
    }
    return out;
}

} // namespace

std::optional<QString> DecodeMarkedText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE"))
        return DecodeUtf16(bytes, 2, false);
    if (bytes.startsWith("\xFE\xFF"))
        return DecodeUtf16(bytes, 2, true);
    return std::nullopt;
}

QString DecodeTextFile(const QByteArray& bytes)
{
    if (std::optional<QString> text = DecodeMarkedText(bytes))
        return *text;
    return ToUnicode(bytes);
}

QString ToUnicode(const QByteArray& bytes)
{
    return ToUnicode(bytes.constData(), bytes.size());
}

namespace {

// The unit the data file gives back for each UTF-16 unit: the code page maps every unit on its
// own and reads every code back as one unit, so a search can bring each stored value to this
// form at the cost of a look-up per character rather than a trip through the converter. An
// entry of 0 marks a unit whose code does not read back as one unit; a text holding one takes
// the converter.
class StoredUnitTable
{
public:
    StoredUnitTable() : FUnits(std::make_unique<std::array<char16_t, 0x10000>>())
    {
        std::array<char16_t, 0x10000>& units = *FUnits;
        const std::uint16_t* codes = UnitCodes();
        for (std::uint32_t c = 0; c < 0x10000; ++c) {
            if (c < 0x80 || QChar::isSurrogate(c)) {
                units[c] = c < 0x80 ? static_cast<char16_t>(c) : u'?';
                continue;
            }
            const std::uint16_t code = codes[c];
            char bytes[2];
            qsizetype size = 0;
            if (code > 0xFF)
                bytes[size++] = static_cast<char>(code >> 8);
            bytes[size++] = static_cast<char>(code & 0xFF);
            const QString back = ToUnicode(bytes, size);
            units[c] = back.size() == 1 ? back.at(0).unicode() : char16_t(0);
        }
    }

    const char16_t* Units() const { return FUnits->data(); }

private:
    std::unique_ptr<std::array<char16_t, 0x10000>> FUnits;
};

} // namespace

QString StoredForm(const QString& text)
{
    if (IsAscii(text))
        return text;
    static const StoredUnitTable table;
    const char16_t* units = table.Units();
    QString out(text.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = p + text.size();
    while (p < end) {
        const char16_t c = *p++;
        if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
            *dst++ = u'?'; // outside the code page; one mark for the pair
            ++p;
            continue;
        }
        const char16_t stored = units[c];
        if (stored == 0 && c != 0)
            return ToUnicode(FromUnicode(text));
        *dst++ = stored;
    }
    out.truncate(dst - reinterpret_cast<const char16_t*>(out.constData()));
    return out;
}

bool IsSingleByteChar(QChar c)
{
    const char16_t u = c.unicode();
    return u <= 0x7F || (u >= 0xFF61 && u <= 0xFF9F);
}

bool CanEncode(const QString& text)
{
    // The table holds '?' for every unit the code page cannot hold, surrogates included, so a
    // character outside the BMP is refused by its first unit.
    const std::uint16_t* codes = nullptr;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            continue;
        if (!codes)
            codes = UnitCodes();
        if (codes[u] == '?')
            return false;
    }
    return true;
}

bool RoundTrips(const QString& text)
{
    return StoredForm(text) == text;
}

} // namespace CodePage932
