#pragma once

#include "records/Stream.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// Field kinds of the data file: little-endian numbers and length-prefixed code page 932 text.
// Every read is whole: a field cut short by the end of the file throws EStreamError, and so
// does a text count larger than what is left, so a damaged count never allocates more than
// the file holds.
namespace DataFileIO {

inline constexpr char SectionTag[] = "TLPT_113";

void WriteStringToStream(const QByteArray& ansiText, TStream& stream);
QByteArray ReadStringFromStream(TStream& stream);

void WriteText(TStream& stream, const QString& text); // converted to code page 932
QString ReadText(TStream& stream);
// The text of a counted field whose count was read already.
QString ReadTextBody(TStream& stream, std::int32_t count);

void WriteI32(TStream& stream, std::int32_t value);
std::int32_t ReadI32(TStream& stream);
void WriteU8(TStream& stream, std::uint8_t value);
std::uint8_t ReadU8(TStream& stream);
void WriteBool(TStream& stream, bool value);
bool ReadBool(TStream& stream); // any value but 0 is true
void WriteDouble(TStream& stream, double value);
double ReadDouble(TStream& stream);
// A little-endian double at p (inside a run of fields read in one piece).
inline double DoubleAt(const char* p)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | static_cast<unsigned char>(p[i]);
    double v = 0;
    std::memcpy(&v, &bits, 8);
    return v;
}
void WriteTag(TStream& stream);
QByteArray ReadTag(TStream& stream);

// Bytes left after the current position, for bounding what a count may make us reserve.
std::int64_t Remaining(TStream& stream);

// Collects the fields of one record in memory so that the record reaches the stream in one
// write: the stamp-record section holds a million records of a dozen small fields each, and a
// call per field would cost more than the disk. The bytes are the same as field by field.
class FieldWriter
{
public:
    FieldWriter() { FBuf.resize(256); }
    void Clear() { FLen = 0; }
    void I32(std::int32_t value)
    {
        char* p = Grow(4);
        p[0] = static_cast<char>(value);
        p[1] = static_cast<char>(value >> 8);
        p[2] = static_cast<char>(value >> 16);
        p[3] = static_cast<char>(value >> 24);
    }
    void U8(std::uint8_t value) { *Grow(1) = static_cast<char>(value); }
    void Bool(bool value) { U8(value ? 1 : 0); }
    void Double(double value);
    void Text(const QString& text); // counted, in code page 932
    // Whole or EStreamError, like every field.
    void WriteTo(TStream& stream) const { stream.WriteBuffer(FBuf.data(), static_cast<std::int64_t>(FLen)); }

private:
    char* Grow(size_t n)
    {
        if (FLen + n > FBuf.size())
            FBuf.resize(std::max(FBuf.size() * 2, FLen + n));
        char* p = FBuf.data() + FLen;
        FLen += n;
        return p;
    }
    std::vector<char> FBuf;
    size_t FLen = 0;
};

} // namespace DataFileIO
