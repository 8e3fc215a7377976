#include "mail/PzConv.h"

#include "records/CodePage932.h"

#include <QString>
#include <array>

namespace {

// Full-width Shift_JIS character for each half-width katakana byte 0xA1..0xDF.
constexpr std::array<std::uint16_t, 63> kZenKana = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340, 0x8342, // 。「」、・ヲァィ
    0x8344, 0x8346, 0x8348, 0x8383, 0x8385, 0x8387, 0x8362, 0x815B, // ゥェォャュョッー
    0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C, 0x834E, // アイウエオカキク
    0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C, 0x835E, // ケコサシスセソタ
    0x8360, 0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B, 0x836C, // チツテトナニヌネ
    0x836D, 0x836E, 0x8371, 0x8374, 0x8377, 0x837A, 0x837D, 0x837E, // ノハヒフヘホマミ
    0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389, 0x838A, // ムメモヤユヨラリ
    0x838B, 0x838C, 0x838D, 0x838F, 0x8393, 0x814A, 0x814B,         // ルレロワン゛゜
};

constexpr unsigned char kVoicedMark = 0xDE;
constexpr unsigned char kSemiVoicedMark = 0xDF;
constexpr std::uint16_t kZenVu = 0x8394; // ヴ

bool isHanKana(unsigned char b)
{
    return b >= 0xA1 && b <= 0xDF;
}
bool takesVoicedMark(unsigned char b)
{
    return b == 0xB3 || (b >= 0xB6 && b <= 0xC4) || (b >= 0xCA && b <= 0xCE);
}
bool takesSemiVoicedMark(unsigned char b)
{
    return b >= 0xCA && b <= 0xCE;
}

void appendWord(QByteArray& out, std::uint16_t w)
{
    out.append(static_cast<char>(w >> 8));
    out.append(static_cast<char>(w & 0xFF));
}

// The IBM extension codes FA40-FC4B lie beyond the rows that the Shift_JIS arithmetic maps
// into 7 bits. Code page 932 holds each of their characters a second time: most as NEC-selected
// IBM extensions (ED40-EEFC, JIS rows 89-92, which the ISO-2022-JP decoders of browsers and
// mail programs read), the rest in NEC row 13 or JIS X 0208 itself. Windows' own ISO-2022-JP
// encoder writes those codes; so do we. The table comes from the code page, indexed by
// (lead byte - 0xFA) * 256 + trail byte; 0 where a code is no IBM extension.
class IbmExtensionMap
{
public:
    IbmExtensionMap()
    {
        FTarget.fill(0);
        std::array<std::uint16_t, 0x10000> nec{}; // character -> NEC-selected code
        for (unsigned lead = 0xED; lead <= 0xEE; ++lead)
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail)
                if (const QString c = decode(lead, trail); c.size() == 1)
                    nec[c.at(0).unicode()] = static_cast<std::uint16_t>(lead << 8 | trail);
        for (unsigned lead = 0xFA; lead <= 0xFC; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                const QString c = decode(lead, trail);
                if (c.size() != 1)
                    continue;
                std::uint16_t code = nec[c.at(0).unicode()];
                if (code == 0) {
                    const QByteArray own = CodePage932::FromUnicode(c);
                    if (own.size() == 2 && static_cast<unsigned char>(own[0]) < 0xED)
                        code = static_cast<std::uint16_t>(static_cast<unsigned char>(own[0]) << 8 |
                                                          static_cast<unsigned char>(own[1]));
                }
                FTarget[(lead - 0xFA) * 256 + trail] = code;
            }
        }
    }

    // The code to convert in place of (s1, s2); 0 when it is to be converted as it is.
    std::uint16_t Target(unsigned char s1, unsigned char s2) const
    {
        return s1 >= 0xFA && s1 <= 0xFC ? FTarget[(s1 - 0xFA) * 256 + s2] : 0;
    }

private:
    static QString decode(unsigned lead, unsigned trail)
    {
        if (trail == 0x7F)
            return {};
        const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        const QString c = CodePage932::ToUnicode(bytes, 2);
        return c == QStringLiteral("?") || c.contains(QChar::ReplacementCharacter) ? QString() : c;
    }

    std::array<std::uint16_t, 3 * 256> FTarget;
};

const IbmExtensionMap& ibmExtensions()
{
    static const IbmExtensionMap map;
    return map;
}

} // namespace

QByteArray TPzConv::ConvertKana(const QByteArray& s) const
{
    if (FJisKanaConvType == ktNone)
        return s;
    const bool merge = FJisKanaConvType == ktZenWithDaku;
    QByteArray out;
    out.reserve(s.size() * 2);
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (IsLeadByte(b)) {
            // The trail byte goes with its lead byte, whatever its value.
            out.append(s[i]);
            if (i + 1 < n)
                out.append(s[++i]);
            continue;
        }
        if (!isHanKana(b)) {
            out.append(s[i]);
            continue;
        }
        const std::uint16_t zen = kZenKana[b - 0xA1];
        const unsigned char next = i + 1 < n ? static_cast<unsigned char>(s[i + 1]) : 0;
        if (merge && next == kVoicedMark && takesVoicedMark(b)) {
            appendWord(out, b == 0xB3 ? kZenVu : static_cast<std::uint16_t>(zen + 1));
            ++i;
        } else if (merge && next == kSemiVoicedMark && takesSemiVoicedMark(b)) {
            appendWord(out, static_cast<std::uint16_t>(zen + 2));
            ++i;
        } else {
            appendWord(out, zen);
        }
    }
    return out;
}

QByteArray TPzConv::SJisToJis(const QByteArray& s) const
{
    static const QByteArray kToDouble("\x1b$B");
    const QByteArray toSingle = FJisByteCodeType == btRoman ? QByteArray("\x1b(J") : QByteArray("\x1b(B");

    const QByteArray src = ConvertKana(s);
    QByteArray out;
    out.reserve(src.size() + 16);
    bool doubleByte = false;
    const qsizetype n = src.size();
    for (qsizetype i = 0; i < n; ++i) {
        auto s1 = static_cast<unsigned char>(src[i]);
        if (IsLeadByte(s1) && i + 1 < n) {
            auto s2 = static_cast<unsigned char>(src[++i]);
            if (const std::uint16_t nec = ibmExtensions().Target(s1, s2)) {
                s1 = static_cast<unsigned char>(nec >> 8);
                s2 = static_cast<unsigned char>(nec & 0xFF);
            }
            if (!doubleByte) {
                out.append(kToDouble);
                doubleByte = true;
            }
            // The usual Shift_JIS arithmetic, modulo 256.
            unsigned j1 = s1 < 0xA0 ? 2u * (s1 - 0x70u) : 2u * (s1 - 0xB0u);
            if (s2 < 0x9F)
                j1 -= 1;
            const unsigned j2 = s2 < 0x7F ? s2 - 0x1Fu : (s2 < 0x9F ? s2 - 0x20u : s2 - 0x7Eu);
            out.append(static_cast<char>(j1 & 0xFF));
            out.append(static_cast<char>(j2 & 0xFF));
            continue;
        }
        if (doubleByte) {
            out.append(toSingle);
            doubleByte = false;
        }
        // A lead byte cut off at the end of the text is no character; it must not become
        // an 8-bit byte in the 7-bit output.
        out.append(IsLeadByte(s1) ? '?' : src[i]);
    }
    if (doubleByte)
        out.append(toSingle);
    return out;
}

QByteArray TPzConv::MIMEHeaderEncode(const QByteArray& s) const
{
    if (s.isEmpty())
        return {};
    bool hasDoubleByte = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(s[i]))) {
            hasDoubleByte = true;
            break;
        }
    }
    if (!hasDoubleByte)
        return s;
    QByteArray word("=?ISO-2022-JP?B?");
    word.append(B64Encode(SJisToJis(s)));
    word.append("?=");
    return word;
}

QByteArray TPzConv::B64Encode(const QByteArray& s)
{
    return s.toBase64(QByteArray::Base64Encoding);
}
