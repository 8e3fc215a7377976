#include "records/WholeSaveFile.h"

#include <QSaveFile>

bool WriteWhole(QSaveFile& file, const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 written = file.write(data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

bool CommitWhole(QSaveFile& file)
{
    if (file.error() != QFileDevice::NoError)
        return false;
    if (!file.flush()) {
        // Qt reports a flush the file took only part of without a reason; offered again, the
        // rest fails with the system's (no space, file too large).
        file.flush();
        return false;
    }
    return file.commit();
}
