// The CSV line list of the user import on any text: lines, fields, the widest line and the
// duplicate test never crash, and every field the list hands out lies within its line.
#include "records/CodePage932.h"
#include "records/ThStringList.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // As a file is read: a byte-order mark chooses UTF-8 or UTF-16, otherwise code page 932.
    TthStringList list;
    list.SetTextStr(CodePage932::DecodeTextFile(bytes));

    const int maxCols = list.MaxColCount();
    for (int line = -1; line <= list.Count(); ++line) {
        for (int col = -1; col <= std::min(maxCols, 40); ++col) {
            const QString field = list.GetColString(line, col);
            // Unescaping turns an 11-character escape word into one space, never the other way.
            if (line >= 0 && line < list.Count() && field.size() > list[line].size() + 2)
                std::abort();
        }
    }
    for (int col = -1; col <= std::min(maxCols, 8); ++col)
        list.ExistsDuplicateData(col);
    return 0;
}
