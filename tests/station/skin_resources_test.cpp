// The shipped resources as the build lays them beside the program: every picture the station,
// the password prompt, the administrator window and the output dialogs load, in the sizes of
// their controls; the clock glyphs; the two
// sounds; the default mail template.
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

QString RuntimeDir()
{
    // The trailing slash lets callers append relative paths directly.
    return QStringLiteral(TALLYPORT_BINARY_DIR "/bin/");
}

QImage LoadPng(const QString& relative)
{
    const QString path = RuntimeDir() + relative;
    // These checks are EXPECTs, so a missing or broken picture is reported and the test goes on. A
    // null image converts to a null image.
    EXPECT_TRUE(QFileInfo(path).isFile()) << "missing " << path.toStdString();
    QImageReader reader(path, "png");
    QImage image = reader.read();
    EXPECT_FALSE(image.isNull()) << path.toStdString() << ": " << reader.errorString().toStdString();
    // Converting to ARGB32 gives 32-bit scan lines, which OpaquePixels reads as QRgb values.
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Counts pixels whose alpha is above 128. This relies on the ARGB32 format that LoadPng returns.
int OpaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(line[x]) > 128 ? 1 : 0;
    }
    return count;
}

struct Button
{
    const char* base;
    QSize size;
    // When set, the button also needs a fourth picture, for its disabled state.
    bool disable = false; // also a "_disable" picture
};

// Every state picture exists in the size of its control, is a real picture and differs from
// the other states (or hovering and pressing would show nothing).
void CheckButtons(const QList<Button>& buttons)
{
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.base);
        QList<const char*> endings{"_off.png", "_over.png", "_on.png"};
        if (b.disable)
            endings.append("_disable.png");
        QList<QImage> states;
        for (const char* ending : endings) {
            const QImage image =
                LoadPng(QStringLiteral("img/") + QLatin1String(b.base) + QLatin1String(ending));
            EXPECT_EQ(image.size(), b.size) << ending;
            // A real picture, not a blank one (the resting close button is a thin ring).
            EXPECT_GT(OpaquePixels(image), b.size.width() * b.size.height() / 10) << ending;
            states.append(image);
        }
        // The ASSERT guarantees that endings and states line up before they are indexed in pairs.
        // Three states give 3 comparisons and four give 6. QImage equality compares pixels.
        ASSERT_EQ(states.size(), endings.size());
        for (qsizetype i = 0; i < states.size(); ++i)
            for (qsizetype j = i + 1; j < states.size(); ++j)
                EXPECT_NE(states[i], states[j]) << endings[i] << " vs " << endings[j];
    }
}

TEST(SkinResources, ButtonsExistInEveryStateInTheSizeOfTheirControl)
{
    CheckButtons({
        {"btn_close", {34, 34}},
        {"btn_config", {203, 201}},
        {"btn_manual", {101, 101}},
        {"btn_qa", {101, 100}},
        {"btn_work_start", {236, 268}},
        {"btn_work_finish", {236, 268}},
        {"btn_auth", {111, 25}},
        {"btn_cancel", {111, 25}},
    });
}

TEST(SkinResources, AdministratorWindowAndOutputButtonsExistInEveryState)
{
    // Sizes shared by many controls of the administrator window.
    const QSize text(111, 25);
    const QSize keyword(86, 25);
    const QSize backup(160, 25);
    CheckButtons({
        // menu bar
        {"btn_work_time", {116, 55}},
        {"btn_user_info", {116, 55}},
        {"btn_group_info", {116, 55}},
        {"btn_admin_config", {116, 55}},
        {"btn_backup", {116, 55}},
        {"btn_mail_config", {86, 23}},
        {"btn_mail_content", {86, 23}},
        {"btn_config_manual", {86, 25}},
        {"btn_config_qa", {86, 25}},
        // pages
        {"btn_search", {98, 98}},
        {"btn_config_add", text},
        {"btn_config_edit", text},
        {"btn_config_delete", text},
        {"btn_config_csv_output", {116, 25}},
        {"btn_config_csv_input", {116, 25}},
        {"btn_config_list_print", {129, 25}},
        {"btn_config_password", text},
        {"btn_config_load_logo", text},
        {"btn_config_set", text},
        {"btn_config_backup_to", backup},
        {"btn_config_restore_from", backup},
        {"btn_config_restore_select", backup},
        {"btn_config_delete_select", backup},
        {"btn_config_mail_test", text, true},
        {"btn_config_default", text},
        {"btn_config_user_id", keyword},
        {"btn_config_name", keyword},
        {"btn_config_group", keyword},
        {"btn_config_inout", keyword},
        {"btn_config_date", keyword},
        {"btn_config_time", keyword},
        {"btn_config_weekday", keyword},
        // administrator dialogs
        {"btn_user_read_card", text},
        {"btn_user_delete_card", text},
        {"btn_user_mail_test", {86, 25}},
        {"btn_import", text},
        {"btn_arrow_prev", {32, 25}},
        {"btn_arrow_next", {32, 25}},
        // output dialogs
        {"btn_save", text},
        {"btn_select_type_printer", text},
        {"btn_set_small", {67, 25}},
        {"btn_preview", text},
        {"btn_print", text},
        {"btn_preview_prev", text, true},
        {"btn_preview_next", text, true},
    });
    // The administrator menu bar's background spans any window width.
    const QImage bar = LoadPng(QStringLiteral("img/bgMenu.png"));
    EXPECT_EQ(bar.size(), QSize(3000, 80));
    // Every one of the 240000 pixels must be opaque.
    EXPECT_EQ(OpaquePixels(bar), 3000 * 80);
}

TEST(SkinResources, BackgroundsCoverBothLayouts)
{
    const QImage plain = LoadPng(QStringLiteral("img/bgNomal.png"));
    const QImage logo = LoadPng(QStringLiteral("img/bgLogo.png"));
    EXPECT_EQ(plain.size(), QSize(677, 604));
    EXPECT_EQ(logo.size(), QSize(878, 604));
    // Both backgrounds must be fully opaque, with no transparent pixel anywhere.
    EXPECT_EQ(OpaquePixels(plain), 677 * 604);
    EXPECT_EQ(OpaquePixels(logo), 878 * 604);
}

TEST(SkinResources, ClockGlyphsExistForEveryCharacterAndSize)
{
    // The ten digits plus thirteen other names give 23 glyphs per size.
    QStringList names;
    for (char d = '0'; d <= '9'; ++d)
        names.append(QString(QLatin1Char(d)));
    names << QStringLiteral("：") << QStringLiteral("／") << QStringLiteral("(") << QStringLiteral(")")
          << QStringLiteral("月") << QStringLiteral("火") << QStringLiteral("水") << QStringLiteral("木")
          << QStringLiteral("金") << QStringLiteral("土") << QStringLiteral("日") << QStringLiteral("space")
          << QStringLiteral("#");
    struct Size
    {
        const char* prefix;
        int height; // the strips: date 28, time 89
        // A height of 0, as for big_, fixes no height. Only the 400-pixel limit and the shared
        // height then apply.
        int maxHeight;
    };
    for (const Size& size : {Size{"small_", 28, 28}, Size{"middle_", 89, 89}, Size{"big_", 0, 400}}) {
        SCOPED_TRACE(size.prefix);
        // Both start at -1 and take their value from the first glyph (or the first digit) of the
        // size.
        int digitWidth = -1;
        int height = -1;
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString());
            const QImage glyph =
                LoadPng(QStringLiteral("img/") + QLatin1String(size.prefix) + name + QStringLiteral(".png"));
            ASSERT_FALSE(glyph.isNull());
            EXPECT_GT(glyph.width(), 0);
            if (size.height) {
                EXPECT_EQ(glyph.height(), size.height);
            }
            EXPECT_LE(glyph.height(), size.maxHeight);
            // A strip takes the first glyph's height: all glyphs of a size share it.
            if (height < 0)
                height = glyph.height();
            EXPECT_EQ(glyph.height(), height);
            const bool blank = name == QStringLiteral("space") || name == QStringLiteral("#");
            if (blank) {
                // The space and # glyphs must be fully transparent. Every other glyph needs more
                // opaque pixels than its height, so a 28-pixel glyph needs at least 29.
                EXPECT_EQ(OpaquePixels(glyph), 0);
            } else {
                EXPECT_GT(OpaquePixels(glyph), glyph.height()); // more than a hairline
            }
            // Only one-character digit names count. '(' has one character but is not a digit.
            if (name.size() == 1 && name[0].isDigit()) {
                if (digitWidth < 0)
                    digitWidth = glyph.width();
                EXPECT_EQ(glyph.width(), digitWidth) << "digits of one size share a width";
            }
        }
        // The blinking separator's off state takes the colon's place exactly.
        EXPECT_EQ(
            LoadPng(QStringLiteral("img/") + QLatin1String(size.prefix) + QStringLiteral("#.png")).width(),
            LoadPng(QStringLiteral("img/") + QLatin1String(size.prefix) + QStringLiteral("：.png")).width());
    }
}

// The time strip ("hh:nn") fits its 301-pixel control, and so does the widest date.
TEST(SkinResources, ClockTextsFitTheirControls)
{
    // Sums the widths of the named glyphs, as they would be laid side by side.
    auto width = [](const char* prefix, const QStringList& glyphs) {
        int w = 0;
        for (const QString& g : glyphs)
            w += LoadPng(QStringLiteral("img/") + QLatin1String(prefix) + g + QStringLiteral(".png")).width();
        return w;
    };
    EXPECT_LE(width("middle_", {QStringLiteral("0"), QStringLiteral("8"), QStringLiteral("："),
                                QStringLiteral("4"), QStringLiteral("5")}),
              301);
    // Sixteen glyphs: 4 year digits, two slashes, two pairs of digits, three spaces and the
    // weekday in brackets.
    QStringList date;
    for (const char* g : {"2", "0", "2", "4"})
        date << QString::fromLatin1(g);
    date << QStringLiteral("／") << QStringLiteral("0") << QStringLiteral("8") << QStringLiteral("／")
         << QStringLiteral("0") << QStringLiteral("8") << QStringLiteral("space") << QStringLiteral("space")
         << QStringLiteral("space") << QStringLiteral("(") << QStringLiteral("水") << QStringLiteral(")");
    EXPECT_LE(width("small_", date), 301);
}

struct Wav
{
    quint16 format = 0, channels = 0, bits = 0;
    quint32 rate = 0;
    // The body of the data chunk.
    QByteArray data;
};

// Walks the RIFF chunks; false when the file is not a RIFF WAVE with fmt and data chunks.
bool ParseWav(const QByteArray& bytes, Wav& wav)
{
    // The header is 12 bytes: "RIFF", a little-endian size at offset 4, then "WAVE". The size must
    // equal the file length minus 8 exactly, so both truncated files and trailing bytes fail.
    if (bytes.size() < 12 || bytes.left(4) != "RIFF" || bytes.mid(8, 4) != "WAVE")
        return false;
    if (qFromLittleEndian<quint32>(bytes.constData() + 4) != static_cast<quint32>(bytes.size() - 8))
        return false;
    bool fmt = false, data = false;
    qsizetype pos = 12;
    // Each chunk starts with an 8-byte header: a 4-byte id and a little-endian size. A tail
    // shorter than 8 bytes ends the loop.
    while (pos + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + pos + 4);
        // The sum is taken in 64 bits, so a huge size field cannot wrap around and pass the bounds
        // check.
        if (static_cast<quint64>(pos) + 8 + size > static_cast<quint64>(bytes.size()))
            return false;
        const char* body = bytes.constData() + pos + 8;
        // In the standard fmt layout, the format code is at 0, channels at 2 and sample rate at 4.
        // Bits per sample sits at 14, after the byte rate and block alignment. A fmt chunk shorter
        // than 16 bytes is skipped, and a later chunk of the same id overwrites an earlier one.
        if (id == "fmt " && size >= 16) {
            wav.format = qFromLittleEndian<quint16>(body);
            wav.channels = qFromLittleEndian<quint16>(body + 2);
            wav.rate = qFromLittleEndian<quint32>(body + 4);
            wav.bits = qFromLittleEndian<quint16>(body + 14);
            fmt = true;
        } else if (id == "data") {
            wav.data = QByteArray(body, size);
            data = true;
        }
        // Chunks are padded to an even length: a 5-byte chunk advances 8 + 5 + 1 = 14 bytes.
        pos += 8 + size + (size & 1);
    }
    return fmt && data;
}

TEST(SkinResources, SoundsAreShortAudiblePcmWaves)
{
    for (const char* name : {"true.wav", "false.wav"}) {
        SCOPED_TRACE(name);
        QFile file(RuntimeDir() + QStringLiteral("sound/") + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        Wav wav;
        ASSERT_TRUE(ParseWav(file.readAll(), wav));
        EXPECT_EQ(wav.format, 1); // PCM
        EXPECT_EQ(wav.channels, 1);
        EXPECT_EQ(wav.bits, 16);
        EXPECT_EQ(wav.rate, 22050u);
        // Two bytes per 16-bit mono sample. The two bounds below keep each sound between 2205 and
        // 22050 samples, that is between 0.1 and 1 second at 22050 Hz.
        const qsizetype samples = wav.data.size() / 2;
        EXPECT_GT(samples, 22050 / 10);
        EXPECT_LT(samples, 22050);
        int peak = 0;
        for (qsizetype i = 0; i < samples; ++i)
            peak = qMax(peak, qAbs(int(qFromLittleEndian<qint16>(wav.data.constData() + 2 * i))));
        EXPECT_GT(peak, 8000) << "audible";
        // A peak of 32767 or more fails, so a sample at the very edge of the range counts as
        // clipped.
        EXPECT_LT(peak, 32767) << "not clipped";
    }
}

TEST(SkinResources, DefaultMailTemplateIsUtf8WithAJapaneseSubjectAndTheKeywords)
{
    QFile file(RuntimeDir() + QStringLiteral("data/mail.dat"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QByteArray bytes = file.readAll();
    // The file must begin with the UTF-8 byte order mark. It is stripped before decoding.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes.mid(3));
    // The first line is the subject and the rest is the body. A trailing carriage return on the
    // subject does not affect the contains checks.
    const QString subject = text.section(QLatin1Char('\n'), 0, 0);
    const QString body = text.section(QLatin1Char('\n'), 1);
    EXPECT_TRUE(subject.contains(QStringLiteral("#NAME#")));
    EXPECT_TRUE(subject.contains(QStringLiteral("#IO#")));
    EXPECT_TRUE(subject.contains(QStringLiteral("タリポート")));
    // All seven keywords must appear in the body, independent of the two that the subject must
    // carry.
    for (const char* keyword : {"#NAME#", "#ID#", "#GROUP#", "#IO#", "#DATE#", "#TIME#", "#WEEK#"})
        EXPECT_TRUE(body.contains(QLatin1String(keyword))) << keyword;
}

} // namespace
