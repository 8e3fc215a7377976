// The data-file loader on any bytes: it never crashes, never allocates more than the input
// can hold, refuses a file whose passwords are under another cipher key by its own error, and
// what it accepted (whole or in part) saves, and that file loads whole and saves
// to the same bytes again.
#include "TestGuards.h"
#include "records/CryptUtils.h"
#include "records/NkBufferedStream.h"
#include "records/ThTimeRecorder.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

namespace {

QByteArray Save(TThTimeRecorder& rec)
{
    TMemoryStream out;
    rec.SaveToStream(out);
    return out.Data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The built-in cipher key for the whole run, whatever install.ini the environment names.
    static const InstallSettingsGuard installation;

    TThTimeRecorder rec(QStringLiteral("subject"), QStringLiteral("body"));
    TMemoryStream file(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    try {
        // A small buffer, so that fields also straddle refills.
        TNkBufferedStream fs(file, 61);
        rec.LoadFromStream(fs);
    } catch (const ECipherKeyMismatch&) {
        return 0; // passwords under another key: the file is refused whole, nothing is kept
    }

    const QByteArray saved = Save(rec);
    TThTimeRecorder again(QStringLiteral("subject"), QStringLiteral("body"));
    TMemoryStream savedStream(saved);
    if (!again.LoadFromStream(savedStream))
        std::abort(); // what we wrote, we must read
    if (Save(again) != saved)
        std::abort();
    return 0;
}
