#include "platform/CardReader.h"

#include "platform/FelicaLib.h"

#include <memory>

namespace {

struct ReaderCloser
{
    void operator()(pasori* p) const { pasori_close(p); }
};

struct CardFreer
{
    void operator()(felica* f) const { felica_free(f); }
};

constexpr std::uint16_t kAnySystem = 0xFFFF;
constexpr int kIdmSize = 8;

} // namespace

bool ReadFelicaCardID(QString& CardID)
{
    CardID.clear();

    // Declared in this order so the card record is released before the reader is closed,
    // also when polling raises.
    std::unique_ptr<pasori, ReaderCloser> reader(pasori_open(nullptr));
    if (!reader)
        return false;
    if (pasori_init(reader.get()) != 0)
        return false;

    const std::unique_ptr<felica, CardFreer> card(felica_polling(reader.get(), kAnySystem, 0, 0));
    if (card) {
        const std::uint8_t* idm = felica_idm(card.get());
        static const char digits[] = "0123456789ABCDEF";
        for (int i = 0; i < kIdmSize; ++i) {
            CardID += QLatin1Char(digits[idm[i] >> 4]);
            CardID += QLatin1Char(digits[idm[i] & 0x0F]);
        }
    }
    return true;
}
