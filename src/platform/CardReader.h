#pragma once

#include <QString>

// Reads the card lying on the reader. CardID is always set: the card's IDm as 16 upper-case
// hexadecimal digits, or empty when no card answered. True when the reader could be opened and
// initialised (whether or not a card answered), false when it could not. The reader is opened
// and closed again on every call; errors of the reader library reach the caller after the
// reader has been released.
bool ReadFelicaCardID(QString& CardID);
