#pragma once

#include <QString>
#include <QtGlobal>

class QSaveFile;

// Writing a QSaveFile so that a file is put in place only when every byte reached it. On a disk
// that fills up part-way, Qt takes some of the bytes and reports no error, and commit() renames
// the file into place even when its own flush of the last buffered bytes fails: an earlier file
// of the name would be replaced by a cut copy without a word. On false the caller takes the
// reason from errorString() first and then cancels the file (QSaveFile::cancelWriting), whose
// own error replaces the reason.

// Opens file for writing a file the user chose; false when it cannot be, with reason set. A
// name that is a symbolic link another user planted in a shared folder is refused (see
// ForeignLinkRefusal): QSaveFile follows the link by itself, so the system's protection of
// such links never sees it.
bool OpenWhole(QSaveFile& file, QString& reason);

// Writes all size bytes of data; false when the file did not take them all. The rest is offered
// again after a short write, so that the system names the reason (no space, file too large).
bool WriteWhole(QSaveFile& file, const char* data, qint64 size);

// Flushes what the file still buffers and puts it in place; false when anything written did not
// reach it (an earlier file of the name then stays as it was).
bool CommitWhole(QSaveFile& file);

// Why a write to path must not go ahead, or empty when it may. The system's rule for links in
// shared folders, applied to each link that path leads through by its last component: in a
// folder that everyone may write and that has the sticky bit (as /tmp), a link is followed
// only when it belongs to this user or to the folder's owner. Anyone can plant a link there
// under the name an export will choose, to have our data written over a file of theirs or to
// make us write where they cannot; a link of one's own is followed as before. Links in the
// folders on the way are checked by the system itself when the file is opened. The reason is
// the text for a refused access, as the system would give it.
QString ForeignLinkRefusal(const QString& path);
