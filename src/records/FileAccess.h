#pragma once

#include <QString>
#include <sys/types.h>

// Who may read what the program writes. The data file holds the mail passwords, so others never
// get any access to it, its backups or the copies kept of it. What the program makes anew is
// private to the account, except in a folder whose group may write it: a data folder that a
// group of accounts shares, where each of them must be able to read and save the register, so
// the group gets the owner's access there. A file that replaces another keeps that file's
// owner (where the system allows it), group and access, as editors do.

// The mode of a file made anew in folder: 0600, or 0660 when folder lets its group write.
mode_t NewFileMode(const QString& folder);

// Gives fd, a new file that is about to take target's place (or name), the access target should
// have: the owner, group and owner's and group's access of the file there now, or NewFileMode of
// target's folder when there is none. A group that cannot be kept gets no access.
void GiveAccessForTarget(int fd, const QString& target);

// Makes the folder path (one level) with mode 0700, or 0770 when the folder it is made in lets
// its group write; a setgid bit the system gave it stays, so files in it keep the shared group.
// False when it cannot be made; an existing folder is left as it is (true).
bool MakeFolderForData(const QString& path);

// Copies what is left to read from the descriptor from into to and puts it on the disk. 0 when
// every byte reached the disk, else the system's error; readFailed tells whether reading from
// failed (otherwise the write or the flush to the disk did).
int CopyWhole(int from, int to, bool& readFailed);
