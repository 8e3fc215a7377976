#pragma once

// The station's work on the data, apart from its window: the stamp of a card touch, the daily
// backup, the save, the closing work and the mail template. The window calls these and shows
// their outcome.

#include "records/DateTime.h"
#include "records/Enums.h"

#include <QString>
#include <exception>

class TStationPaths;
class TThTimeRecorder;
class TThUserInfo;

// The message colours of the station, as 0x00BBGGRR.
namespace StationColor {
constexpr int White = 0xFFFFFF;
constexpr int Red = 0x0000FF;
} // namespace StationColor

// What a stamp did: whether it was recorded, the message for the message area and its colour,
// the error text of a failed daily backup (the stamp is saved all the same), and the failure of
// the save itself (empty when the data file was written).
struct TStampResult
{
    bool ok = false;
    QString text;
    int color = StationColor::White;
    QString backupError;
    std::exception_ptr saveFailure;
};

// Whether the card reader can be used: one read, whose failure (no reader library, no reader
// service) is traced.
bool ProbeCardReader();

// The data of a new run: temporary files that a killed save or restore left in the save and
// backup folders are removed, then the data file is read under the data lock; a missing one is
// taken back from the safety copy a restore cut short left (LoadLiveDataFile). False when it
// cannot be read (damaged, locked by another program), or when it is missing and that safety
// copy is damaged; the reason is traced and the data set holds what was read. A data file (or
// that safety copy) written under another cipher key, or one the system does not let this
// account read, is no damage: ECipherKeyMismatch or EFileUnreadable is raised and the data set
// must not be saved.
bool OpenStationData(TThTimeRecorder& recorder, const TStationPaths& paths);

// Records an entry or exit of user at dateTime in the given mode, as one operation under the
// data lock: the rule of the stamp records, the greeting, the notice queued when notices are on,
// then the daily backup (unless autoBackup is false: the data were cleared after an unreadable
// data file) and the save. A refused stamp changes and writes nothing.
TStampResult StampWorkTime(TThTimeRecorder& recorder, const TThUserInfo& user, TDateTime dateTime,
                           thStampMode mode, const TStationPaths& paths, bool autoBackup = true);

// The daily backup into backupDir; the error text of a failure (traced), empty on success.
QString TryAutoBackup(TThTimeRecorder& recorder, const QString& backupDir);
// Writes the data file under the data lock; a failure raises.
void SaveStationData(TThTimeRecorder& recorder, const QString& saveFile);

// The closing work once the sending thread has ended: under the mail lock the queued notices go
// out (or are recorded as failed) and the data file is saved. Returns the error text of a failed
// save, empty on success; nothing raises.
QString RunExitWork(TThTimeRecorder& recorder, const QString& saveFile);

// The notice template: the first line of the file is the subject, the other lines the body (each
// ended by CR LF). A byte-order mark selects UTF-8 or UTF-16, otherwise the file is Shift_JIS. A
// missing file gives an empty subject and body.
void LoadMailTemplate(const QString& file, QString& subject, QString& body);
