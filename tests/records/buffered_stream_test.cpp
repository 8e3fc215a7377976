// The buffered stream between the data file's small fields and the file.
#include "records/NkBufferedStream.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Ten different digits make every byte's place in the data visible.
QByteArray Ten()
{
    return QByteArray("0123456789");
}

// A memory stream that counts the calls reaching it and can be told to take only so many
// bytes in all (a disk that fills up).
class CountingStream : public TMemoryStream
{
public:
    using TMemoryStream::TMemoryStream;
    // Every call that reaches the inner stream is counted, so a test can show that a buffered
    // operation did not touch it.
    std::int64_t Read(void* buffer, std::int64_t count) override
    {
        ++reads;
        return TMemoryStream::Read(buffer, count);
    }
    // A capacity of -1 means no limit; otherwise the write is cut to the room left, e.g. capacity
    // 6 at position 4 takes 2 of 4 bytes.
    std::int64_t Write(const void* buffer, std::int64_t count) override
    {
        ++writes;
        if (capacity >= 0) {
            const std::int64_t room = std::max<std::int64_t>(0, capacity - Position());
            count = std::min(count, room);
        }
        return TMemoryStream::Write(buffer, count);
    }
    int reads = 0;
    int writes = 0;
    std::int64_t capacity = -1;
};

} // namespace

TEST(BufferedStream, RefusesBufferSizeBelowOne)
{
    TMemoryStream inner;
    // Both zero and a negative size must throw.
    for (int size : {0, -1}) {
        try {
            TNkBufferedStream s(inner, size);
            ADD_FAILURE() << "accepted " << size;
        } catch (const ENkSTreamError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("TNkBufferedStream.Create: バッファサイズが不正です"));
        }
    }
}

TEST(BufferedStream, ReadsAcrossRefillsInOrder)
{
    CountingStream inner(Ten());
    // With a buffer of 4, reading 6 bytes needs more than one refill; the next read asks for 10
    // but only 4 are left, and after that reads return 0.
    TNkBufferedStream s(inner, 4);
    char buf[16] = {};
    EXPECT_EQ(s.Read(buf, 6), 6);
    EXPECT_EQ(QByteArray(buf, 6), QByteArray("012345"));
    EXPECT_EQ(s.Position(), 6);
    EXPECT_EQ(s.Read(buf, 10), 4);
    EXPECT_EQ(QByteArray(buf, 4), QByteArray("6789"));
    EXPECT_EQ(s.Position(), 10);
    EXPECT_EQ(s.Read(buf, 3), 0);
    EXPECT_EQ(s.Read(buf, 0), 0);
    // Position queries cost nothing: no settling, no extra reads.
    const int readsBefore = inner.reads;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s.Position(), 10);
    EXPECT_EQ(inner.reads, readsBefore);
}

TEST(BufferedStream, WriteAfterReadLandsAtTheLogicalPosition)
{
    TMemoryStream inner(Ten());
    {
        // Reading 3 bytes fills the buffer with 4, so the inner stream is one byte ahead; the
        // write must still go in at logical position 3.
        TNkBufferedStream s(inner, 4);
        char buf[3];
        ASSERT_EQ(s.Read(buf, 3), 3);
        EXPECT_EQ(s.Write("ab", 2), 2);
        EXPECT_EQ(s.Position(), 5);
        // and reading again goes on after the written bytes
        char next[2];
        ASSERT_EQ(s.Read(next, 2), 2);
        EXPECT_EQ(QByteArray(next, 2), QByteArray("56"));
    }
    // Destroying the buffered stream flushed the two written bytes into the middle of the data.
    EXPECT_EQ(inner.Data(), QByteArray("012ab56789"));
}

TEST(BufferedStream, SizeCountsWaitingBytesAndDestructionFlushes)
{
    CountingStream inner;
    {
        // The buffer of 16 holds all eleven bytes, so nothing reaches the inner stream until
        // destruction.
        TNkBufferedStream s(inner, 16);
        EXPECT_EQ(s.Write("hello", 5), 5);
        EXPECT_EQ(inner.writes, 0); // still in the buffer
        EXPECT_EQ(s.Size(), 5);
        // Seeking to the end counts the 5 bytes still in the buffer.
        EXPECT_EQ(s.Seek(0, soEnd), 5);
        EXPECT_EQ(s.Write(" world", 6), 6);
        EXPECT_EQ(s.Write("", 0), 0);
    }
    EXPECT_EQ(inner.Data(), QByteArray("hello world"));
    // The inner stream is still usable after the buffered one is gone.
    EXPECT_EQ(inner.Write("!", 1), 1);
    EXPECT_EQ(inner.Data(), QByteArray("hello world!"));
}

TEST(BufferedStream, WritesWholeBlocksToTheInnerStream)
{
    CountingStream inner;
    TNkBufferedStream s(inner, 4);
    // The 10 bytes fill two blocks of 4, which are written as "0123" and "4567"; "89" waits, and
    // FlushBuffer returns the 2 it writes, then 0.
    EXPECT_EQ(s.Write("0123456789", 10), 10);
    EXPECT_EQ(inner.writes, 2); // two full blocks, two bytes waiting
    EXPECT_EQ(inner.Data(), QByteArray("01234567"));
    EXPECT_EQ(s.FlushBuffer(), 2);
    EXPECT_EQ(inner.Data(), Ten());
    EXPECT_EQ(s.FlushBuffer(), 0);
}

TEST(BufferedStream, SeeksFromEachOrigin)
{
    TMemoryStream inner(Ten());
    TNkBufferedStream s(inner, 4);
    // From the end of 10 bytes, -2 gives 8; after reading '8' the position is 9, so -4 from there
    // gives 5.
    EXPECT_EQ(s.Seek(-2, soEnd), 8);
    char c = 0;
    ASSERT_EQ(s.Read(&c, 1), 1);
    EXPECT_EQ(c, '8');
    EXPECT_EQ(s.Seek(-4, soCurrent), 5);
    ASSERT_EQ(s.Read(&c, 1), 1);
    EXPECT_EQ(c, '5');
    EXPECT_EQ(s.Seek(1, soBeginning), 1);
    ASSERT_EQ(s.Read(&c, 1), 1);
    EXPECT_EQ(c, '1');
    // Seek after writes: pending bytes reach the stream first.
    EXPECT_EQ(s.Write("XY", 2), 2);
    EXPECT_EQ(s.Seek(0, soBeginning), 0);
    EXPECT_EQ(inner.Data(), QByteArray("01XY456789"));
    // SetSize cuts the inner stream itself to 4 bytes.
    s.SetSize(4);
    EXPECT_EQ(inner.Data(), QByteArray("01XY"));
}

TEST(BufferedStream, NegativeCountsRaiseTheirOperationsMessage)
{
    TMemoryStream inner(Ten());
    TNkBufferedStream s(inner, 4);
    char buf[4];
    try {
        s.Read(buf, -1);
        ADD_FAILURE() << "negative read accepted";
    } catch (const ENkSTreamError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TNkBufferedStream.Read: Count が負です"));
    }
    try {
        s.Write(buf, -1);
        ADD_FAILURE() << "negative write accepted";
    } catch (const ENkSTreamError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TNkBufferedStream.Write: Count が負です"));
    }
}

TEST(BufferedStream, AFullInnerStreamShowsAsAShortWrite)
{
    CountingStream inner;
    inner.capacity = 6;
    // The first block of 4 fits in the capacity of 6 but the second gets only 2 bytes, so Write
    // returns a short count, while WriteBuffer, which needs every byte, throws.
    TNkBufferedStream s(inner, 4);
    EXPECT_LT(s.Write("0123456789", 10), 10);
    EXPECT_THROW(s.WriteBuffer("0123456789", 10), EStreamError);
    EXPECT_LE(inner.Data().size(), 6);
}

TEST(BufferedStream, WholeReadsFailAtTheEnd)
{
    TMemoryStream inner(Ten());
    TNkBufferedStream s(inner, 4);
    char buf[16];
    // After 8 of the 10 bytes only 2 are left, so a whole read of 3 throws.
    s.ReadBuffer(buf, 8);
    EXPECT_THROW(s.ReadBuffer(buf, 3), EStreamError);
}
