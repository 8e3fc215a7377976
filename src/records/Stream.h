#pragma once

#include "records/TallyportError.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

// A byte stream in the classic form the data file code is written against: Read and Write
// return how many bytes moved (short counts are not errors), ReadBuffer/WriteBuffer insist on
// whole transfers and throw otherwise.
enum TSeekOrigin : int
{
    soBeginning = 0,
    soCurrent = 1,
    soEnd = 2
};

class EStreamError : public ETallyportError
{
public:
    using ETallyportError::ETallyportError;
};

// Raised when a file cannot be created or opened; the text names the file and the system's reason.
class EFileError : public EStreamError
{
public:
    using EStreamError::EStreamError;
};

// Raised when a file that is there cannot be opened or read for a reason of the system (no
// access, an I/O error): its content may be whole, so it is never taken for damaged data.
class EFileUnreadable : public EFileError
{
public:
    using EFileError::EFileError;
};

class TStream
{
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
    virtual void SetSize(std::int64_t newSize) = 0;
    virtual std::int64_t GetSize();

    std::int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(std::int64_t pos) { Seek(pos, soBeginning); }
    std::int64_t Size() { return GetSize(); }

    // The system's error of the last transfer that fell short, 0 when there was none or the
    // stream has no system below it.
    virtual int LastError() const { return 0; }

    // Whole transfers: "Stream read error" / "Stream write error" when fewer bytes move, with
    // the system's reason after it when the stream knows one (a full disk, a failing drive).
    void ReadBuffer(void* buffer, std::int64_t count);
    void WriteBuffer(const void* buffer, std::int64_t count);
};

// A file opened through its descriptor. The stream owns the descriptor and closes it.
class TFileStream : public TStream
{
public:
    enum Mode
    {
        fmOpenRead,
        fmCreate
    };
    // Opens an existing file for reading (EFileUnreadable when it cannot be) or creates
    // (truncates) one with mode 0600.
    TFileStream(const QString& fileName, Mode mode);
    // Takes over a descriptor opened elsewhere; its errors name fileName.
    TFileStream(int fd, const QString& fileName);
    ~TFileStream() override;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void SetSize(std::int64_t newSize) override;
    std::int64_t GetSize() override;

    // Forces written data to the disk; throws EStreamError when the system reports a failure.
    void Sync();
    int Handle() const { return FFd; }
    const QString& FileName() const { return FFileName; }
    int LastError() const override { return FLastError; }
    // The system's error of the first read, seek or size query that failed while reading, 0
    // when none did: a read that fell short without one met the end of the file.
    int ReadFailure() const { return FReadFailure; }

private:
    [[noreturn]] void ThrowFailure(int err);

    int FFd = -1;
    QString FFileName;
    // Open for writing: a failed seek or size then reads as a failed write.
    bool FWriting = false;
    int FLastError = 0;
    int FReadFailure = 0;
};

class TMemoryStream : public TStream
{
public:
    TMemoryStream() = default;
    explicit TMemoryStream(QByteArray data) : FData(std::move(data)) {}

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void SetSize(std::int64_t newSize) override;
    std::int64_t GetSize() override { return FData.size(); }

    const QByteArray& Data() const { return FData; }
    void Clear()
    {
        FData.clear();
        FPos = 0;
    }

private:
    QByteArray FData;
    std::int64_t FPos = 0;
};
