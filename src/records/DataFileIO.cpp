#include "records/DataFileIO.h"

#include "records/CodePage932.h"

#include <QtEndian>
#include <cstring>

namespace DataFileIO {
namespace {
// Counts up to this size are read straight away; larger ones are first checked against what
// is left in the stream, so that a damaged count cannot make us allocate gigabytes.
constexpr std::int32_t kCheckedTextSize = 4096;
} // namespace

std::int64_t Remaining(TStream& stream)
{
    return stream.Size() - stream.Position();
}

void WriteStringToStream(const QByteArray& ansiText, TStream& stream)
{
    WriteI32(stream, static_cast<std::int32_t>(ansiText.size()));
    if (!ansiText.isEmpty())
        stream.WriteBuffer(ansiText.constData(), ansiText.size());
}

QByteArray ReadStringFromStream(TStream& stream)
{
    const std::int32_t count = ReadI32(stream);
    if (count <= 0)
        return {};
    if (count > kCheckedTextSize && count > Remaining(stream))
        throw EStreamError(QStringLiteral("Stream read error"));
    QByteArray bytes(count, Qt::Uninitialized);
    stream.ReadBuffer(bytes.data(), count);
    return bytes;
}

void WriteText(TStream& stream, const QString& text)
{
    // Most fields are short ASCII (IDs, card IDs): write them without building a byte array.
    const qsizetype n = text.size();
    if (n <= 256) {
        char buf[4 + 256];
        bool ascii = true;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t u = text.at(i).unicode();
            if (u >= 0x80) {
                ascii = false;
                break;
            }
            buf[4 + i] = static_cast<char>(u);
        }
        if (ascii) {
            qToLittleEndian<std::int32_t>(static_cast<std::int32_t>(n), buf);
            stream.WriteBuffer(buf, 4 + n);
            return;
        }
    }
    WriteStringToStream(CodePage932::FromUnicode(text), stream);
}

QString ReadText(TStream& stream)
{
    return ReadTextBody(stream, ReadI32(stream));
}

QString ReadTextBody(TStream& stream, std::int32_t count)
{
    if (count <= 0)
        return {};
    if (count <= 256) {
        char buf[256];
        stream.ReadBuffer(buf, count);
        return CodePage932::ToUnicode(buf, count);
    }
    if (count > kCheckedTextSize && count > Remaining(stream))
        throw EStreamError(QStringLiteral("Stream read error"));
    QByteArray bytes(count, Qt::Uninitialized);
    stream.ReadBuffer(bytes.data(), count);
    return CodePage932::ToUnicode(bytes);
}

void WriteI32(TStream& stream, std::int32_t value)
{
    char buf[4];
    qToLittleEndian(value, buf);
    stream.WriteBuffer(buf, 4);
}

std::int32_t ReadI32(TStream& stream)
{
    char buf[4];
    stream.ReadBuffer(buf, 4);
    return qFromLittleEndian<std::int32_t>(buf);
}

void WriteU8(TStream& stream, std::uint8_t value)
{
    stream.WriteBuffer(&value, 1);
}

std::uint8_t ReadU8(TStream& stream)
{
    std::uint8_t v = 0;
    stream.ReadBuffer(&v, 1);
    return v;
}

void WriteBool(TStream& stream, bool value)
{
    WriteU8(stream, value ? 1 : 0);
}

bool ReadBool(TStream& stream)
{
    return ReadU8(stream) != 0;
}

void WriteDouble(TStream& stream, double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    char buf[8];
    qToLittleEndian(bits, buf);
    stream.WriteBuffer(buf, 8);
}

double ReadDouble(TStream& stream)
{
    char buf[8];
    stream.ReadBuffer(buf, 8);
    return DoubleAt(buf);
}

void FieldWriter::Double(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    qToLittleEndian(bits, Grow(8));
}

void FieldWriter::Text(const QString& text)
{
    const qsizetype n = text.size();
    const size_t start = FLen;
    char* p = Grow(4 + static_cast<size_t>(n));
    const char16_t* u = reinterpret_cast<const char16_t*>(text.constData());
    qsizetype i = 0;
    for (; i < n && u[i] < 0x80; ++i)
        p[4 + i] = static_cast<char>(u[i]);
    if (i == n) {
        qToLittleEndian<std::int32_t>(static_cast<std::int32_t>(n), p);
        return;
    }
    FLen = start; // not plain ASCII: the code page decides the bytes
    const QByteArray ansi = CodePage932::FromUnicode(text);
    I32(static_cast<std::int32_t>(ansi.size()));
    if (!ansi.isEmpty())
        std::memcpy(Grow(static_cast<size_t>(ansi.size())), ansi.constData(),
                    static_cast<size_t>(ansi.size()));
}

void WriteTag(TStream& stream)
{
    WriteStringToStream(QByteArray(SectionTag), stream);
}

QByteArray ReadTag(TStream& stream)
{
    return ReadStringFromStream(stream);
}

} // namespace DataFileIO
