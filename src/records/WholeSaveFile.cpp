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
    return file.error() == QFileDevice::NoError && file.flush() && file.commit();
}
