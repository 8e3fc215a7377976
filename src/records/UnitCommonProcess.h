#pragma once

#include <QString>
#include <QStringList>

// Free routines shared by the data layer and the windows.

// Appends to list every entry of dir whose name ends in "." + ext (a leading "." of ext is
// ignored; letters compare without regard to case), as dir + "/" + name. Folders are
// descended only when recurse is set. list is not cleared first.
void FindFilesByExtension(const QString& dir, const QString& ext, QStringList& list, bool recurse);
