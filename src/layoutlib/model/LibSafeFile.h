// Whole-or-nothing saving for the files the layout library and its tools write themselves (PDF
// files, rendered pages), with no library of the program beneath it (QtCore and POSIX only). The data goes into a temporary
// file beside the target, made exclusively (never through a link left at its name) with the
// final permission bits, flushed to disk and only then put in place: a failure at any step
// removes the temporary file and leaves whatever was at the target as it was. The file
// operations that can fail half-way go through TLibFileLayer, so that tests can make them fail
// (the superuser, as CI runs, writes whatever the permission bits say). The files the tools are
// given are read here too (LibReadFile), never waited on.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace formqel {

// A name in a folder held open by its descriptor, which nothing done meanwhile to the folders
// above it (one swapped for a link) can point elsewhere, with the whole path it stands for: what
// messages and a test's layer know the file by.
struct TLibFileAt {
    int Folder;
    QByteArray Name;
    QByteArray Path;
};

class TLibFileLayer {
public:
    virtual ~TLibFileLayer() = default;
    // openat(2): a descriptor, or -errno.
    virtual int Open(const TLibFileAt& File, int Flags, int Mode);
    // The bytes written, or -errno.
    virtual qint64 Write(int Fd, const char* Data, qint64 Size);
    // 0 or an errno.
    virtual int Sync(int Fd);
};

TLibFileLayer& LibFileLayer();
// Returns the previous layer so that a test can put it back.
std::unique_ptr<TLibFileLayer> InstallLibFileLayer(std::unique_ptr<TLibFileLayer> Layer);

// Errors of our own, beside the errno values.
constexpr int ELIBNOTREGULAR = 0x7E11;  // a device, a pipe or a socket at the name
constexpr int ELIBDANGLING = 0x7E12;    // a symbolic link to nothing at the name
constexpr int ELIBNOTPRIVATE = 0x7E13;  // a folder at the name that is not the user's own
constexpr int ELIBFOREIGNLINK = 0x7E14; // another user's link in a shared sticky folder

// The path of every function below is held as it is walked: each folder is opened from the one
// before it, never through a link (the walk follows a link itself, by the rule below), and the
// file, its temporary, the rename and the folders made are named in the last folder held. A
// folder of the path that another user swaps for a link once the walk has passed it changes
// nothing of where a file is written.

// Writes Data as the new file FileName with exactly the permission bits Mode. Nothing at that
// name is replaced or followed, a symbolic link to nothing included: EEXIST then. The links of
// its folders are followed as LibReplaceFile follows them. 0 or an errno.
int LibWriteNewFile(const QString& FileName, const QByteArray& Data, int Mode);
// Mode of LibReplaceFile: a replaced file keeps its own bits, a new one gets those any new
// file gets (0666 less the umask).
constexpr int LibUsualMode = -1;

// Makes or replaces FileName by Data with exactly the bits Mode. A symbolic link to a file
// stays a link and the file it names is replaced; a link to nothing, a folder (EISDIR), any
// other kind of file and, in a folder everybody may write to with the sticky bit, a link
// made by neither the user nor the folder's owner (ELIBFOREIGNLINK) are refused and left
// alone, wherever the path meets such a link (a folder's, the name's own, a step of a chain).
// 0 or an errno.
int LibReplaceFile(const QString& FileName, const QByteArray& Data, int Mode);
// Makes the folder Path and the folders missing before it (0777 less the umask), its path walked
// as LibReplaceFile walks it: no folder is made where another user's link in a shared sticky
// folder points (ELIBFOREIGNLINK). ENOTDIR where a part of the path is no folder; 0 when the
// folder is there, or an errno.
int LibMakePath(const QString& Path);
// Makes the folder Path (its missing parents as LibMakePath does) readable by its owner only
// (0700), or makes sure the folder there is the user's own, no link, and closes it to others.
// 0 or an errno.
int LibMakePrivateFolder(const QString& Path);

// The Polish reason of an error of the functions above ("na dysku brak miejsca", ...).
QString LibFileErrorText(int Error);

// The whole file FileName that a user named (a layout, a values file), in Data: only a regular
// file is read, and nothing is waited on. Its path is walked and held as the saves above hold
// theirs (ELIBFOREIGNLINK for a link they refuse). A pipe would hold the open (no writer) or the read (a
// writer that never ends) for ever, and a device may never end, so the name's kind is asked
// first, the open does not block, and what was opened is asked again. EISDIR for a folder,
// ELIBNOTREGULAR for anything else that is no regular file, EFBIG past Limit bytes (nothing is
// kept then); 0 or an errno.
int LibReadFile(const QString& FileName, qint64 Limit, QByteArray& Data);
// The Polish reason of an error of LibReadFile ("brak uprawnień do odczytu", ...).
QString LibReadErrorText(int Error);

}  // namespace formqel
