#pragma once

#include "TestFiles.h"
#include "TestGuards.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace RecordsTest {

// A file of tests/data/records.
QString FixturePath(const QString& name);

// A user ID no test runs as (nobody's), for files of another user (TestGuards.h).
using ::kOtherUserID;
// Makes a folder with the given permission bits (0777 is set exactly, the umask aside) and
// owner; false when it cannot be made or given away (the test does not run as root).
bool MakeFolder(const QString& path, int mode, unsigned ownerID);
using ::MakeLinkOwnedBy;

// Offsets where the groups, settings and stamp-record sections of a file start: each begins
// with its I32-counted tag.
struct Sections
{
    qsizetype groups = -1;
    qsizetype settings = -1;
    qsizetype records = -1;
};
Sections FindSections(const QByteArray& file, const QByteArray& tag = "TLPT_113");

// Builds data-file bytes field by field, independently of the writer under test.
class Bytes
{
public:
    Bytes& u8(std::uint8_t v);
    Bytes& i32(std::int32_t v);
    Bytes& dt(double v);
    Bytes& raw(const QByteArray& b); // I32 count then the bytes
    Bytes& sjis(const QString& s);   // text in code page 932, counted
    Bytes& tag(const char* t = "TLPT_113") { return raw(QByteArray(t)); }
    Bytes& append(const QByteArray& b)
    {
        m_data += b;
        return *this;
    }
    const QByteArray& data() const { return m_data; }

private:
    QByteArray m_data;
};

} // namespace RecordsTest
