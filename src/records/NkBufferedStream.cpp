/*
 * Puts one buffer between callers and an inner TStream, serving one direction at a time. In read
 * mode it holds FDataSize bytes read ahead, of which FDataIndex were handed out; in write mode
 * FDataIndex bytes are waiting. EndBufferMode settles either case, making the inner position the
 * logical one, before a change of direction, a seek that moves, or SetSize.
 */
#include "records/NkBufferedStream.h"

#include <algorithm>
#include <cstring>

TNkBufferedStream::TNkBufferedStream(TStream& stream, int bufferSize)
{
    // Read and Write need room for at least one byte, or their loops would move nothing on each
    // pass.
    if (bufferSize < 1)
        RaiseNkStreamError(QStringLiteral("TNkBufferedStream.Create: バッファサイズが不正です"));
    FStream = &stream;
    FBufferSize = bufferSize;
    FBuffer = std::make_unique<char[]>(static_cast<size_t>(bufferSize));
}

TNkBufferedStream::~TNkBufferedStream()
{
    try {
        FlushBuffer();
    } catch (...) {
        // A destructor must not throw; the bytes that did not reach the stream are lost, which
        // callers that care detect by calling FlushBuffer themselves first.
    }
}

void TNkBufferedStream::RaiseNkStreamError(const QString& message)
{
    throw ENkSTreamError(message);
}

int TNkBufferedStream::FlushBuffer()
{
    if (FMode != nkSmWrite)
        return 0;
    const int waiting = FDataIndex;
    FDataIndex = 0;
    if (waiting == 0)
        return 0;
    return static_cast<int>(FStream->Write(FBuffer.get(), waiting));
}

void TNkBufferedStream::EndBufferMode()
{
    if (FMode == nkSmRead) {
        const int unread = FDataSize - FDataIndex;
        // The inner stream has already read past the bytes not yet handed out; seeking back over
        // them makes its position the logical one.
        if (unread != 0)
            FStream->Seek(-unread, soCurrent);
    } else if (FMode == nkSmWrite) {
        FlushBuffer();
    }
    FDataSize = 0;
    FDataIndex = 0;
    FMode = nkSmNoBuffering;
}

void TNkBufferedStream::FillBuffer()
{
    FDataSize = static_cast<int>(FStream->Read(FBuffer.get(), FBufferSize));
    FDataIndex = 0;
}

std::int64_t TNkBufferedStream::GetLogicalPosition()
{
    const std::int64_t inner = FStream->Seek(0, soCurrent);
    // Example: a 4096-byte fill leaves the inner stream at 4096, and with 100 bytes handed out the
    // logical position is 4096 - (4096 - 100) = 100. Waiting write bytes lie ahead of the inner
    // position.
    switch (FMode) {
    case nkSmRead:
        return inner - (FDataSize - FDataIndex);
    case nkSmWrite:
        return inner + FDataIndex;
    default:
        return inner;
    }
}

std::int64_t TNkBufferedStream::Read(void* buffer, std::int64_t count)
{
    if (count < 0)
        RaiseNkStreamError(QStringLiteral("TNkBufferedStream.Read: Count が負です"));
    if (FMode != nkSmRead) {
        EndBufferMode();
        FMode = nkSmRead;
        FillBuffer();
    }
    auto* dst = static_cast<char*>(buffer);
    std::int64_t result = 0;
    // FDataSize of 0 means the last fill got nothing, so the read ends short. A fill happens only
    // while more bytes are wanted, so nothing is read ahead after the last byte asked for.
    while (count > 0 && FDataSize != 0) {
        const std::int64_t n = std::min<std::int64_t>(count, FDataSize - FDataIndex);
        std::memcpy(dst, FBuffer.get() + FDataIndex, static_cast<size_t>(n));
        dst += n;
        FDataIndex += static_cast<int>(n);
        result += n;
        count -= n;
        if (count == 0)
            break;
        FillBuffer();
    }
    return result;
}

std::int64_t TNkBufferedStream::Write(const void* buffer, std::int64_t count)
{
    if (count < 0)
        RaiseNkStreamError(QStringLiteral("TNkBufferedStream.Write: Count が負です"));
    if (FMode != nkSmWrite) {
        EndBufferMode();
        FMode = nkSmWrite;
    }
    const auto* src = static_cast<const char*>(buffer);
    std::int64_t result = 0;
    while (count > 0) {
        const std::int64_t n = std::min<std::int64_t>(count, FBufferSize - FDataIndex);
        std::memcpy(FBuffer.get() + FDataIndex, src, static_cast<size_t>(n));
        FDataIndex += static_cast<int>(n);
        src += n;
        result += n;
        count -= n;
        if (count == 0)
            break;
        // A full buffer is written out before more is copied; when the inner stream takes less
        // than a whole buffer, the loop stops with the count copied so far.
        if (FlushBuffer() < FBufferSize)
            break;
    }
    return result;
}

std::int64_t TNkBufferedStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    std::int64_t target = 0;
    switch (origin) {
    case soBeginning:
        target = offset;
        break;
    case soCurrent:
        target = GetLogicalPosition() + offset;
        break;
    case soEnd:
        EndBufferMode();
        target = FStream->Size() + offset;
        break;
    }
    // A seek to where the stream already is, such as Position(), keeps the buffer instead of
    // settling it.
    if (target != GetLogicalPosition()) {
        EndBufferMode();
        FStream->Seek(target, soBeginning);
    }
    return GetLogicalPosition();
}

void TNkBufferedStream::SetSize(std::int64_t newSize)
{
    EndBufferMode();
    FStream->SetSize(newSize);
}

std::int64_t TNkBufferedStream::GetSize()
{
    // Waiting bytes past the inner end count toward the size; read-ahead bytes already lie inside
    // the inner size.
    if (FMode == nkSmWrite)
        return std::max(FStream->Size(), GetLogicalPosition());
    return FStream->Size();
}
