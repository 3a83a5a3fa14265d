#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The program's folders. Every folder name returned here ends with "/" (it passes
// through NormalizeDirName) unless it is empty. The four main folders are cached on first
// use; ClearFolderCache forgets them (at shut-down, and in tests that move the XDG folders).
//
// On Linux: the documents folder is the desktop's documents folder, the application-data
// folder is XDG_DATA_HOME, the common application-data folder the first of XDG_DATA_DIRS.

QString NormalizeDirName(const QString& S);
QString GetProgramDir();
QString GetEnvFolder(const QString& Name, const QString& Default);
QString GetPersonalFolder();
QString GetAppDataFolder();
QString GetCommonAppDataFolder();
QString GetCommonProgramFilesFolder();
QString GetProgramFilesFolder();
void ClearFolderCache();

// What the file system accepts as a file's name: the part after the last "/" only (not
// empty, not "." or "..", no NUL, at most 255 bytes in the file system's encoding).
bool isValidFileName(const QString& Path);

// The last element of Path as the file system spells it, found without regard to letter
// case; empty when there is no such entry.
QString GetLongFileName(const QString& Path);
// Path with every element after the first spelled as the file system stores it.
QString ExpandLongPath(const QString& Path);

// Appends to Files the full paths of the files of Dir and of all its subfolders whose names
// match Mask (wildcards * and ?, letter case aside): regular files and links to them, not
// folders, devices, pipes or sockets, nor names that begin with ".". OnFile, when given, sees
// every name the search steps to; returning true stops the whole search.
// Links to folders are followed, but each folder is walked once (a link back to a folder above
// ends there), no deeper than 16 folders below Dir, and a link that no save follows (another
// user's in a shared sticky folder, SafeFile.h) is neither listed nor walked. Another user's own
// folder in a shared sticky folder (IsForeignFolder: one of neither the user, nor root, nor the
// shared folder's owner) is not walked, nor any folder in it, whether the search comes to it or
// a link leads there; Dir itself, the user's choice, is walked. The kernel's own file systems
// (/proc, /sys, control groups, ...), told by their type, are never entered.
using TFindFileCallback = std::function<bool(const QString&)>;
void FindFilesRecursive(const QString& Mask, const QString& Dir, QStringList* Files,
                        const TFindFileCallback& OnFile = {});
