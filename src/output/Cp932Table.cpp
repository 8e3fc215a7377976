/*
 * Builds, once, a table that gives every UTF-16 unit its code page 932 bytes, taken from the
 * system converter, which Write then reads per character.
 */
#include "output/Cp932Table.h"

#include "records/CodePage932.h"

const TCp932Table& TCp932Table::Instance()
{
    // This is a function-local static, so it is built on the first call, its initialization is
    // thread-safe by the language, and it is shared after that.
    static const TCp932Table table;
    return table;
}

TCp932Table::TCp932Table() : FCodes(std::make_unique<std::array<std::uint16_t, 0x10000>>())
{
    std::array<std::uint16_t, 0x10000>& codes = *FCodes;
    for (std::uint32_t c = 0; c < 0x10000; ++c) {
        if (c < 0x80) {
            codes[c] = static_cast<std::uint16_t>(c);
            continue;
        }
        // Write handles a valid pair before it looks here, so only lone halves can reach these
        // entries.
        if (QChar::isSurrogate(c)) {
            codes[c] = '?';
            continue;
        }
        const QByteArray b = CodePage932::FromUnicode(QString(QChar(static_cast<char16_t>(c))));
        if (b.size() == 1)
            codes[c] = static_cast<unsigned char>(b[0]);
        else if (b.size() == 2)
            codes[c] = static_cast<std::uint16_t>((static_cast<unsigned char>(b[0]) << 8) |
                                                  static_cast<unsigned char>(b[1]));
        else
            codes[c] = '?';
    }
}
