#pragma once

#include <QString>
#include <sys/types.h>

// Who may read what the program writes. The data file holds the mail passwords, so others never
// get any access to it, its backups or the copies kept of it. What the program makes anew is
// private to the account, except in a folder whose group may write it: a data folder that a
// group of accounts shares, where each of them must be able to read and save the register, so
// a new file or folder there takes the folder's group (as the setgid bit would give it) and the
// group gets the owner's access. A file that replaces another, or a copy of one, keeps that
// file's owner (where the system allows it), group and access, as editors do.

// Gives fd, a new file that is about to take target's place (or name), the access target should
// have: the owner, group and owner's and group's access of the file there now. With none there,
// 0600, or 0660 with the folder's group when target's folder lets its group write and the
// account may give the file that group. A group that cannot be kept or given gets no access.
void GiveAccessForTarget(int fd, const QString& target);

// Gives fd, a new file that copies the open file from, from's owner (where the system allows
// it), group and owner's and group's access, never more.
void GiveAccessOfCopy(int fd, int from);

// Makes the folder path (one level) with mode 0700, or 0770 with the parent's group when the
// folder it is made in lets its group write and the account may give it that group; a setgid
// bit the system gave it stays, so files in it keep the shared group. False when it cannot be
// made; an existing folder is left as it is (true).
bool MakeFolderForData(const QString& path);

// Copies what is left to read from the descriptor from into to and puts it on the disk. 0 when
// every byte reached the disk, else the system's error; readFailed tells whether reading from
// failed (otherwise the write or the flush to the disk did).
int CopyWhole(int from, int to, bool& readFailed);

// Moves from to to, refusing a destination that exists (errno EEXIST), in one step where the
// file system offers one. On a file system that can neither rename without replacing nor make
// hard links (FAT, exFAT), the name is first taken by an empty placeholder made with O_EXCL, so
// that only a name nobody else holds is taken, and the rename then replaces that placeholder
// alone. False with errno set when it fails; from is then where it was.
bool RenameNoReplace(const QByteArray& from, const QByteArray& to);

// link(): a second name to for the file from. False with errno set when it fails.
bool HardLink(const QByteArray& from, const QByteArray& to);

// Whether a failed link() says that the file system has no hard links (FAT, exFAT) rather than
// that this one cannot be made.
bool NoHardLinks(int err);

// For tests (through NoHardLinksGuard): while on, the file operations above meet a file system
// that has neither hard links nor a rename refusing an existing name, as on FAT and exFAT:
// link() answers EPERM and renameat2() EINVAL.
void SetNoHardLinksForTesting(bool on);

// Puts the folder holding path on the disk, so that a file just renamed or made there keeps its
// name after a power loss.
void SyncFolderOf(const QString& path);

// The file a save of path replaces: with a symbolic link at path, the regular file it leads to
// (through any further links), so that the link stays and keeps leading to the register; path
// itself otherwise. Only links of this account or of the owner of the folder they lie in are
// followed: one that another account planted is replaced, never written through, and one that
// leads to anything but a regular file is replaced too. Throws EFileError naming path and where
// the link leads when it leads nowhere (a drive or share that is not there).
QString FileToReplace(const QString& path);

// Where the symbolic link at path, followed through any further links, leads when nothing is
// there; empty when path is no link or its target is there.
QString MissingLinkTarget(const QString& path);

// The reason given for a link that leads nowhere: "リンク先の <target> が見つかりません".
QString MissingLinkTargetText(const QString& target);
