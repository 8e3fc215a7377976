#pragma once

#include "TestGuards.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace RecordsTest {

// A file of tests/data/records.
QString FixturePath(const QString& name);
QByteArray ReadAll(const QString& path);
void WriteAll(const QString& path, const QByteArray& bytes);
// Permission bits of a file (st_mode & 0777), -1 when it cannot be examined.
int FileMode(const QString& path);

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
