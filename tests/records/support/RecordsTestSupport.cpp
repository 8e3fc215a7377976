/*
 * Gives the data-file tests their shared helpers: paths to reference files in the source tree,
 * folders made with a chosen owner and mode, a builder that lays out little-endian integers,
 * doubles and counted strings as the file does, and a scan for where the tagged sections start.
 */
#include "RecordsTestSupport.h"

#include "records/CodePage932.h"
#include "records/InstallSettings.h"

#include <QFile>
#include <QtEndian>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace RecordsTest {

QString FixturePath(const QString& name)
{
    return QStringLiteral(TALLYPORT_SOURCE_DIR "/tests/data/records/") + name;
}

bool MakeFolder(const QString& path, int mode, unsigned ownerID)
{
    const QByteArray name = QFile::encodeName(path);
    // chmod runs after chown, so the requested bits are set exactly whatever the umask took from
    // mkdir.
    return ::mkdir(name.constData(), 0700) == 0 && ::chown(name.constData(), ownerID, ownerID) == 0 &&
           ::chmod(name.constData(), static_cast<mode_t>(mode)) == 0;
}

Bytes& Bytes::u8(std::uint8_t v)
{
    m_data.append(static_cast<char>(v));
    return *this;
}

Bytes& Bytes::i32(std::int32_t v)
{
    char buf[4];
    qToLittleEndian(v, buf);
    m_data.append(buf, 4);
    return *this;
}

Bytes& Bytes::dt(double v)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    char buf[8];
    qToLittleEndian(bits, buf);
    m_data.append(buf, 8);
    return *this;
}

Bytes& Bytes::raw(const QByteArray& b)
{
    i32(static_cast<std::int32_t>(b.size()));
    m_data += b;
    return *this;
}

Bytes& Bytes::sjis(const QString& s)
{
    return raw(CodePage932::FromUnicode(s));
}

Sections FindSections(const QByteArray& file, const QByteArray& tag)
{
    Sections s;
    // The search starts past the tag at the head of the file (a 4-byte count and then the tag; 12
    // bytes for "TLPT_113"). Each hit is moved back 4 so the offset covers that section's count.
    qsizetype from = 4 + tag.size();
    qsizetype* slots[] = {&s.groups, &s.settings, &s.records};
    for (qsizetype* slot : slots) {
        const qsizetype at = file.indexOf(tag, from);
        *slot = at - 4;
        from = at + tag.size();
    }
    return s;
}

} // namespace RecordsTest
