// The restoring side of the killed-restore test: a program that starts as the station does
// (leftovers of killed saves removed, the data file loaded, taken back from a restore's safety
// copy when missing) and then restores a backup with the backup page's routine, to be killed
// with SIGKILL at a random moment of it. Each data set carries its name ("set-a", "set-b") in
// the first user's second address, the SMTP server setting and the last stamp record's note,
// one in each of three sections, so that a file that mixes the two shows.
//
//   restore_runner make FILE NAME RECORDS   writes a data set of that name and size to FILE
//   restore_runner restore DIR BACKUP       loads DIR/access.dat, prints "ready", restores
//                                           BACKUP and prints "restored" and the messages;
//                                           "files US" and "done US" say when, in microseconds
//                                           after "ready", the restore began to change files
//                                           and when it ended, for aiming the kills
#include "SampleRegister.h"
#include "admin/BackupRestore.h"
#include "records/ThTimeRecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kUsers = 400;

void Say(const QString& line)
{
    const QByteArray text = line.toUtf8() + '\n';
    // Straight to the descriptor: nothing stays in a buffer when the process is killed.
    if (::write(STDOUT_FILENO, text.constData(), static_cast<size_t>(text.size())) < 0)
        std::_Exit(4);
}

void Fill(TThTimeRecorder& rec, const QString& name, int records)
{
    AddSampleGroupsAndUsers(rec, kUsers);
    rec.ThUserInfoManager()->GetItem(0)->SetMail_2(name);
    rec.ThConfigInfo()->SetSmtpServer(name);
    const TDateTime first = 45390.0 + 8.0 / 24; // 2024-04-08 08:00
    for (int i = 0; i < records; ++i) {
        auto record = std::make_unique<TThWorkTimeInfo>();
        record->SetUserID(SampleUserID(i % kUsers));
        record->SetWorkStartDateTime(first + i / kUsers + (i % kUsers) / 1440.0);
        record->SetWorkFinishDateTime(record->WorkStartDateTime() + 0.3);
        record->SetEtc(i == records - 1 ? name : QStringLiteral("備考"));
        rec.ThWorkTimeInfoManager()->Add(std::move(record));
    }
}

// The real file operations, with a line on stdout before the first one that changes a file.
class TAnnouncingOps : public TBackupFileOps
{
public:
    explicit TAnnouncingOps(const QElapsedTimer& since) : FSince(since) {}
    bool RenameFile(const QString& from, const QString& to) override
    {
        Announce();
        return TBackupFileOps::RenameFile(from, to);
    }
    bool LinkFile(const QString& from, const QString& to) override
    {
        Announce();
        return TBackupFileOps::LinkFile(from, to);
    }
    bool ReplaceWithCopy(const QString& from, const QString& to) override
    {
        Announce();
        return TBackupFileOps::ReplaceWithCopy(from, to);
    }
    bool DeleteFile(const QString& path) override
    {
        Announce();
        return TBackupFileOps::DeleteFile(path);
    }
    bool ReplaceFile(const QString& from, const QString& to) override
    {
        Announce();
        return TBackupFileOps::ReplaceFile(from, to);
    }

private:
    void Announce()
    {
        if (!FAnnounced)
            Say(QStringLiteral("files %1").arg(FSince.nsecsElapsed() / 1000));
        FAnnounced = true;
    }
    const QElapsedTimer& FSince;
    bool FAnnounced = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("tallyport.debug=false"));
    const QStringList args = app.arguments().mid(1);
    TThTimeRecorder rec(QStringLiteral("件名"), QStringLiteral("本文"));

    if (args.size() == 4 && args.at(0) == QLatin1String("make")) {
        Fill(rec, args.at(2), args.at(3).toInt());
        rec.SaveToFile(args.at(1));
        return 0;
    }
    if (args.size() != 3 || args.at(0) != QLatin1String("restore"))
        return 2;

    const QString dir = args.at(1) + QLatin1Char('/');
    const QString live = dir + QStringLiteral("access.dat");
    TThTimeRecorder::RemoveStaleSaveFiles(dir);
    if (!LoadLiveDataFile(rec, live))
        return 3;
    QElapsedTimer since;
    since.start();
    TAnnouncingOps ops(since);
    TScopedBackupFileOps useOps(ops);
    Say(QStringLiteral("ready"));
    QStringList messages;
    TRestoreHooks hooks;
    hooks.LoadAllTabs = [] {};
    hooks.ShowMessage = [&messages](const QString& text) { messages << text; };
    const bool ok = RestoreDataFromBackup(rec, live, args.at(2), hooks);
    Say(QStringLiteral("done %1").arg(since.nsecsElapsed() / 1000));
    Say(QStringLiteral("restored ") + messages.join(QLatin1Char(' ')));
    return ok ? 0 : 1;
}
