/*
 * Implements the card-reader calls over a backend chosen by a setting: PC/SC through winscard, a
 * file holding an IDm in hex, or none. pasori_open reads the backend (the override from
 * SetCardReaderBackend, else the install setting, else "pcsc") and builds a reader handle.
 * pasori_init must accept the handle before felica_polling returns a card record, which felica_idm
 * reads and felica_free releases before pasori_close. Every handle counts itself in a shared
 * counter that FelicaLiveHandles reports.
 */
#include "platform/FelicaLib.h"

#include "records/InstallSettings.h"
#include "records/Trace.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <winscard.h>

namespace {

// The GET DATA answer must be exactly this many bytes plus two status bytes.
constexpr int kIdmSize = 8;
// GET DATA with P1 = 0: the card's identifier (for FeliCa the IDm), PC/SC part 3.
constexpr std::array<BYTE, 5> kGetDataUid{0xFF, 0xCA, 0x00, 0x00, 0x00};
// A card file holds 16 hex digits and perhaps a line end; anything much longer is not an IDm.
constexpr qint64 kCardFileLimit = 256;

// Each pasori and felica constructor raises this and each destructor lowers it, so a nonzero value
// after all calls return means a handle is still held.
std::atomic<int> liveHandles{0};

// A function-local static is created on first use, so it exists before any caller whatever the
// order of static initialisation.
QMutex& backendMutex()
{
    static QMutex m;
    return m;
}

// Set only by SetCardReaderBackend and read under backendMutex. When it is empty, the install
// setting decides.
std::optional<QString>& backendOverride()
{
    static std::optional<QString> s;
    return s;
}

enum class Backend
{
    PcSc,
    None,
    File
};

struct BackendChoice
{
    Backend kind;
    QString path; // File only
};

// Matches without regard to case after trimming: "" or "pcsc" give PC/SC, "none" gives no reader,
// and "FILE: /tmp/c" gives File with the path "/tmp/c". Anything else throws.
BackendChoice chooseBackend()
{
    const QString text = CardReaderBackend().trimmed();
    if (text.isEmpty() || text.compare(QLatin1String("pcsc"), Qt::CaseInsensitive) == 0)
        return {Backend::PcSc, {}};
    if (text.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return {Backend::None, {}};
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QString path = text.mid(5).trimmed();
        if (path.isEmpty())
            throw EFelicaError(QStringLiteral("The card-reader backend \"file:\" names no file."));
        return {Backend::File, path};
    }
    throw EFelicaError(
        QStringLiteral("Unknown card-reader backend \"%1\" (expected pcsc, none or file:PATH).").arg(text));
}

// Takes either letter case, so 'b' and 'B' both give 11. On failure v is left untouched.
bool hexDigitValue(char c, int& v)
{
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else
        return false;
    return true;
}

} // namespace

// One opened reader. kind says which fields apply; pasori_init sets initialised and felica_polling
// checks it.
struct pasori
{
    Backend kind = Backend::PcSc;
    bool initialised = false;
    // PC/SC
    SCARDCONTEXT context = 0;
    std::vector<std::string> readers;
    // file
    QString path;

    pasori() { ++liveHandles; }
    // The context is released only when one was established. openPcsc zeroes it after a failed
    // attempt, so the destructor never releases a context it never got.
    ~pasori()
    {
        if (context != 0)
            SCardReleaseContext(context);
        --liveHandles;
    }
    // A copy would release the same context twice and miscount the live handles.
    pasori(const pasori&) = delete;
    pasori& operator=(const pasori&) = delete;
};

// One card read: its IDm bytes, plus the reader and system code it was polled with.
struct felica
{
    pasori* p = nullptr;
    std::uint16_t systemcode = 0;
    std::uint8_t IDm[kIdmSize] = {};

    felica() { ++liveHandles; }
    ~felica() { --liveHandles; }
    felica(const felica&) = delete;
    felica& operator=(const felica&) = delete;
};

namespace {

// Each early return drops the unique_ptr, so the destructor releases any context already
// established.
std::unique_ptr<pasori> openPcsc()
{
    auto reader = std::make_unique<pasori>();
    reader->kind = Backend::PcSc;
    // Fails at once with SCARD_E_NO_SERVICE when no reader service runs.
    LONG rv = SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &reader->context);
    if (rv != SCARD_S_SUCCESS) {
        reader->context = 0;
        return nullptr;
    }
    DWORD size = 0;
    // The first call only reports the buffer size; the second fills the buffer.
    rv = SCardListReaders(reader->context, nullptr, nullptr, &size);
    if (rv != SCARD_S_SUCCESS || size == 0)
        return nullptr; // SCARD_E_NO_READERS_AVAILABLE among others
    std::vector<char> names(size);
    rv = SCardListReaders(reader->context, nullptr, names.data(), &size);
    if (rv != SCARD_S_SUCCESS)
        return nullptr;
    // A multi-string: names separated by NUL, ended by an empty name.
    for (std::size_t i = 0; i < names.size() && names[i] != '\0';) {
        std::string name(&names[i]);
        i += name.size() + 1;
        reader->readers.push_back(std::move(name));
    }
    if (reader->readers.empty())
        return nullptr;
    return reader;
}

// The reader to ask: the first that reports a card; none when no reader has one. When the
// service cannot tell, the first reader is tried and the connection decides.
std::optional<std::string> readerWithCard(const pasori& p)
{
    // A zeroed state marked UNAWARE asks for the current state rather than for a change from a
    // known one.
    std::vector<SCARD_READERSTATE> states(p.readers.size());
    for (std::size_t i = 0; i < states.size(); ++i) {
        std::memset(&states[i], 0, sizeof(SCARD_READERSTATE));
        states[i].szReader = p.readers[i].c_str();
        states[i].dwCurrentState = SCARD_STATE_UNAWARE;
    }
    // Time-out 0: report the present state without waiting for a change.
    const LONG rv = SCardGetStatusChange(p.context, 0, states.data(), static_cast<DWORD>(states.size()));
    // A time-out is treated like success and the states are checked; any other error falls back to
    // the first reader.
    if (rv != SCARD_S_SUCCESS && rv != static_cast<LONG>(SCARD_E_TIMEOUT))
        return p.readers.front();
    for (std::size_t i = 0; i < states.size(); ++i) {
        const DWORD s = states[i].dwEventState;
        // A card that is present but mute cannot answer, so its reader is passed over.
        if ((s & SCARD_STATE_PRESENT) && !(s & SCARD_STATE_MUTE))
            return p.readers[i];
    }
    return std::nullopt;
}

std::unique_ptr<felica> pollPcsc(pasori* p, std::uint16_t systemcode)
{
    const std::optional<std::string> name = readerWithCard(*p);
    if (!name)
        return nullptr;

    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    // Shared mode leaves the reader usable by others. Either protocol is accepted, and the one
    // agreed picks the PCI header below.
    LONG rv = SCardConnect(p->context, name->c_str(), SCARD_SHARE_SHARED,
                           SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card, &protocol);
    if (rv != SCARD_S_SUCCESS)
        return nullptr; // no card, card removed meanwhile, reader taken exclusively

    std::array<BYTE, 258> answer{};
    // answerSize goes in as the buffer's capacity and comes back as the length received.
    DWORD answerSize = answer.size();
    const SCARD_IO_REQUEST* pci = protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
    rv =
        SCardTransmit(card, pci, kGetDataUid.data(), kGetDataUid.size(), nullptr, answer.data(), &answerSize);
    // The disconnect comes before the result is checked, so no path leaves the connection open.
    SCardDisconnect(card, SCARD_LEAVE_CARD);
    if (rv != SCARD_S_SUCCESS) {
        qCDebug(lcTallyport) << "Card reader: GET DATA failed, PC/SC error" << Qt::hex << rv;
        return nullptr;
    }
    // A FeliCa card answers with its 8-byte IDm and 90 00; other cards (4- or 7-byte UIDs)
    // or a refusal are no FeliCa card.
    if (answerSize != kIdmSize + 2 || answer[kIdmSize] != 0x90 || answer[kIdmSize + 1] != 0x00)
        return nullptr;

    // The record points at its reader without owning it; felica_free deletes only the record.
    auto record = std::make_unique<felica>();
    record->p = p;
    record->systemcode = systemcode;
    std::memcpy(record->IDm, answer.data(), kIdmSize);
    return record;
}

std::unique_ptr<felica> pollFile(pasori* p, std::uint16_t systemcode)
{
    QFile file(p->path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr; // missing file: no card on the reader
    // At most kCardFileLimit + 1 bytes are read. Trimming drops a line end, and an empty or blank
    // file counts as no card.
    const QByteArray text = file.read(kCardFileLimit + 1).trimmed();
    if (text.isEmpty())
        return nullptr;
    // A wrong length throws rather than reading as no card, so a malformed file is reported.
    if (text.size() != 2 * kIdmSize)
        throw EFelicaError(
            QStringLiteral("The card file %1 does not hold an IDm of 16 hexadecimal digits.").arg(p->path));

    auto record = std::make_unique<felica>();
    record->p = p;
    record->systemcode = systemcode;
    for (int i = 0; i < kIdmSize; ++i) {
        int hi = 0;
        int lo = 0;
        if (!hexDigitValue(text[2 * i], hi) || !hexDigitValue(text[2 * i + 1], lo))
            throw EFelicaError(
                QStringLiteral("The card file %1 does not hold an IDm of 16 hexadecimal digits.")
                    .arg(p->path));
        // Two digits make one byte: "0A" gives 0 * 16 + 10 = 10.
        record->IDm[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return record;
}

} // namespace

pasori* pasori_open(const char* /*dummy*/)
{
    // chooseBackend may throw EFelicaError, which leaves pasori_open to its caller.
    const BackendChoice choice = chooseBackend();
    switch (choice.kind) {
    case Backend::None:
        // The none backend opens no reader, so callers get the same result as with no device.
        return nullptr;
    case Backend::File: {
        auto reader = std::make_unique<pasori>();
        reader->kind = Backend::File;
        reader->path = choice.path;
        // A file reader needs no setup; a missing file is only noticed when polling.
        return reader.release();
    }
    case Backend::PcSc:
        // Null when there is no service, no reader, or a failed listing.
        return openPcsc().release();
    }
    return nullptr;
}

int pasori_init(pasori* p)
{
    if (!p)
        return -1;
    // For PC/SC the context is checked again, so a service that stopped since opening fails here.
    if (p->kind == Backend::PcSc && SCardIsValidContext(p->context) != SCARD_S_SUCCESS)
        return -1;
    p->initialised = true;
    return 0;
}

felica* felica_polling(pasori* p, std::uint16_t systemcode, std::uint8_t /*RFU*/, std::uint8_t /*timeslot*/)
{
    // A reader that pasori_init did not accept yields no card.
    if (!p || !p->initialised)
        return nullptr;
    switch (p->kind) {
    case Backend::PcSc:
        return pollPcsc(p, systemcode).release();
    case Backend::File:
        return pollFile(p, systemcode).release();
    case Backend::None:
        break;
    }
    return nullptr;
}

void felica_free(felica* f)
{
    // Deleting null does nothing, so a null record may be freed.
    delete f;
}

void pasori_close(pasori* p)
{
    delete p;
}

const std::uint8_t* felica_idm(const felica* f)
{
    return f ? f->IDm : nullptr;
}

void SetCardReaderBackend(const QString& backend)
{
    QMutexLocker lock(&backendMutex());
    // An empty string clears the override, so the install setting decides again.
    if (backend.isEmpty())
        backendOverride().reset();
    else
        backendOverride() = backend;
}

QString CardReaderBackend()
{
    {
        // The lock covers only the override, so the install setting is read outside it.
        QMutexLocker lock(&backendMutex());
        if (backendOverride())
            return *backendOverride();
    }
    const QString configured = InstallSettings::Current().CardReader().trimmed();
    // A blank install setting falls back to PC/SC.
    return configured.isEmpty() ? QStringLiteral("pcsc") : configured;
}

int FelicaLiveHandles()
{
    // A snapshot; other threads may open or free handles right after it is read.
    return liveHandles.load();
}
