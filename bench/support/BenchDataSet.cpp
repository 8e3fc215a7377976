/*
 * Fills a recorder with the benchmark data set and supplies the measuring helpers. Build adds
 * groups, users, mail settings and stamp records through the recorder's managers. StatusBytes
 * reads this process's memory figures from /proc/self/status, RawWrite times a bare write of a
 * buffer to disk, and Median and Best reduce repeated timings to one number.
 */
#include "support/BenchDataSet.h"

#include "records/DateTime.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace benchdata {

// VmRSS / VmHWM of this process in bytes.
long long StatusBytes(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

double RawWrite(const QString& path, const QByteArray& bytes)
{
    QElapsedTimer t;
    t.start();
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    qsizetype done = 0;
    // write may take fewer bytes than asked, so the loop resumes from done; a failed or zero write
    // stops it, and the short count makes the result -1.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    ::fsync(fd);
    ::close(fd);
    // The time covers open, every write, fsync and close.
    return done == bytes.size() ? t.nsecsElapsed() / 1e6 : -1;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // v is a copy, so the caller's order stays; an even count takes the upper middle: four values
    // give index 2. v must not be empty, here as in Best.
    return v[v.size() / 2];
}

double Best(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

QString UserId(int i)
{
    return QStringLiteral("S%1").arg(i, 6, 10, QLatin1Char('0'));
}

void Build(TThTimeRecorder& rec, int records)
{
    static const char16_t* family[] = {u"山田", u"佐藤", u"鈴木", u"高橋",
                                       u"田中", u"伊藤", u"渡辺", u"中村"};
    static const char16_t* given[] = {u"太郎", u"花子", u"健太", u"美咲", u"翔", u"陽菜", u"大輝", u"結衣"};
    for (int g = 1; g <= kGroups; ++g) {
        auto group = std::make_unique<TThGroupInfo>();
        group->SetGroupID(g);
        // Four classes a year: group 6 gives year (5/4)+1 = 2 and class 5%4+1 = 2.
        group->SetGroupName(QStringLiteral("%1年%2組").arg((g - 1) / 4 + 1).arg((g - 1) % 4 + 1));
        rec.ThGroupInfoManager()->Add(std::move(group));
    }
    for (int i = 0; i < kUsers; ++i) {
        auto u = std::make_unique<TThUserInfo>();
        u->SetUserID(UserId(i));
        u->SetUserName(QString::fromUtf16(family[i % 8]) + QStringLiteral(" ") +
                       QString::fromUtf16(given[(i / 8) % 8]));
        // Group IDs run 0 to kGroups, so every 21st user (i = 0, 21, 42 …) gets 0, which no group
        // added above has.
        u->SetGroupID(i % (kGroups + 1));
        u->SetCardID(QStringLiteral("0101%1")
                         .arg(quint64(0x1200000000ULL + i * 7919ULL), 12, 16, QLatin1Char('0'))
                         .toUpper());
        u->SetMail_1(QStringLiteral("parent%1@example.jp").arg(i));
        if (i % 3 == 0)
            u->SetMail_2(QStringLiteral("guardian%1@example.ne.jp").arg(i));
        rec.ThUserInfoManager()->Add(std::move(u));
    }
    TThConfigInfo& c = *rec.ThConfigInfo();
    c.SetUseSendMailFlg(true);
    c.SetSmtpServer(QStringLiteral("smtp.example.jp"));
    c.SetSmtpPassword(QStringLiteral("秘密のパスワード"));

    // 400 pupils a day; each visit from about 16:00 to 19:00 on consecutive days.
    TThWorkTimeInfoManager& list = *rec.ThWorkTimeInfoManager();
    list.Reserve(static_cast<size_t>(records));
    const double firstDay = DateTime::EncodeDateTime(2015, 4, 6);
    for (int n = 0; n < records; ++n) {
        const int day = n / 400;
        const int pupil = n % 400;
        auto w = std::make_unique<TThWorkTimeInfo>();
        // Every 250 days the window of 400 users moves on by 60: n = 100000 is day 250, pupil 0,
        // user S000060.
        w->SetUserID(UserId((day / 250 * 60 + pupil) % kUsers)); // pupils change over the years
        // Times are days with fractions, 1440 minutes a day: pupil 399 starts 119.7 minutes after
        // 16:00 and stays 150 to 209 minutes.
        const double start = firstDay + day + (16 * 60 + pupil * 0.3) / 1440.0;
        w->SetWorkStartDateTime(start);
        w->SetWorkFinishDateTime(start + (150 + pupil % 60) / 1440.0);
        w->SetResultSendMail(rsWorkBothSuccess);
        if (n % 97 == 0) {
            w->SetEtc(QStringLiteral("保護者お迎え"));
            w->SetModifyFlg(true);
            w->SetModifyDateTime(start + 1);
        }
        list.Add(std::move(w));
    }
}

} // namespace benchdata
