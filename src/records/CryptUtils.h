#pragma once

#include <QByteArray>

// The cipher of the stored passwords: Blowfish-CBC with standard padding under the
// installation's key text and initialisation vector. Byte strings in, byte strings out.
QByteArray EncryptString(const QByteArray& plain);
// Empty cipher text gives empty text. A length that is not a multiple of 8 cannot come from
// EncryptString: it throws ECryptAssertion (Cipher.h), so that a damaged password field fails
// the load instead of reading as "no password". A pad value larger than the data (damaged
// bytes inside whole blocks, which the cipher cannot tell) gives an empty result.
QByteArray DecryptString(const QByteArray& cipher);
