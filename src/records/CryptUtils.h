#pragma once

#include "records/TallyportError.h"

#include <QByteArray>

// The cipher of the stored passwords: Blowfish-CBC with standard padding under the
// installation's key text and initialisation vector. Byte strings in, byte strings out.
QByteArray EncryptString(const QByteArray& plain);
// Empty cipher text gives empty text. A length that is not a multiple of 8 cannot come from
// EncryptString: it throws ECryptAssertion (Cipher.h), so that a damaged password field fails
// the load instead of reading as "no password". A pad value larger than the data (damaged
// bytes inside whole blocks, which the cipher cannot tell) gives an empty result.
QByteArray DecryptString(const QByteArray& cipher);
// Deciphers like DecryptString, but only cipher text whose plain bytes end in the padding
// EncryptString always writes (TCrypt::PaddingIsValid): false, plain left empty, for bytes
// enciphered under another key text or IV. Empty cipher text is an empty plain text and
// passes; a length that is not a multiple of 8 throws ECryptAssertion as in DecryptString.
bool DecryptStringChecked(const QByteArray& cipher, QByteArray& plain);

// A data file whose stored passwords do not decipher under the installation's key text and IV:
// it was written under another one. Nothing in it is damaged, and it must not be loaded, or
// the next save would write the passwords empty under the present key. The text tells the
// user which settings of install.ini decide the key.
class ECipherKeyMismatch : public ETallyportError
{
public:
    ECipherKeyMismatch();
};
