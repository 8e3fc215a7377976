#pragma once

#include <QString>

class QFileDevice;

// The reason the system gives for a failed file operation, as the user reads it in a box: the
// common ones (no space, a read-only disk, no access, no such file or folder, a file too large)
// in Japanese, any other in the system's own words.
QString SystemReasonText(int err);

// The same for a file Qt opened or wrote: its error text is the system's reason for the step
// that failed.
QString FileReasonText(const QFileDevice& file);
