#pragma once

// A stored password's cipher text as a failing disk or a bad copy leaves it: for the tests of
// every layer that read such a field. Needs records.

#include "records/CryptUtils.h"

#include <QByteArray>

// cipher with one byte of its last block changed so that its padding no longer holds: it no
// longer deciphers. The same length as cipher.
inline QByteArray DamagedLastBlock(const QByteArray& cipher)
{
    QByteArray damaged = cipher;
    QByteArray plain;
    for (int x = 1; DecryptStringChecked(damaged, plain) && x < 256; ++x) {
        damaged = cipher;
        damaged[damaged.size() - 3] = static_cast<char>(cipher[cipher.size() - 3] ^ x);
    }
    return damaged;
}
