#pragma once

#include "records/TallyportError.h"

#include <QByteArray>
#include <QString>

// The cipher of the stored passwords: Blowfish-CBC with standard padding under the
// installation's key text and initialisation vector. Byte strings in, byte strings out.
QByteArray EncryptString(const QByteArray& plain);
// Deciphers cipher into plain and checks that the plain bytes end in the padding EncryptString
// always writes (TCrypt::PaddingIsValid): false, plain left empty, when they do not, as for
// bytes enciphered under another key text, or a damaged last block. Empty cipher text is an
// empty plain text and passes. A length that is not a multiple of 8 cannot come from
// EncryptString: it throws ECryptAssertion (Cipher.h), so that a damaged password field fails
// the load instead of reading as "no password".
//
// The check cannot tell every other IV: in CBC the IV reaches only the first block, so a text of
// 8 bytes or more enciphered under the same key and another IV passes it with its first 8 bytes
// wrong. The settings section therefore writes a password nobody changed back as the bytes it
// was read from (ThConfigInfo.cpp), whatever it deciphered to.
bool DecryptStringChecked(const QByteArray& cipher, QByteArray& plain);

// A data file none of whose stored passwords decipher under the installation's key text and IV:
// it was written under another one, and must not be loaded, or the next save would write the
// passwords under the present key. When the file holds a single stored password, one damaged
// field fails in the same way, so the text names both causes. Message() is the text without
// the backup folder; the station, which knows it, shows TextWithBackupFolder().
class ECipherKeyMismatch : public ETallyportError
{
public:
    enum class Cause
    {
        OtherKey,        // several stored passwords, none of which deciphers
        OtherKeyOrDamage // the only stored password does not decipher
    };
    explicit ECipherKeyMismatch(Cause cause = Cause::OtherKey);

    Cause WhatCause() const { return FCause; }
    // The text to show, naming the folder of the daily backups where it helps.
    QString TextWithBackupFolder(const QString& backupDir) const;

private:
    Cause FCause;
};
