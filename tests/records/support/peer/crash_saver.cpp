// The saving side of the crash test: a program that starts as the station does (stale save
// files removed, data file loaded) and then saves generation after generation until it is
// killed. Each generation writes its name ("gen-N") into the first user's second address, the
// SMTP server setting and the last stamp record's note, one in each of three sections, so a
// file that mixes two generations shows. After each save it prints "saved N" on stdout.
//
//   crash_saver init DIR       builds a realistic data set as generation 0 and saves it
//   crash_saver run DIR        restarts and saves in a loop; first prints "ready N LEFT",
//                              LEFT being the temporary files still there after the start
//   crash_saver restart DIR    restarts only: removes stale files and loads, then ends
//
// DIR holds access.dat and the folder backup/, into which every save also writes a backup.
#include "SampleRegister.h"
#include "records/DateTime.h"
#include "records/ThTimeRecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kUsers = 400;
constexpr int kRecords = 20000;

void Say(const std::string& line)
{
    const std::string text = line + "\n";
    // Straight to the descriptor: nothing stays in a buffer when the process is killed.
    if (::write(STDOUT_FILENO, text.data(), text.size()) < 0)
        std::_Exit(4);
}

void Fill(TThTimeRecorder& rec)
{
    AddSampleGroupsAndUsers(rec, kUsers);
    TThConfigInfo& c = *rec.ThConfigInfo();
    c.SetUseAdminPasswordFlg(true);
    c.SetAdminPassword(QStringLiteral("管理者pass"));
    c.SetUseSendMailFlg(true);
    c.SetSmtpPassword(QStringLiteral("smtp-秘密"));
    c.SetSmtpServer(QStringLiteral("gen-0"));
    QString msg;
    const TDateTime first = DateTime::EncodeDateTime(2024, 4, 8, 8, 0);
    for (int i = 0; i < kRecords; ++i) {
        const TDateTime start = first + i / kUsers + (i % kUsers) / 1440.0;
        rec.ThWorkTimeInfoManager()->RegistWorkTimeStart(SampleUserID(i % kUsers), start, msg);
        rec.ThWorkTimeInfoManager()->RegistWorkTimeFinish(SampleUserID(i % kUsers), start + 0.3, msg);
    }
}

int Generation(const TThTimeRecorder& rec)
{
    const QString server = rec.ThConfigInfo()->SmtpServer();
    bool ok = false;
    const int g = server.startsWith(QLatin1String("gen-")) ? server.mid(4).toInt(&ok) : -1;
    return ok ? g : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("tallyport.debug=false"));
    if (argc != 3)
        return 2;
    const std::string mode = argv[1];
    const QString dir = QString::fromLocal8Bit(argv[2]) + QLatin1Char('/');
    const QString dataFile = dir + QStringLiteral("access.dat");
    const QString backupDir = dir + QStringLiteral("backup/");
    QDir().mkpath(backupDir);

    TThTimeRecorder rec(QStringLiteral("件名"), QStringLiteral("本文"));
    if (mode == "init") {
        Fill(rec);
        rec.SaveToFile(dataFile);
        return 0;
    }

    TThTimeRecorder::RemoveStaleSaveFiles(dir);
    TThTimeRecorder::RemoveStaleSaveFiles(backupDir);
    if (!rec.LoadFromFile(dataFile))
        return 3;
    int generation = Generation(rec);
    if (generation < 0)
        return 3;
    if (mode == "restart")
        return 0;
    if (mode != "run")
        return 2;

    const auto left =
        QDir(dir).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden).size() +
        QDir(backupDir).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden).size();
    Say("ready " + std::to_string(generation) + " " + std::to_string(left));
    for (;;) {
        ++generation;
        const QString name = QStringLiteral("gen-%1").arg(generation);
        rec.ThUserInfoManager()->GetItem(0)->SetMail_2(name);
        rec.ThConfigInfo()->SetSmtpServer(name);
        TThWorkTimeInfoManager& records = *rec.ThWorkTimeInfoManager();
        records.GetItem(records.Count() - 1)->SetEtc(name);
        rec.SaveToFile(backupDir + QStringLiteral("%1.dat").arg(generation % 3));
        rec.SaveToFile(dataFile);
        Say("saved " + std::to_string(generation));
    }
}
