#include "station/StationWork.h"

#include "admin/BackupRestore.h"
#include "mail/ExitMail.h"
#include "platform/CardReader.h"
#include "records/CodePage932.h"
#include "records/CryptUtils.h"
#include "records/Stream.h"
#include "records/TallyportError.h"
#include "records/ThConfigInfo.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"
#include "records/ThUserInfo.h"
#include "records/ThUserInfoManager.h"
#include "records/ThWorkTimeInfoManager.h"
#include "records/Trace.h"
#include "station/StationPaths.h"

#include <QFile>
#include <QStringList>

namespace {

// The lines of a text file (a byte-order mark selects UTF-8 or UTF-16, otherwise Shift_JIS).
// CR LF, LF and CR end lines; a final break adds no empty line.
QStringList ReadTextFileLines(const QByteArray& bytes)
{
    QString text = CodePage932::DecodeTextFile(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.isEmpty())
        return {};
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

} // namespace

bool ProbeCardReader()
{
    try {
        QString probe;
        ReadFelicaCardID(probe);
        return true;
    } catch (const std::exception&) {
        qCDebug(lcTallyport).noquote() << QStringLiteral("card reader probe: ") + ExceptionText();
        return false;
    }
}

bool OpenStationData(TThTimeRecorder& recorder, const TStationPaths& paths)
{
    // A save killed between writing and renaming leaves its temporary file behind; as only one
    // copy of the program runs per data folder, none of them belongs to a save still running.
    TThTimeRecorder::RemoveStaleSaveFiles(paths.SaveDir());
    TThTimeRecorder::RemoveStaleSaveFiles(paths.AutoBackupDir());
    TThLockHolder lock(recorder.DataLock());
    try {
        return LoadLiveDataFile(recorder, paths.SaveFile());
    } catch (const ECipherKeyMismatch&) {
        throw; // no damage: the start answers it with its own message (traced where it was found)
    } catch (const EFileUnreadable&) {
        qCWarning(lcTallyport).noquote() << QStringLiteral("data file load: ") + ExceptionText();
        throw; // no damage either: the file may be whole, only this account cannot read it
    } catch (const std::exception&) {
        qCDebug(lcTallyport).noquote() << QStringLiteral("data file load: ") + ExceptionText();
        return false;
    }
}

TStampResult StampWorkTime(TThTimeRecorder& recorder, const TThUserInfo& user, TDateTime dateTime,
                           thStampMode mode, const TStationPaths& paths, bool autoBackup)
{
    TStampResult result;
    // The stamp, its notice, the backup and the save are one operation on the data.
    TThLockHolder lock(recorder.DataLock());
    if (!recorder.ThUserInfoManager()->ExistsUserID(user.UserID())) {
        result.text = QStringLiteral("未登録のユーザーです");
    } else {
        TThWorkTimeInfoManager* records = recorder.ThWorkTimeInfoManager();
        switch (mode) {
        case smWorkStart:
            result.ok = records->RegistWorkTimeStart(user.UserID(), dateTime, result.text);
            break;
        case smWorkFinish:
            result.ok = records->RegistWorkTimeFinish(user.UserID(), dateTime, result.text);
            break;
        default:
            result.text = QStringLiteral("入力モードが不正です");
            break;
        }
    }
    if (!result.ok) {
        result.color = StationColor::Red;
        return result;
    }

    result.text = user.UserName() + QStringLiteral("様") + QStringLiteral("\r\n") +
                  (mode == smWorkStart ? QStringLiteral("入室") : QStringLiteral("退室")) +
                  QStringLiteral("処理を行いました");
    if (recorder.ThConfigInfo()->UseSendMailFlg())
        recorder.ReserveSendStampMail(user, dateTime, mode);
    if (autoBackup)
        result.backupError = TryAutoBackup(recorder, paths.AutoBackupDir());
    try {
        SaveStationData(recorder, paths.SaveFile());
    } catch (...) {
        result.saveFailure = std::current_exception();
    }
    return result;
}

QString TryAutoBackup(TThTimeRecorder& recorder, const QString& backupDir)
{
    try {
        TThLockHolder lock(recorder.DataLock());
        recorder.AutoBackup(backupDir);
        return {};
    } catch (const std::exception&) {
        const QString error = ExceptionText();
        qCWarning(lcTallyport).noquote() << QStringLiteral("AutoBackup failed: ") + error;
        return error;
    }
}

void SaveStationData(TThTimeRecorder& recorder, const QString& saveFile)
{
    TThLockHolder lock(recorder.DataLock());
    recorder.SaveToFile(saveFile);
}

QString RunExitWork(TThTimeRecorder& recorder, const QString& saveFile)
{
    // Lock order: the mail lock first, then (inside the save) the data lock.
    TThLockHolder mailLock(recorder.MailLock());
    SendStampMailAtExit(recorder);
    try {
        SaveStationData(recorder, saveFile);
    } catch (const std::exception&) {
        return ExceptionText();
    }
    return {};
}

void LoadMailTemplate(const QString& file, QString& subject, QString& body)
{
    subject.clear();
    body.clear();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        qCDebug(lcTallyport).noquote() << QStringLiteral("mail template missing: ") + f.fileName();
        return;
    }
    const QStringList lines = ReadTextFileLines(f.readAll());
    if (lines.isEmpty())
        return;
    subject = lines.first();
    for (qsizetype i = 1; i < lines.size(); ++i)
        body += lines.at(i) + QStringLiteral("\r\n");
}
