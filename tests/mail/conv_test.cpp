// Shift_JIS to ISO-2022-JP conversion, half-width kana folding, header words and Base64.
#include "mail/PzConv.h"
#include "records/CodePage932.h"

#include <QString>
#include <cerrno>
#include <gtest/gtest.h>
#include <iconv.h>

namespace {

// Each value keeps only its low byte as a char, so the tables can write bytes from 0x80 to 0xFF as
// plain ints, without a cast in every literal.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// Shift_JIS input comes from the project's own code page 932 table, so the converter is fed the
// same bytes the program itself would produce.
QByteArray sjis(const QString& text)
{
    return CodePage932::FromUnicode(text);
}

// ISO-2022-JP from glibc's own encoder, as an independent reference.
QByteArray iconvIso2022Jp(const QString& text)
{
    // On failure the helper returns an error text instead of throwing. The comparison with the
    // converter's output then fails and prints that text.
    iconv_t cd = iconv_open("ISO-2022-JP", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return "iconv_open failed";
    QByteArray in = text.toUtf8();
    // One ASCII byte that follows a kanji costs three escape bytes plus itself, so four output
    // bytes per input byte bound the worst case. The extra 16 leave room for the closing escape.
    QByteArray out(in.size() * 4 + 16, '\0');
    char* inPtr = in.data();
    size_t inLeft = static_cast<size_t>(in.size());
    char* outPtr = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    // r is checked only after the flush and the close, so the descriptor is closed on both paths.
    const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // The flush must come before the resize below; otherwise the bytes it writes would not be
    // counted out of outLeft.
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft); // back to ASCII at the end
    iconv_close(cd);
    if (r == static_cast<size_t>(-1))
        return "iconv failed";
    // outLeft is the room iconv left unused, so subtracting it keeps exactly the bytes that were
    // written.
    out.resize(out.size() - static_cast<qsizetype>(outLeft));
    return out;
}

// These two sequences open and close every double-byte run in the expected outputs. They match the
// converter under its default byte type, btAscii.
const QByteArray kToDouble("\x1b$B");
const QByteArray kToAscii("\x1b(B");

// Each case holds a label, the Shift_JIS input and the expected ISO-2022-JP bytes. Two tables in
// this file share it.
struct JisCase
{
    const char* what;
    QByteArray in;
    QByteArray out;
};

} // namespace

TEST(PzConvTest, SJisToJisTable)
{
    // A voiced or semi-voiced mark joins the kana before it only where the case label says it
    // merges. Otherwise it becomes a full-width character of its own. A lead byte left without its
    // trail byte at the end comes out as '?'.
    const JisCase cases[] = {
        {"empty", QByteArray(), QByteArray()},
        {"ASCII unchanged", "Hello, 123!", "Hello, 123!"},
        {"full-width ga", bytes({0x83, 0x4B}), kToDouble + bytes({0x25, 0x2C}) + kToAscii},
        {"half-width ka + voiced mark", bytes({0xB6, 0xDE}), kToDouble + bytes({0x25, 0x2C}) + kToAscii},
        {"half-width u + voiced mark is vu", bytes({0xB3, 0xDE}), kToDouble + bytes({0x25, 0x74}) + kToAscii},
        {"half-width ha + voiced mark", bytes({0xCA, 0xDE}), kToDouble + bytes({0x25, 0x50}) + kToAscii},
        {"half-width ha + semi-voiced mark", bytes({0xCA, 0xDF}), kToDouble + bytes({0x25, 0x51}) + kToAscii},
        {"half-width a + voiced mark stays apart", bytes({0xB1, 0xDE}),
         kToDouble + bytes({0x25, 0x22, 0x21, 0x2B}) + kToAscii},
        {"half-width ka + semi-voiced mark stays apart", bytes({0xB6, 0xDF}),
         kToDouble + bytes({0x25, 0x2B, 0x21, 0x2C}) + kToAscii},
        {"lone voiced mark", bytes({0xDE}), kToDouble + bytes({0x21, 0x2B}) + kToAscii},
        {"voiced mark at the very end after kana", bytes({0x61, 0xB6}),
         "a" + kToDouble + bytes({0x25, 0x2B}) + kToAscii},
        // Trail bytes that look like half-width kana belong to their kanji.
        {"trail byte 0xB6 then voiced mark", bytes({0x88, 0xB6, 0xDE}),
         kToDouble + bytes({0x30, 0x38, 0x21, 0x2B}) + kToAscii},
        {"trail byte 0xCA then semi-voiced mark", bytes({0x88, 0xCA, 0xDF}),
         kToDouble + bytes({0x30, 0x4C, 0x21, 0x2C}) + kToAscii},
        {"trail byte 0xDE is no mark", bytes({0x88, 0xDE}), kToDouble + bytes({0x30, 0x60}) + kToAscii},
        {"kanji, ASCII, kanji", sjis(QStringLiteral("漢a字")),
         kToDouble + bytes({0x34, 0x41}) + kToAscii + "a" + kToDouble + bytes({0x3B, 0x7A}) + kToAscii},
        {"line break closes the run", sjis(QStringLiteral("入室\r\n")),
         kToDouble + bytes({0x46, 0x7E, 0x3C, 0x3C}) + kToAscii + "\r\n"},
        {"lead byte cut off at the end", bytes({0x61, 0x88}), "a?"},
        {"lead byte cut off after kanji", bytes({0x88, 0xB6, 0x88}),
         kToDouble + bytes({0x30, 0x38}) + kToAscii + "?"},
    };
    // A default-constructed converter folds kana with their marks (ktZenWithDaku) and returns to
    // ASCII (btAscii). A later test checks both defaults.
    const TPzConv conv;
    // Both sides are compared in hex with spaces, so a failure prints two byte lists that can be
    // read side by side.
    for (const JisCase& c : cases)
        EXPECT_EQ(conv.SJisToJis(c.in).toHex(' '), c.out.toHex(' ')) << c.what;
}

TEST(PzConvTest, SJisToJisMatchesGlibcForJisX0208Text)
{
    // Only characters that glibc's ISO-2022-JP encoder accepts appear here. Mixed ASCII runs and a
    // text that ends in kanji exercise the closing escape.
    const QString texts[] = {
        QStringLiteral("山田 太郎さんが入室しました。"),
        QStringLiteral("【入退室通知】営業部 #3 は 2026/12/14 09:00 に退室"),
        QStringLiteral("テスト"),
        QStringLiteral("ASCII only"),
        QStringLiteral("末尾が漢字"),
        QStringLiteral("ＡＢＣ１２３（全角）・ー〜"),
    };
    const TPzConv conv;
    for (const QString& t : texts)
        EXPECT_EQ(conv.SJisToJis(sjis(t)).toHex(' '), iconvIso2022Jp(t).toHex(' ')) << t.toStdString();
}

// Names such as 髙橋 and 山﨑 come out of code page 932 as IBM extension codes (FA40-FC4B),
// beyond the rows the arithmetic maps into 7 bits. They are written as the same characters'
// NEC-selected codes (or their NEC row 13 / JIS X 0208 codes), as Windows' encoder does.
TEST(PzConvTest, IbmExtensionsBecomeTheirSevenBitCodes)
{
    // Each label gives the IBM code, then the code whose 7-bit form is expected. The last case
    // shows that the NEC-selected code itself passes through unchanged.
    const JisCase cases[] = {
        {"髙 FBFC as EEE0", bytes({0xFB, 0xFC}), kToDouble + bytes({0x7C, 0x62}) + kToAscii},
        {"﨑 FAB1 as ED95", bytes({0xFA, 0xB1}), kToDouble + bytes({0x79, 0x75}) + kToAscii},
        {"ⅰ FA40 as EEEF", bytes({0xFA, 0x40}), kToDouble + bytes({0x7C, 0x71}) + kToAscii},
        {"Ⅰ FA4A as NEC row 13 8754", bytes({0xFA, 0x4A}), kToDouble + bytes({0x2D, 0x35}) + kToAscii},
        {"∵ FA5B as JIS X 0208 81E6", bytes({0xFA, 0x5B}), kToDouble + bytes({0x22, 0x68}) + kToAscii},
        {"髙橋 from the code page", sjis(QStringLiteral("髙橋")),
         kToDouble + bytes({0x7C, 0x62, 0x36, 0x36}) + kToAscii},
        {"NEC-selected code unchanged", bytes({0xEE, 0xE0}), kToDouble + bytes({0x7C, 0x62}) + kToAscii},
    };
    const TPzConv conv;
    for (const JisCase& c : cases)
        EXPECT_EQ(conv.SJisToJis(c.in).toHex(' '), c.out.toHex(' ')) << c.what;

    // Every character of the IBM rows: 7-bit output, the same as its other code gives.
    int seen = 0;
    // The walk covers the IBM rows: leads 0xFA to 0xFC. The inner condition stops the last lead
    // after trail 0x4B.
    for (int lead = 0xFA; lead <= 0xFC; ++lead) {
        for (int trail = 0x40; trail <= 0xFC && !(lead == 0xFC && trail > 0x4B); ++trail) {
            const QString c = CodePage932::ToUnicode(bytes({lead, trail}));
            // 0x7F is never a trail byte. A code that does not decode to exactly one character is
            // not counted.
            if (trail == 0x7F || c.size() != 1)
                continue;
            ++seen;
            const QByteArray out = conv.SJisToJis(bytes({lead, trail}));
            for (char b : out)
                ASSERT_LT(static_cast<unsigned char>(b), 0x80) << std::hex << lead << trail;
            // The expected 8 bytes are 3 for the escape into double-byte mode, 2 for the character
            // and 3 for the escape back.
            ASSERT_EQ(out.size(), 8) << std::hex << lead << trail;
        }
    }
    // Leads 0xFA and 0xFB each give trails 0x40 to 0xFC without 0x7F: 188 codes each. Lead 0xFC
    // gives 0x40 to 0x4B: 12 codes. 188 + 188 + 12 = 388, so every code in the range must map to a
    // single character.
    EXPECT_EQ(seen, 388);
}

TEST(PzConvTest, HalfWidthKanaTable)
{
    TPzConv conv;
    conv.SetJisKanaConvType(ktZenSepaDaku);
    for (int b = 0xA1; b <= 0xDF; ++b) {
        // The half-width form sits at U+FF61 plus the byte's offset from 0xA1. For example, 0xB1
        // gives U+FF71. NFKC then gives the full-width form that ConvertKana is expected to
        // produce.
        const QString half(QChar(static_cast<char16_t>(0xFF61 + b - 0xA1)));
        QString expected = half.normalized(QString::NormalizationForm_KC);
        // NFKC turns the two lone marks into combining characters. The converter writes the
        // spacing marks instead, so those two are expected explicitly.
        if (b == 0xDE)
            expected = QStringLiteral("゛");
        else if (b == 0xDF)
            expected = QStringLiteral("゜");
        EXPECT_EQ(CodePage932::ToUnicode(conv.ConvertKana(bytes({b}))), expected) << std::hex << b;
    }
}

TEST(PzConvTest, VoicedMarksMergeOnlyWhereTheKanaTakesThem)
{
    const TPzConv conv; // ktZenWithDaku
    TPzConv separate;
    separate.SetJisKanaConvType(ktZenSepaDaku);
    // 0xA6 to 0xDD are the kana that could precede a mark. Each kana is paired with both marks.
    for (int b = 0xA6; b <= 0xDD; ++b) {
        for (int mark : {0xDE, 0xDF}) {
            const QString half = QString(QChar(static_cast<char16_t>(0xFF61 + b - 0xA1))) +
                                 QChar(static_cast<char16_t>(0xFF61 + mark - 0xA1));
            const QString folded = half.normalized(QString::NormalizationForm_KC);
            const QString merged = CodePage932::ToUnicode(conv.ConvertKana(bytes({b, mark})));
            // Voiced marks merge after 0xB3, 0xB6 to 0xC4 and 0xCA to 0xCE. Semi-voiced marks
            // merge only after 0xCA to 0xCE.
            const bool takesVoiced = b == 0xB3 || (b >= 0xB6 && b <= 0xC4) || (b >= 0xCA && b <= 0xCE);
            const bool takes = mark == 0xDE ? takesVoiced : (b >= 0xCA && b <= 0xCE);
            if (takes) {
                EXPECT_EQ(merged.size(), 1) << std::hex << b << ' ' << mark;
                EXPECT_EQ(merged, folded) << std::hex << b << ' ' << mark;
            } else {
                // Where the kana takes no mark, the folding converter must give the same two
                // characters as the separating one.
                EXPECT_EQ(merged, CodePage932::ToUnicode(separate.ConvertKana(bytes({b, mark}))))
                    << std::hex << b << ' ' << mark;
                EXPECT_EQ(merged.size(), 2) << std::hex << b << ' ' << mark;
            }
        }
    }
}

TEST(PzConvTest, KanaTypesAndClosingEscape)
{
    TPzConv conv;
    const QByteArray text = bytes({0xB6, 0xDE, 0x61, 0x8A, 0xBF}); // ｶﾞa漢
    EXPECT_EQ(conv.JisKanaConvType(), ktZenWithDaku);
    EXPECT_EQ(conv.JisByteCodeType(), btAscii);

    // With ktZenSepaDaku the voiced mark stays a separate full-width character after the kana.
    conv.SetJisKanaConvType(ktZenSepaDaku);
    EXPECT_EQ(conv.SJisToJis(text).toHex(' '),
              QByteArray(kToDouble + bytes({0x25, 0x2B, 0x21, 0x2B}) + kToAscii + "a" + kToDouble +
                         bytes({0x34, 0x41}) + kToAscii)
                  .toHex(' '));

    // With ktNone the half-width bytes are not touched by ConvertKana, and SJisToJis passes them
    // through as raw 8-bit bytes outside any double-byte run.
    conv.SetJisKanaConvType(ktNone);
    EXPECT_EQ(conv.ConvertKana(text), text);
    EXPECT_EQ(conv.SJisToJis(text).toHex(' '),
              QByteArray(bytes({0xB6, 0xDE, 0x61}) + kToDouble + bytes({0x34, 0x41}) + kToAscii).toHex(' '));

    conv.SetJisKanaConvType(ktZenWithDaku);
    // btRoman swaps the escape back, at the middle and at the end, for ESC ( J.
    conv.SetJisByteCodeType(btRoman);
    EXPECT_EQ(conv.SJisToJis(text).toHex(' '), QByteArray(kToDouble + bytes({0x25, 0x2C}) + "\x1b(Ja" +
                                                          kToDouble + bytes({0x34, 0x41}) + "\x1b(J")
                                                   .toHex(' '));
}

TEST(PzConvTest, MIMEHeaderEncode)
{
    const TPzConv conv;
    // Input without any double-byte character comes back as it is, whether empty, ASCII or
    // half-width kana.
    EXPECT_EQ(conv.MIMEHeaderEncode(QByteArray()), QByteArray());
    EXPECT_EQ(conv.MIMEHeaderEncode("Tallyport Admin"), QByteArray("Tallyport Admin"));
    const QByteArray asciiAndHalfKana = bytes({0x41, 0xB6, 0xDE, 0x42});
    EXPECT_EQ(conv.MIMEHeaderEncode(asciiAndHalfKana), asciiAndHalfKana);
    EXPECT_EQ(conv.MIMEHeaderEncode(sjis(QStringLiteral("テスト"))),
              QByteArray("=?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?="));
    // Half-width kana beside a double-byte character are folded before encoding.
    EXPECT_EQ(conv.MIMEHeaderEncode(bytes({0x83, 0x65, 0xBD, 0xC4})),
              QByteArray("=?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?="));

    // However long, still one word.
    const QString longName = QString(QStringLiteral("長い名前")).repeated(20);
    // At 80 characters the encoded word is far beyond one line, yet it must stay a single word.
    const QByteArray word = conv.MIMEHeaderEncode(sjis(longName));
    EXPECT_TRUE(word.startsWith("=?ISO-2022-JP?B?"));
    EXPECT_TRUE(word.endsWith("?="));
    EXPECT_EQ(word.count("=?ISO-2022-JP?B?"), 1);
    // mid(16, size - 18) drops the 16-byte "=?ISO-2022-JP?B?" prefix and the 2-byte "?=" suffix.
    // What remains must decode to glibc's ISO-2022-JP of the same text.
    EXPECT_EQ(QByteArray::fromBase64(word.mid(16, word.size() - 18)), iconvIso2022Jp(longName));
}

TEST(PzConvTest, B64Encode)
{
    EXPECT_EQ(TPzConv::B64Encode(QByteArray()), QByteArray());
    EXPECT_EQ(TPzConv::B64Encode("a"), QByteArray("YQ=="));
    EXPECT_EQ(TPzConv::B64Encode("ab"), QByteArray("YWI="));
    EXPECT_EQ(TPzConv::B64Encode("abc"), QByteArray("YWJj"));
    // These three bytes yield both '+' and '/', the two alphabet characters beyond letters and
    // digits.
    EXPECT_EQ(TPzConv::B64Encode(bytes({0xFB, 0xFF, 0xBF})), QByteArray("+/+/"));
    // 200 bytes encode to 268 characters, past a usual 76-character line, so the encoder must not
    // insert line breaks.
    const QByteArray longText(200, 'x');
    EXPECT_FALSE(TPzConv::B64Encode(longText).contains('\n'));
}
