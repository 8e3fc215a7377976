#pragma once

#include <QByteArray>

// The cipher of the stored passwords: Blowfish-CBC with standard padding under the
// installation's key text and initialisation vector. Byte strings in, byte strings out.
QByteArray EncryptString(const QByteArray& plain);
// Damaged cipher text (a length that is not a multiple of 8, a pad value larger than the
// data) gives an empty result.
QByteArray DecryptString(const QByteArray& cipher);
