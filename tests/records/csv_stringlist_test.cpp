/*
 * Checks the CSV list TthStringList and the IsSingleByteStr helper. SetTextStr cuts text into raw
 * lines, keeping line breaks that sit inside quotes. Each stored line is split into fields on
 * demand through GetColString, and MaxColCount gives the field count of the widest line.
 * ExistsDuplicateData looks for a repeated value in one column. LoadFromFile picks the encoding
 * from a byte-order mark or, when there is none, from whether the whole file is valid UTF-8.
 */
#include "TestFiles.h"
#include "records/CodePage932.h"
#include "records/ThStringList.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Copies the raw lines out through the index operator so that whole line lists can be compared
// with EXPECT_EQ.
QStringList linesOf(const TthStringList& list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << list[i];
    return out;
}

// Reads as many columns as the widest line has; for the one-line lists used here, these are
// exactly that line's fields.
QStringList fieldsOf(const TthStringList& list, int line)
{
    QStringList out;
    for (int c = 0; c < list.MaxColCount(); ++c)
        out << list.GetColString(line, c);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Text -> lines

struct LinesCase
{
    const char* name;
    QString text;
    QStringList lines;
};

class CsvLines : public ::testing::TestWithParam<LinesCase>
{
};

TEST_P(CsvLines, SplitsTextIntoRawLines)
{
    const LinesCase& c = GetParam();
    TthStringList list;
    // This line must vanish, since no expected list holds it: SetTextStr replaces the content
    // instead of appending to it.
    list.Add(QStringLiteral("left over"));
    list.SetTextStr(c.text);
    EXPECT_EQ(linesOf(list), c.lines);
}

// CR, LF and CRLF each end a line, and a final break adds no empty line. LF followed by CR counts
// as two breaks, so "a\n\rb" gives a, an empty line and b. A quote anywhere in a line, not only at
// the start of a field, opens a stretch in which breaks stay inside the line. A doubled quote does
// not close that stretch, and a quote that is never closed takes all the rest of the text, its
// final break included.
INSTANTIATE_TEST_SUITE_P(
    Table, CsvLines,
    ::testing::Values(
        LinesCase{"CrLf", u("a,b\r\nc,d\r\n"), {u("a,b"), u("c,d")}},
        LinesCase{"Lf", u("a,b\nc,d\n"), {u("a,b"), u("c,d")}},
        LinesCase{"Cr", u("a,b\rc,d\r"), {u("a,b"), u("c,d")}},
        LinesCase{"NoFinalBreak", u("a,b\r\nc,d"), {u("a,b"), u("c,d")}},
        LinesCase{"LfCrGivesEmptyLine", u("a\n\rb"), {u("a"), u(""), u("b")}},
        LinesCase{"EmptyLineInMiddle", u("a\r\n\r\nb"), {u("a"), u(""), u("b")}},
        LinesCase{"OnlyBreaks", u("\r\n\r\n"), {u(""), u("")}}, LinesCase{"EmptyText", u(""), {}},
        LinesCase{"QuotedCrLfStaysInLine",
                  u("1,\"山田\r\n太郎\",x\r\n2,b\r\n"),
                  {u("1,\"山田\r\n太郎\",x"), u("2,b")}},
        LinesCase{"QuoteInsideFieldOpensStretch", u("ab\"c\nd\"e\nf"), {u("ab\"c\nd\"e"), u("f")}},
        LinesCase{"DoubledQuoteDoesNotClose", u("\"a\"\"\nb\"\nc"), {u("\"a\"\"\nb\""), u("c")}},
        LinesCase{"UnmatchedQuoteTakesTheRest",
                  u("0\r\n1,\"abc\r\n2,def\r\n3\r\n"),
                  {u("0"), u("1,\"abc\r\n2,def\r\n3\r\n")}}),
    [](const ::testing::TestParamInfo<LinesCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// One line -> fields (with the space escapes)

struct FieldsCase
{
    const char* name;
    QString line;
    QStringList fields;
};

class CsvFields : public ::testing::TestWithParam<FieldsCase>
{
};

TEST_P(CsvFields, SplitsLineIntoFields)
{
    const FieldsCase& c = GetParam();
    TthStringList list;
    list.Add(c.line);
    // For a single line, MaxColCount equals that line's own field count, and the next check relies
    // on this.
    EXPECT_EQ(list.MaxColCount(), c.fields.size());
    EXPECT_EQ(fieldsOf(list, 0), c.fields);
}

// A trailing comma adds an empty field, but an empty line has no fields at all. Inside quotes a
// doubled quote yields one quote, and text after a closing quote starts a field of its own:
// "abc"def gives abc and def. Spaces, full-width ones included, are kept, while a tab or \x01
// splits the field. The escape words #space_han# and #space_zen# become a space and U+3000 in any
// letter case, even in the middle of a field.
INSTANTIATE_TEST_SUITE_P(
    Table, CsvFields,
    ::testing::Values(
        FieldsCase{"EmptyMiddleField", u("a,,b"), {u("a"), u(""), u("b")}},
        FieldsCase{"TrailingCommaAddsEmptyField", u("a,b,"), {u("a"), u("b"), u("")}},
        FieldsCase{"LeadingComma", u(",a"), {u(""), u("a")}}, FieldsCase{"EmptyLineHasNoField", u(""), {}},
        FieldsCase{"CommaInsideQuotes", u("\"x,y\",z"), {u("x,y"), u("z")}},
        FieldsCase{"DoubledQuotes", u("\"\"\"Tom\"\"\",b"), {u("\"Tom\""), u("b")}},
        FieldsCase{"EmptyQuotedField", u("\"\",b"), {u(""), u("b")}},
        FieldsCase{"TextAfterClosingQuoteIsOwnField", u("\"abc\"def,g"), {u("abc"), u("def"), u("g")}},
        FieldsCase{"UnclosedQuoteRunsToEnd", u("a,\"unclosed, rest"), {u("a"), u("unclosed, rest")}},
        FieldsCase{"SpacesKeptInsideAndAtEnds", u(" 山田 太郎 ,x"), {u(" 山田 太郎 "), u("x")}},
        FieldsCase{"SpacesAroundComma", u("a , b"), {u("a "), u(" b")}},
        FieldsCase{"QuotedSpaces", u("\"山田 太郎\""), {u("山田 太郎")}},
        FieldsCase{"IdeographicSpaceKept", u("山田\u3000太郎,\u3000"), {u("山田\u3000太郎"), u("\u3000")}},
        FieldsCase{"OnlySpaces", u("   "), {u("   ")}},
        FieldsCase{"TabSplitsField", u("山田\t太郎,x"), {u("山田"), u("太郎"), u("x")}},
        FieldsCase{"ControlCharSplitsField",
                   u("a\x01"
                     "b"),
                   {u("a"), u("b")}},
        FieldsCase{"EscapeWordsAnyCase",
                   u("#space_han#,#Space_Zen#,a#SPACE_HAN#b"),
                   {u(" "), u("\u3000"), u("a b")}},
        FieldsCase{"UserCsvHeader",
                   u("\"ユーザーＩＤ\",\"氏名\",\"グループ\",\"カードＩＤ\",\"メール１\",\"メール２\","),
                   {u("ユーザーＩＤ"), u("氏名"), u("グループ"), u("カードＩＤ"), u("メール１"),
                    u("メール２"), u("")}},
        // A NUL ends the line; the field before it is kept and the split terminates.
        FieldsCase{"NulEndsLine", QString(u("a,b")).append(QChar(0)).append(u("c,d")), {u("a"), u("b")}}),
    [](const ::testing::TestParamInfo<FieldsCase>& info) { return std::string(info.param.name); });

TEST(CsvStringList, QuotedLineBreakComesBackInsideTheField)
{
    TthStringList list;
    // The CRLF inside the quoted name keeps the first record on one line, so there are two lines,
    // and the field gives the break back. MaxColCount is 4 because the trailing comma adds an
    // empty fourth field.
    list.SetTextStr(u("\"001\",\"山田\r\n太郎\",\"営業\",\r\n\"002\",\"佐藤\",\"総務\",\r\n"));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetColString(0, 1), u("山田\r\n太郎"));
    EXPECT_EQ(list.GetColString(1, 1), u("佐藤"));
    EXPECT_EQ(list.MaxColCount(), 4);
}

TEST(CsvStringList, OutOfRangeIndexesGiveEmptyText)
{
    TthStringList list;
    list.SetTextStr(u("a,b\r\nc,d,e\r\n"));
    EXPECT_EQ(list.GetColString(0, 1), u("b"));
    // Negative or too-large line and column indexes give an empty QString rather than failing.
    // Only Strings, asked for index 2 of a two-line list, throws std::out_of_range.
    EXPECT_EQ(list.GetColString(-1, 0), QString());
    EXPECT_EQ(list.GetColString(list.Count(), 0), QString());
    EXPECT_EQ(list.GetColString(0, -1), QString());
    EXPECT_EQ(list.GetColString(0, 2), QString()); // beyond this line's last field
    EXPECT_EQ(list.GetColString(1, 2), u("e"));
    EXPECT_THROW(list.Strings(2), std::out_of_range);
}

TEST(CsvStringList, MaxColCountIsTheWidestLine)
{
    TthStringList empty;
    EXPECT_EQ(empty.MaxColCount(), 0);

    TthStringList list;
    // The lines have 1, 4 and 2 fields; the trailing comma of the middle line counts as a field,
    // so the widest is 4.
    list.SetTextStr(u("x\r\na,b,c,\r\nd,e\r\n"));
    EXPECT_EQ(list.MaxColCount(), 4);
}

// ---------------------------------------------------------------------------------------------
// Duplicate values in a column

struct DuplicateCase
{
    const char* name;
    QString text;
    int column;
    bool duplicate;
};

class CsvDuplicates : public ::testing::TestWithParam<DuplicateCase>
{
};

TEST_P(CsvDuplicates, FindsRepeatedValue)
{
    const DuplicateCase& c = GetParam();
    TthStringList list;
    list.SetTextStr(c.text);
    EXPECT_EQ(list.ExistsDuplicateData(c.column), c.duplicate);
}

// Values are compared without regard to letter case, full-width letters included. Quoting is
// ignored, so "007" and 007 clash, but spaces are not. Empty values never count as repeats, and
// the first line is compared like any other. A column of -1, or one at or beyond the widest line's
// count, gives false.
INSTANTIATE_TEST_SUITE_P(
    Table, CsvDuplicates,
    ::testing::Values(DuplicateCase{"DistinctValues", u("ID,Name\r\nabc,x\r\nabd,y\r\n"), 0, false},
                      DuplicateCase{"CaseDifferentIds", u("ID,Name\r\nabc,x\r\nABC,y\r\n"), 0, true},
                      DuplicateCase{"FullWidthCaseDifferent", u("ａｂ\r\nＡＢ\r\n"), 0, true},
                      DuplicateCase{"LastColumnOfWidestLine", u("u1,CARD01\r\nu2,card01\r\n"), 1, true},
                      DuplicateCase{"TrailingEmptyColumn", u("a,b,\r\nc,d,\r\n"), 2, false},
                      DuplicateCase{"OnlyEmptyValuesRepeat", u("a,\r\nb,\r\n,c\r\nd,\"\"\r\n"), 1, false},
                      DuplicateCase{"HeaderCountsAsValue", u("カードID,x\r\nカードID,y\r\n"), 0, true},
                      DuplicateCase{"ColumnNotChosen", u("a\r\na\r\n"), -1, false},
                      DuplicateCase{"ColumnBeyondWidest", u("a,b\r\na,b\r\n"), 2, false},
                      DuplicateCase{"SpacesMakeValuesDifferent", u("a b\r\nab\r\n"), 0, false},
                      DuplicateCase{"QuotedAndUnquotedSameValue", u("\"007\"\r\n007\r\n"), 0, true}),
    [](const ::testing::TestParamInfo<DuplicateCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Files

class CsvFile : public ::testing::Test
{
protected:
    QString write(const QByteArray& bytes)
    {
        // Each call numbers its file anew (users1.csv, users2.csv, ...), so cases written in one
        // loop do not overwrite each other.
        const QString path = dir.filePath(QStringLiteral("users%1.csv").arg(++count));
        EXPECT_TRUE(WriteBytes(path, bytes)) << path.toStdString();
        return path;
    }

    // Writes each UTF-16 code unit as two bytes, high byte first for big-endian and low byte first
    // otherwise. No mark is added; the callers prepend one.
    static QByteArray utf16(const QString& text, bool bigEndian)
    {
        QByteArray out;
        for (const QChar c : text) {
            const char hi = static_cast<char>(c.unicode() >> 8);
            const char lo = static_cast<char>(c.unicode() & 0xFF);
            out.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
        }
        return out;
    }

    QTemporaryDir dir;
    int count = 0;
};

// The content every encoding below holds: a quoted line break, a space, and "～" (U+FF5E),
// which code page 932 and plain Shift_JIS map differently.
const QString kFileText =
    QString::fromUtf8("\"ID\",\"氏名\",\r\n\"a01\",\"山田 太郎\r\n二行目\",\r\n\"A02\",\"～\",\r\n");

TEST_F(CsvFile, CodePage932WithoutMark)
{
    // "ID","氏名",\r\n"a01","山田 太郎\r\n二行目",\r\n"A02","～",\r\n written byte by byte.
    const QByteArray bytes("\"ID\",\"\x8E\x81\x96\xBC\",\r\n"
                           "\"a01\",\"\x8E\x52\x93\x63 \x91\xBE\x98\x59\r\n\x93\xF1\x8D\x73\x96\xDA\",\r\n"
                           "\"A02\",\"\x81\x60\",\r\n");
    TthStringList list;
    // No mark precedes these bytes, so the loader must settle on code page 932 by itself. The last
    // field shows that the wavy dash comes back as U+FF5E, as code page 932 maps it.
    list.LoadFromFile(write(bytes));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetColString(0, 1), u("氏名"));
    EXPECT_EQ(list.GetColString(1, 1), u("山田 太郎\r\n二行目"));
    EXPECT_EQ(list.GetColString(2, 1), QString(QChar(0xFF5E)));
}

TEST_F(CsvFile, Utf8WithMark)
{
    TthStringList list;
    // The three-byte UTF-8 mark is dropped: the first field reads ID with nothing in front of it.
    list.LoadFromFile(write("\xEF\xBB\xBF" + kFileText.toUtf8()));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetColString(0, 0), u("ID"));
    EXPECT_EQ(list.GetColString(1, 1), u("山田 太郎\r\n二行目"));
    EXPECT_EQ(list.GetColString(2, 1), QString(QChar(0xFF5E)));
}

TEST_F(CsvFile, Utf16WithMark)
{
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        // FF FE marks little-endian and FE FF big-endian; both byte orders must give the same
        // lines.
        const QByteArray mark = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        TthStringList list;
        list.LoadFromFile(write(mark + utf16(kFileText, bigEndian)));
        ASSERT_EQ(list.Count(), 3);
        EXPECT_EQ(list.GetColString(0, 0), u("ID"));
        EXPECT_EQ(list.GetColString(1, 1), u("山田 太郎\r\n二行目"));
        EXPECT_EQ(list.GetColString(2, 1), QString(QChar(0xFF5E)));
    }
}

// Spreadsheets and tools on Linux write UTF-8 without a mark. Such a file is read as UTF-8 when all
// of it is valid UTF-8 and it holds a multi-byte sequence; any other file without a mark stays code
// page 932. Shift_JIS half-width katakana can form a short valid UTF-8 sequence ("ﾃｱ" is C3 B1, "ñ"
// in UTF-8); the rest of a real file breaks it.
TEST_F(CsvFile, WithoutMarkValidUtf8IsUtf8AndEverythingElseCodePage932)
{
    const QString japanese = u("A1,山田 太郎,新しい組\r\nA2,\"佐藤, 花子\",1組\r\n");
    const QString kana = u("A1,ﾔﾏﾀﾞ ﾀﾛｳ,ｼﾝｸﾞﾐ\r\nA2,ｻﾄｳ ﾊﾅｺ,ｲﾁｸﾐ\r\n");
    const QString kanaThenKanji = u("A1,ﾃｱ\r\nA2,山田\r\n");
    const QString latin = u("A1,José Müller\r\n");
    const QByteArray utf8 = japanese.toUtf8();
    // Valid UTF-8 lines followed by a code page 932 line make the whole file fall back to code
    // page 932. Its expected text is therefore that decoding of the same bytes, not the Japanese
    // text first encoded.
    const QByteArray mixed = utf8 + CodePage932::FromUnicode(u("A3,鈴木\r\n"));
    struct Case
    {
        const char* what;
        QByteArray bytes;
        QString text;
    };
    // Pure ASCII holds no multi-byte sequence, so it is read as code page 932, which gives the
    // same text. Half-width katakana alone, and kana whose first line happens to be valid UTF-8,
    // must also come out as code page 932.
    const Case cases[] = {
        {"UTF-8 with Japanese text", utf8, japanese},
        {"UTF-8 with Latin letters only", latin.toUtf8(), latin},
        {"pure ASCII", "A1,Taro,g\r\n", u("A1,Taro,g\r\n")},
        {"Shift_JIS with kanji", CodePage932::FromUnicode(japanese), japanese},
        {"Shift_JIS of half-width katakana only", CodePage932::FromUnicode(kana), kana},
        {"Shift_JIS whose first line is valid UTF-8", CodePage932::FromUnicode(kanaThenKanji), kanaThenKanji},
        {"UTF-8 lines followed by a Shift_JIS line", mixed, CodePage932::ToUnicode(mixed)},
        {"UTF-8 cut inside its last character", utf8 + u("鈴").toUtf8().left(2),
         CodePage932::ToUnicode(utf8 + u("鈴").toUtf8().left(2))},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + utf8, japanese},
        {"UTF-16 with a mark", "\xFF\xFE" + utf16(japanese, false), japanese},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TthStringList list;
        list.LoadFromFile(write(c.bytes));
        TthStringList expected;
        expected.SetTextStr(c.text);
        // Both sides go through the same line splitting, so only a wrong encoding guess can make
        // the lines differ.
        EXPECT_EQ(linesOf(list), linesOf(expected));
    }
}

TEST_F(CsvFile, MissingFileThrowsAndKeepsContent)
{
    TthStringList list;
    list.Add(u("kept"));
    // A missing file throws std::runtime_error and leaves the line added before it in place.
    EXPECT_THROW(list.LoadFromFile(dir.filePath(QStringLiteral("none.csv"))), std::runtime_error);
    EXPECT_EQ(list.Count(), 1);
}

// ---------------------------------------------------------------------------------------------

TEST(IsSingleByteStr, OneByteCharactersOfCodePage932)
{
    struct Case
    {
        QString text;
        bool single;
    };
    // These cases treat as single-byte ASCII (including U+0000 and U+007F), half-width katakana
    // from U+FF61 to U+FF9F, and the empty string. The neighbours U+FF60 and U+FFA0 are not
    // single-byte, and neither are full-width letters and digits, hiragana, kanji, U+00A5 or a
    // character outside the BMP.
    const Case cases[] = {
        {u(""), true},
        {u("abcXYZ0189 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"), true},
        {QString(QChar(0)) + QChar(0x7F), true},
        {u("ｱｲｳｴｵﾟﾞ"), true},
        {QString(QChar(0xFF61)) + QChar(0xFF9F), true},
        {QString(QChar(0xFF60)), false},
        {QString(QChar(0xFFA0)), false},
        {u("ＡＢＣ"), false},
        {u("abc１"), false},
        {u("あ"), false},
        {u("漢字"), false},
        {u("\u00A5"), false},
        {u("a\U0001F600"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSingleByteStr(c.text), c.single) << c.text.toStdString();
}

} // namespace
