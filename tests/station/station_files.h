#pragma once

// Reading a file whole, for the station's tests that compare a file before and after.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace StationTest {

// The file's bytes; empty when it is missing or cannot be read.
inline QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace StationTest
