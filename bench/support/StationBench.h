#pragma once

#include <QString>

// The station and its windows offscreen, as the program has them, for the benchmarks that open
// them through the station: what the process needs before the application starts, the seams and
// the clock after, and the station's end.
namespace benchstation {

// Before the QApplication: the offscreen platform, quiet traces, no print server asked, and the
// user's home and data folders below root.
void SetEnvironment(const QString& root);
// After it: the program folder of the build, every message box printed and given answer, no
// sound, and station timers that tick only when told.
void SetSeams(bool answer);
// SetSeams with every box answered No (the station's closing question: stay), and the clock on
// the last day of the data set (400 visits a day from 2015-04-06), 20:00.
void SetSeamsAndClock();
// Destroys the station's windows. The data set names an example mail server, which a benchmark
// never looks up: the station's closing work finds no server set, as on a machine without mail.
void DestroyStation();

} // namespace benchstation
