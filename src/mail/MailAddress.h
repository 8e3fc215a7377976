#pragma once

#include <QString>

// Syntax check of one mail address as users type or import it. The last at sign splits the
// address into local part and domain; the domain must be a dotted name whose last label is
// letters only (optionally the whole domain in square brackets); the local part is either a
// dot-atom-like text or one quoted string.
bool IsMailAddress(const QString& address);
