#pragma once

// The five felicalib operations the station relies on, over a card-reader backend chosen by
// the installation (install.ini, key CardReader):
//   "pcsc"       PC/SC readers through pcsc-lite (the default). A FeliCa card's IDm is the
//                answer to the reader's GET DATA pseudo-command (FF CA 00 00 00).
//   "none"       no reader can ever be opened.
//   "file:PATH"  a reader that always opens; the card on it is the IDm written in PATH as 16
//                hexadecimal digits, and no card lies on it while PATH is missing or empty.
// Every call is short and bounded: the station opens, polls and closes the reader once a
// second on its window thread.

#include "records/TallyportError.h"

#include <QString>
#include <cstdint>

struct pasori; // an opened reader
struct felica; // the answer of one card to a polling

// Raised where the reader library itself fails (an unknown backend in install.ini, a card
// file that does not hold an IDm); a missing reader or card is never an error.
class EFelicaError : public ETallyportError
{
public:
    using ETallyportError::ETallyportError;
};

// Opens the reader; null when no reader can be opened (no reader service, no reader listed,
// backend "none"). The argument is ignored.
pasori* pasori_open(const char* dummy);
// 0 when the reader is ready, anything else when it is not.
int pasori_init(pasori* p);
// Looks once for a card; null when none answered. The system code, request byte and time slot
// are accepted for felicalib's sake; PC/SC readers poll on their own.
felica* felica_polling(pasori* p, std::uint16_t systemcode, std::uint8_t RFU, std::uint8_t timeslot);
// Releases a card record (null is allowed).
void felica_free(felica* f);
// Releases the reader (null is allowed).
void pasori_close(pasori* p);

// The card's manufacture ID (IDm): 8 bytes, byte 0 first.
const std::uint8_t* felica_idm(const felica* f);

// Test seam: use this backend instead of the one in install.ini; an empty text goes back to
// install.ini.
void SetCardReaderBackend(const QString& backend);
// The backend in force ("pcsc" when install.ini names none).
QString CardReaderBackend();
// Readers and card records not yet released; tests check that every path cleans up.
int FelicaLiveHandles();
