#pragma once

#include <QtGlobal>

class QSaveFile;

// Writing a QSaveFile so that a file is put in place only when every byte reached it. On a disk
// that fills up part-way, Qt takes some of the bytes and reports no error, and commit() renames
// the file into place even when its own flush of the last buffered bytes fails: an earlier file
// of the name would be replaced by a cut copy without a word. On false the caller cancels the
// file (QSaveFile::cancelWriting), and errorString() names the reason.

// Writes all size bytes of data; false when the file did not take them all. The rest is offered
// again after a short write, so that the system names the reason (no space, file too large).
bool WriteWhole(QSaveFile& file, const char* data, qint64 size);

// Flushes what the file still buffers and puts it in place; false when anything written did not
// reach it (an earlier file of the name then stays as it was).
bool CommitWhole(QSaveFile& file);
