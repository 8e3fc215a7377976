#pragma once

#include "records/ThTimeRecorder.h"

#include <QByteArray>
#include <QString>
#include <vector>

// The data set every benchmark measures on: 1,000 users, 20 groups and as many stamp records as
// asked (1,000,000 is about ten years of a school with 400 pupils), plus small measuring helpers.
namespace benchdata {

constexpr int kUsers = 1000;
constexpr int kGroups = 20;

// "S000000" … "S000999".
QString UserId(int i);
// Fills an empty recorder with the groups, users, settings and `records` stamp records.
void Build(TThTimeRecorder& rec, int records);
// VmRSS / VmHWM of this process in bytes (-1 when unknown).
long long StatusBytes(const char* field);
// One write of the whole buffer over the file (truncated on opening, as any writer that replaces a
// file of this size must free its blocks first), then fsync and close: the cost a save cannot beat.
// Milliseconds, or -1 when the file could not be written.
double RawWrite(const QString& path, const QByteArray& bytes);
double Median(std::vector<double> v);
double Best(const std::vector<double>& v);

} // namespace benchdata
