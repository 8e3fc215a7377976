#pragma once

#include "records/Stream.h"

#include <memory>

enum TNkStreamMode : int
{
    nkSmNoBuffering = 0,
    nkSmRead = 1,
    nkSmWrite = 2
};

class ENkSTreamError : public EStreamError
{
public:
    using EStreamError::EStreamError;
};

// One buffer between many small field transfers and the inner stream. The buffer serves one
// direction at a time; a change of direction, a real seek or a size change settles it first.
// The inner stream is not owned.
class TNkBufferedStream : public TStream
{
public:
    TNkBufferedStream(TStream& stream, int bufferSize);
    // Flushes what is waiting; a short flush here is not reported (call FlushBuffer to know).
    ~TNkBufferedStream() override;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void SetSize(std::int64_t newSize) override;
    // The inner size, counting bytes still waiting in the buffer; reading never settles.
    std::int64_t GetSize() override;
    // The inner stream's: a transfer here falls short only when one of the inner stream did.
    int LastError() const override { return FStream->LastError(); }

    // In write mode writes the waiting bytes and returns how many the inner stream took.
    int FlushBuffer();
    TNkStreamMode Mode() const { return FMode; }

private:
    void EndBufferMode();
    void FillBuffer();
    std::int64_t GetLogicalPosition();
    [[noreturn]] static void RaiseNkStreamError(const QString& message);

    TNkStreamMode FMode = nkSmNoBuffering;
    std::unique_ptr<char[]> FBuffer;
    int FBufferSize = 0;
    int FDataSize = 0;
    int FDataIndex = 0;
    TStream* FStream = nullptr;
};
