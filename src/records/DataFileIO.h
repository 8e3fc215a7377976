#pragma once

#include "Stream.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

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

void WriteI32(TStream& stream, std::int32_t value);
std::int32_t ReadI32(TStream& stream);
void WriteU8(TStream& stream, std::uint8_t value);
std::uint8_t ReadU8(TStream& stream);
void WriteBool(TStream& stream, bool value);
bool ReadBool(TStream& stream); // any value but 0 is true
void WriteDouble(TStream& stream, double value);
double ReadDouble(TStream& stream);
void WriteTag(TStream& stream);
QByteArray ReadTag(TStream& stream);

// Bytes left after the current position, for bounding what a count may make us reserve.
std::int64_t Remaining(TStream& stream);

} // namespace DataFileIO
