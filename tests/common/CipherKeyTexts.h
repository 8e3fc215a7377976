#pragma once

#include <QString>

// The text of a data file refused because it was written under another cipher key, as the user
// reads it (before the station adds that the program ends). Written out once here, so that the
// tests compare the program's text with this one and never with itself.
inline const QString kOtherCipherKeyText =
    QStringLiteral("データファイルは別の暗号キーで書き込まれているため、読み込めません。\r\n\r\n"
                   "install.ini の CipherKey と CipherIV を、このデータファイルを書き込んだときの値に"
                   "戻してください。");
