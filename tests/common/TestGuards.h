#pragma once

// Guards for the process-wide seams of the records layer and the process environment. Each
// one sets its seam for as long as it lives and puts the seam back when it goes, so a test
// that fails half-way leaves nothing behind for the next one. Tests never call a seam's setter
// themselves; they hold a guard (as a fixture member or a local).
//
// The guards of the upper layers live beside this file: PlatformGuards.h (card reader),
// WidgetGuards.h (dialog answers, button pictures, top-most windows) and StationGuards.h
// (sound, station timers, program folder). This header needs only Qt Core and records; the link
// of another user that the tests of several layers plant is made here too.

#include "records/DateTime.h"
#include "records/FileAccess.h"
#include "records/InstallSettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <memory>
#include <mutex>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

// One environment variable, set or unset while the guard lives, restored after (to its value
// or to unset, as found).
class EnvGuard
{
public:
    explicit EnvGuard(const char* name)
        : FName(name), FWasSet(qEnvironmentVariableIsSet(name)), FOldValue(qgetenv(name))
    {
    }
    EnvGuard(const char* name, const QByteArray& value) : EnvGuard(name) { Set(value); }
    EnvGuard(const char* name, const QString& value) : EnvGuard(name) { Set(value); }
    ~EnvGuard()
    {
        if (FWasSet)
            qputenv(FName.constData(), FOldValue);
        else
            qunsetenv(FName.constData());
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

    void Set(const QByteArray& value) { qputenv(FName.constData(), value); }
    void Set(const QString& value) { Set(QFile::encodeName(value)); }
    void Unset() { qunsetenv(FName.constData()); }

private:
    QByteArray FName;
    bool FWasSet;
    QByteArray FOldValue;
};

// The user's folders in a temporary folder: HOME is <root>/home (created), XDG_DATA_HOME is
// <root>/data and XDG_CONFIG_HOME is <root>/config (both left to the program to create), so
// the data file, its backups and the documents folder all land below Root().
class DataFoldersGuard
{
public:
    DataFoldersGuard() : FTmp(std::make_unique<QTemporaryDir>()), FRoot(FTmp->path()) { Point(); }
    // The same below a folder the test owns.
    explicit DataFoldersGuard(const QString& root) : FRoot(root) { Point(); }
    DataFoldersGuard(const DataFoldersGuard&) = delete;
    DataFoldersGuard& operator=(const DataFoldersGuard&) = delete;

    bool IsValid() const { return !FTmp || FTmp->isValid(); }
    QString Root() const { return FRoot; }
    QString Home() const { return FRoot + QStringLiteral("/home"); }
    QString DataHome() const { return FRoot + QStringLiteral("/data"); }
    // The folder the program keeps its data file in, below DataHome().
    QString SaveDir() const { return DataHome() + QStringLiteral("/MIRELO/Tallyport/"); }

    // Points XDG_DATA_HOME elsewhere (a file, a folder that cannot be written), or unsets it
    // as on a fresh account; the guard still restores the value found at its creation.
    void SetDataHome(const QString& path) { FDataHome.Set(path); }
    void UnsetDataHome() { FDataHome.Unset(); }

private:
    void Point()
    {
        QDir().mkpath(Home());
        FHome.Set(Home());
        FDataHome.Set(DataHome());
        FConfigHome.Set(FRoot + QStringLiteral("/config"));
    }

    std::unique_ptr<QTemporaryDir> FTmp;
    QString FRoot;
    EnvGuard FHome{"HOME"};
    EnvGuard FDataHome{"XDG_DATA_HOME"};
    EnvGuard FConfigHome{"XDG_CONFIG_HOME"};
};

// The program's clock (DateTime::Now and everything that stamps, names backups or retries
// mail) stands where the test puts it; the system clock is back when the guard goes. The time
// may be moved while other threads (the mail thread) read it.
class ClockGuard
{
public:
    explicit ClockGuard(const QDateTime& now) : FNow(now)
    {
        DateTime::SetClock([this] { return Now(); });
    }
    // A clock of the test's own making (read on every call).
    explicit ClockGuard(DateTime::ClockFunction clock) { DateTime::SetClock(std::move(clock)); }
    ~ClockGuard() { DateTime::SetClock({}); }
    ClockGuard(const ClockGuard&) = delete;
    ClockGuard& operator=(const ClockGuard&) = delete;

    void Set(const QDateTime& now)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FNow = now;
    }
    void AdvanceSecs(qint64 secs)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FNow = FNow.addSecs(secs);
    }
    QDateTime Now() const
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FNow;
    }
    TDateTime NowValue() const { return DateTime::FromQDateTime(Now()); }

private:
    mutable std::mutex FMutex;
    QDateTime FNow;
};

// The installation settings in force (cipher key and IV, reset phrase, help addresses, card
// reader): the built-in defaults unless given, whatever install.ini the test run might find.
// The settings found on creation are back when the guard goes.
class InstallSettingsGuard
{
public:
    InstallSettingsGuard() : InstallSettingsGuard(InstallSettings()) {}
    explicit InstallSettingsGuard(const InstallSettings& settings) : FOld(InstallSettings::Current())
    {
        Set(settings);
    }
    ~InstallSettingsGuard() { InstallSettings::SetCurrent(FOld); }
    InstallSettingsGuard(const InstallSettingsGuard&) = delete;
    InstallSettingsGuard& operator=(const InstallSettingsGuard&) = delete;

    void Set(const InstallSettings& settings) { InstallSettings::SetCurrent(settings); }

private:
    InstallSettings FOld;
};

// The default locale (number and date texts of QLocale()); the one found is back after.
class LocaleGuard
{
public:
    LocaleGuard() = default; // keeps the locale until Set
    explicit LocaleGuard(const QLocale& locale) { Set(locale); }
    ~LocaleGuard() { QLocale::setDefault(FOld); }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

    void Set(const QLocale& locale) { QLocale::setDefault(locale); }

private:
    QLocale FOld;
};

// Logging rules ("tallyport.debug=false" to keep a noisy test quiet, "=true" to look at the
// traces); the rules of the environment and configuration are back after.
class LogRulesGuard
{
public:
    explicit LogRulesGuard(const QString& rules) { Set(rules); }
    ~LogRulesGuard() { QLoggingCategory::setFilterRules(QString()); }
    LogRulesGuard(const LogRulesGuard&) = delete;
    LogRulesGuard& operator=(const LogRulesGuard&) = delete;

    void Set(const QString& rules) { QLoggingCategory::setFilterRules(rules); }
};

// Files this process writes stop growing at a size, as on a disk that fills up: a write that
// crosses it takes only the bytes below it and the next one fails with EFBIG (SIGXFSZ, which
// would end the process, is ignored meanwhile). The limit and the signal's handling found are
// back when the guard goes.
class FileSizeLimitGuard
{
public:
    explicit FileSizeLimitGuard(rlim_t bytes)
    {
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        FOk = ::getrlimit(RLIMIT_FSIZE, &FOld) == 0;
        rlimit lowered = FOld;
        lowered.rlim_cur = bytes;
        FOk = FOk && ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimitGuard()
    {
        ::setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    FileSizeLimitGuard(const FileSizeLimitGuard&) = delete;
    FileSizeLimitGuard& operator=(const FileSizeLimitGuard&) = delete;

    // False when the limit could not be set.
    bool Ok() const { return FOk; }

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
    bool FOk = false;
};

// Collects the messages written while it lives (traces, warnings, Qt's own), each still passed
// on to the handler in force before. Messages may come from any thread.
class TraceGuard
{
public:
    TraceGuard()
    {
        Store& store = TheStore();
        std::lock_guard<std::mutex> lock(store.mutex);
        store.program.clear();
        store.all.clear();
        store.active = true;
        store.previous = qInstallMessageHandler(&TraceGuard::Handler);
    }
    ~TraceGuard()
    {
        Store& store = TheStore();
        qInstallMessageHandler(store.previous);
        std::lock_guard<std::mutex> lock(store.mutex);
        store.active = false;
    }
    TraceGuard(const TraceGuard&) = delete;
    TraceGuard& operator=(const TraceGuard&) = delete;

    // The program's traces (category "tallyport"), in order.
    QStringList Lines() const
    {
        Store& store = TheStore();
        std::lock_guard<std::mutex> lock(store.mutex);
        return store.program;
    }
    // The program's traces joined, for "contains nowhere" checks.
    QString All() const { return Lines().join(QLatin1Char('\n')); }
    // Every message of any category, in order.
    QStringList Messages() const
    {
        Store& store = TheStore();
        std::lock_guard<std::mutex> lock(store.mutex);
        return store.all;
    }
    // Every message joined (a secret must appear in none).
    QString Everything() const { return Messages().join(QLatin1Char('\n')); }

private:
    struct Store
    {
        std::mutex mutex;
        QStringList program;
        QStringList all;
        QtMessageHandler previous = nullptr;
        bool active = false;
    };
    static Store& TheStore()
    {
        static Store store;
        return store;
    }
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        Store& store = TheStore();
        QtMessageHandler previous;
        {
            std::lock_guard<std::mutex> lock(store.mutex);
            if (store.active) {
                store.all.append(message);
                if (context.category && qstrcmp(context.category, "tallyport") == 0)
                    store.program.append(message);
            }
            previous = store.previous;
        }
        if (previous)
            previous(type, context, message);
    }
};

// ---- files of another user --------------------------------------------------------------------

// A user ID no test runs as (nobody's), for files of another user.
constexpr unsigned kOtherUserID = 65534;

// Makes link a symbolic link to target that belongs to ownerID, as a link another user planted
// does; false when it cannot be made or given away (giving a link away needs root).
inline bool MakeLinkOwnedBy(const QString& target, const QString& link, unsigned ownerID)
{
    const QByteArray name = QFile::encodeName(link);
    return ::symlink(QFile::encodeName(target).constData(), name.constData()) == 0 &&
           ::lchown(name.constData(), ownerID, ownerID) == 0;
}

// Another user's link in a shared folder, the trap a write of the program must not walk into:
// link's folder is made shared (everyone may write, the sticky bit set: 01777; made first when
// it is missing), theirs gets theirContent, and link becomes a symbolic link to theirs that
// belongs to kOtherUserID. False when any step fails (giving a link away needs root).
inline bool PlantOtherUsersLink(const QString& link, const QString& theirs, const QByteArray& theirContent)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(link).absolutePath());
    if (!QFileInfo(link).absoluteDir().exists() && ::mkdir(folder.constData(), 0700) != 0)
        return false;
    if (::chmod(folder.constData(), 01777) != 0)
        return false;
    QFile file(theirs);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(theirContent) != theirContent.size())
        return false;
    file.close();
    return MakeLinkOwnedBy(theirs, link, kOtherUserID);
}

// ---- another account, the umask ---------------------------------------------------------------

// The group of the shared data folders in the tests ("users" on Debian).
constexpr unsigned kSharedGroupID = 100;

// This thread reaches files as another account does: the file-system user and group that the
// system's access checks use (and that threads started meanwhile inherit), and, when given, the
// account's further groups (set for this thread alone, through the system call itself: the C
// library's setgroups would set them for every thread). An account that is not root has none of
// root's rights over files. Back to the test's own when the guard goes. Needs root: Ok() is
// false elsewhere, and nothing changed.
class AccountGuard
{
public:
    AccountGuard(unsigned userID, unsigned groupID, const std::vector<gid_t>& groups = {})
    {
        if (::geteuid() != 0)
            return;
        bool groupsOk = true;
        if (!groups.empty()) {
            FOldGroups.resize(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
            FOldGroups.resize(static_cast<size_t>(
                std::max(::getgroups(static_cast<int>(FOldGroups.size()), FOldGroups.data()), 0)));
            FGroupsSet = ::syscall(SYS_setgroups, groups.size(), groups.data()) == 0;
            groupsOk = FGroupsSet;
        }
        FOldGroup = ::setfsgid(groupID);
        FOldUser = ::setfsuid(userID);
        FOk = groupsOk && static_cast<unsigned>(::setfsuid(static_cast<uid_t>(-1))) == userID &&
              static_cast<unsigned>(::setfsgid(static_cast<gid_t>(-1))) == groupID;
    }
    ~AccountGuard()
    {
        if (::geteuid() != 0)
            return;
        ::setfsuid(static_cast<uid_t>(FOldUser));
        ::setfsgid(static_cast<gid_t>(FOldGroup));
        if (FGroupsSet)
            ::syscall(SYS_setgroups, FOldGroups.size(), FOldGroups.data());
    }
    AccountGuard(const AccountGuard&) = delete;
    AccountGuard& operator=(const AccountGuard&) = delete;

    bool Ok() const { return FOk; }

private:
    int FOldUser = 0;
    int FOldGroup = 0;
    std::vector<gid_t> FOldGroups;
    bool FGroupsSet = false;
    bool FOk = false;
};

// The file operations (FileAccess.h) meet a file system without hard links while the guard
// lives.
class NoHardLinksGuard
{
public:
    NoHardLinksGuard() { SetNoHardLinksForTesting(true); }
    ~NoHardLinksGuard() { SetNoHardLinksForTesting(false); }
    NoHardLinksGuard(const NoHardLinksGuard&) = delete;
    NoHardLinksGuard& operator=(const NoHardLinksGuard&) = delete;
};

// The process's umask while the guard lives.
class UmaskGuard
{
public:
    explicit UmaskGuard(mode_t mask) : FOld(::umask(mask)) {}
    ~UmaskGuard() { ::umask(FOld); }
    UmaskGuard(const UmaskGuard&) = delete;
    UmaskGuard& operator=(const UmaskGuard&) = delete;

private:
    mode_t FOld;
};
