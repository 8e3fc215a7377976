#pragma once

#include <QByteArray>
#include <cstdint>

// Which half-width katakana conversion runs before text is turned into ISO-2022-JP.
enum TJisKanaConvType : std::uint8_t
{
    ktNone = 0,        // leave half-width katakana as it is
    ktZenWithDaku = 1, // to full-width, merging a following voiced/semi-voiced mark
    ktZenSepaDaku = 2, // to full-width character by character, marks on their own
};

// Which escape sequence ends a double-byte run.
enum TJisByteCodeType : std::uint8_t
{
    btAscii = 0, // ESC ( B
    btRoman = 1, // ESC ( J
};

// Shift_JIS (code page 932) byte strings to the 7-bit forms that mail carries: ISO-2022-JP text
// and RFC 2047 encoded words. Works on bytes only; callers convert from Unicode first.
class TPzConv
{
public:
    TPzConv() = default;

    TJisKanaConvType JisKanaConvType() const { return FJisKanaConvType; }
    void SetJisKanaConvType(TJisKanaConvType value) { FJisKanaConvType = value; }
    TJisByteCodeType JisByteCodeType() const { return FJisByteCodeType; }
    void SetJisByteCodeType(TJisByteCodeType value) { FJisByteCodeType = value; }

    // Half-width katakana to full-width, as JisKanaConvType selects.
    QByteArray ConvertKana(const QByteArray& s) const;
    // Shift_JIS to ISO-2022-JP (after the kana conversion).
    QByteArray SJisToJis(const QByteArray& s) const;
    // The text itself when it holds no double-byte character, otherwise one encoded word
    // "=?ISO-2022-JP?B?...?=".
    QByteArray MIMEHeaderEncode(const QByteArray& s) const;
    // Standard Base64, padded, no line breaks.
    static QByteArray B64Encode(const QByteArray& s);

    // A byte that starts a double-byte Shift_JIS character (when met where a character starts).
    static bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

private:
    TJisKanaConvType FJisKanaConvType = ktZenWithDaku;
    TJisByteCodeType FJisByteCodeType = btAscii;
};
