#pragma once

// Whole files for the tests of every layer: their bytes, their writing and their permission
// bits. Needs only Qt Core.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <sys/stat.h>

// The file's bytes; empty when it is missing or cannot be read.
inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes or empties the file and writes bytes into it; false when that fails.
[[nodiscard]] inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Permission bits (st_mode & 0777) of the file or folder at path, a link followed; -1 when it
// cannot be examined.
inline int FileMode(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 0777);
}

// What stands at path itself, a link not followed: its type and all its mode bits (st_mode &
// (S_IFMT | 07777)), so a link (S_IFLNK) or set-id bits show; compare with S_IFREG | 0644.
// -1 when it cannot be examined.
inline int OwnTypeAndMode(const QString& path)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & (S_IFMT | 07777));
}

// Owner, group and mode bits (st_mode & 07777, the setgid bit among them) of the file or folder
// at path, a link followed; ~0 and -1 when it cannot be examined.
struct TFileStat
{
    unsigned user = ~0u;
    unsigned group = ~0u;
    int mode = -1;
};

inline TFileStat StatOf(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_uid, st.st_gid, static_cast<int>(st.st_mode & 07777)};
}
