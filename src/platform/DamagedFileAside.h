#pragma once

#include <QString>

// Keeps a copy of a data file that could not be read, before the program writes fresh data over
// it: <path>.broken-<yyyyMMdd-HHmmss> beside it (a further number when that name is taken). The
// name ends in no ".dat", so no backup list offers it; the copy gives nobody more access than the
// file it copies (FileAccess.h), and has its name only once it is whole and on the disk.
// Returns the copy's path; an empty path when there is no file to keep. Throws ETallyportError,
// naming the file and the system's reason, when the copy cannot be made whole: the data must
// then not be cleared, and nothing of the copy is left.
QString KeepDamagedFileAside(const QString& path);
