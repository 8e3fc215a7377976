#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <memory>

// Code page 932 by table: the code page maps every UTF-16 unit on its own, so the table made
// once from the system's converter gives the same bytes at a fraction of the cost per line.
class TCp932Table
{
public:
    static const TCp932Table& Instance();

    // Writes text at out, which has room for two bytes per UTF-16 unit; returns the end.
    char* Write(char* out, QStringView text) const
    {
        const char16_t* p = text.utf16();
        const char16_t* const end = p + text.size();
        const std::uint16_t* const codes = FCodes->data();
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
            const std::uint16_t code = codes[c];
            if (code > 0xFF)
                *out++ = static_cast<char>(code >> 8);
            *out++ = static_cast<char>(code & 0xFF);
        }
        return out;
    }

    // The lines [begin, end) each followed by CR LF.
    QByteArray Encode(const QString* begin, const QString* end) const
    {
        qsizetype room = 0;
        for (const QString* line = begin; line != end; ++line)
            room += 2 * line->size() + 2;
        QByteArray bytes(room, Qt::Uninitialized);
        char* out = bytes.data();
        for (const QString* line = begin; line != end; ++line) {
            out = Write(out, *line);
            *out++ = '\r';
            *out++ = '\n';
        }
        bytes.truncate(out - bytes.data());
        return bytes;
    }

private:
    TCp932Table();

    std::unique_ptr<std::array<std::uint16_t, 0x10000>> FCodes;
};
