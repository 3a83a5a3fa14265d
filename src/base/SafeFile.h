#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include <sys/stat.h>

// Saving that never destroys the previous file: the new content goes to a temporary file
// in the target's folder, is flushed to disk and then renamed over the target, so a
// failure at any point leaves the old file as it was. Every file operation goes through
// TFileLayer so that tests can make a write fail half-way (CI runs as root, where
// permission bits alone never make a file unwritable).

// A file as the file layer is given it: a path, which the kernel walks as it stands at the
// call (OpenFileToRead, and so ReadAll, walk and hold it as a save does), or a name in a folder
// held open by its descriptor, which nothing done meanwhile to the folders above it (one swapped
// for a link) can point elsewhere. Path is the whole path either way: what messages, stamps and
// the tests' layers know the file by.
struct TFileAt {
    TFileAt(const QString& Path); // (not explicit: wherever a file is asked for, a path names one)
    // The name Native ("." for the folder itself) in the folder held by Folder; Path its whole path.
    TFileAt(int Folder, const QString& Path, const QByteArray& Native);
    int Folder;
    QString Path;
    QByteArray Native; // what the system call is given: the path, or the name in Folder
};

// The file operations the savers and the INI reader use. Results are 0 or an errno value;
// Open returns a descriptor (>= 0) or -errno, Write the bytes written or -errno.
class TFileLayer {
public:
    virtual ~TFileLayer() = default;
    virtual int Open(const TFileAt& File, int Flags, int Mode);
    virtual qint64 Write(int Fd, const char* Data, qint64 Size);
    virtual int Sync(int Fd);
    virtual int Close(int Fd);
    virtual int Rename(const TFileAt& From, const TFileAt& To);
    virtual int Remove(const TFileAt& File);
    // mkdir(2): the folder File with the bits Mode (less the umask).
    virtual int MakeFolder(const TFileAt& File, int Mode);
    // The whole regular file File; EFBIG when it holds more than Limit bytes (nothing is read
    // then). Nothing else is read nor waited on (OpenFileToRead): EISDIR for a folder,
    // ENOTREGULAR for a pipe, a device or a socket. With FollowLink false a link at the name
    // itself is not followed (ELOOP). Opened, when given, gets the status of the file read.
    virtual int ReadAll(const TFileAt& File, QByteArray& Data, qint64 Limit, bool FollowLink = true,
                        struct stat* Opened = nullptr);
    // stat(2), or lstat(2) when FollowLinks is false: the kind, bits and owner of a name.
    virtual int Status(const TFileAt& File, bool FollowLinks, struct stat& Result);
    // Pauses of retry loops and the monotonic time they are measured with.
    virtual void Sleep(int Ms);
    virtual qint64 MonotonicMs();
};

TFileLayer& FileLayer();
// Returns the previous layer so that a test can put it back.
std::unique_ptr<TFileLayer> InstallFileLayer(std::unique_ptr<TFileLayer> Layer);

// 0 when the existing file Path may be written (it is not changed), else an errno: EISDIR
// for a folder, ENOTREGULAR for any other thing that is no regular file (never opened: a
// pipe would block), EACCES for a file without any write bit (also for the superuser, who could open it: the bits
// are the user's protection), else the errno of an open for writing. The name is found as a save
// finds it (below) and opened in the folder held, without waiting: a pipe put there after its
// kind was asked fails the open at once (ENOTREGULAR).
int TestWriteAccess(const QString& Path);

// The error of a save whose target exists and is no regular file (a device, a pipe, a
// socket): such a target is never replaced. A folder gives EISDIR.
constexpr int ENOTREGULAR = 0x7E01;
// The error of a private save (SafeWritePrivateFile) whose target is a symbolic link to
// nothing: the file would be made wherever the link points.
constexpr int EDANGLINGLINK = 0x7E02;
// The error of a save through a symbolic link that lies in a sticky folder everybody may
// write (/tmp) and belongs neither to the user nor to the folder's owner: another user could
// point it at any file of ours, so it is not followed (what the kernel's protected_symlinks
// does for opens).
constexpr int EFOREIGNLINK = 0x7E03;
// True for a link (Link: its lstat) in the folder Folder (a path, or a folder held open) that no
// save follows: one in a sticky folder everybody may write that belongs neither to the user nor
// to the folder's owner.
bool IsRefusedLink(const TFileAt& Folder, const struct stat& Link);
// True for a folder (Entry: its status) lying in the folder Folder that no search of the user's
// files walks: one in a sticky folder everybody may write that belongs neither to the user, nor
// to root, nor to the folder's owner. Such a folder is another user's own: he puts there what
// he likes (a link to any folder of the user's among it) and changes it at any moment.
bool IsForeignFolder(const TFileAt& Folder, const struct stat& Entry);
// The error of a read of a file that must be the user's own (the taxpayer index) and belongs to
// another user: nothing of it is taken, and it is not replaced either.
constexpr int EFOREIGNFILE = 0x7E04;

// Opens the file File of a user for reading, through the file layer: only a regular file is
// opened, never waited on. A pipe would hold the open (no writer) or the read (a writer that
// never ends) for ever, so the name's kind is asked first and the open does not block; what was
// opened is asked again (fstat), whatever came at the name meanwhile. A descriptor (blocking
// from then on) or -errno: -EISDIR for a folder, -ENOTREGULAR for anything else that is no
// regular file, -ELOOP for a link at the name when FollowLink is false. Opened gets its status.
// A path is walked and held as a save walks it (below): a link the save refuses is not followed
// (-EFOREIGNLINK), and a folder of the path swapped for a link after the walk leads nowhere else.
int OpenFileToRead(const TFileAt& File, bool FollowLink, struct stat& Opened);

// The Polish reason of a SafeWriteFile error, for messages ("na dysku brak miejsca", ...).
QString SaveErrorText(int Error);
// The Polish reason of a failed read of a file ("brak uprawnień do odczytu", ...).
QString ReadErrorText(int Error);
// The whole message of a save that failed: the file, the reason, and whether the previous
// file is still there as it was (a failed save never touches it; a new file has none, nor has
// a name whose link the save refuses).
QString SaveFailureMessage(const QString& FileName, int Error);

// Replaces FileName by Data safely (see above); keeps the permission bits of the file it
// replaces and follows a symbolic link to its target: the file the link names is replaced,
// the link stays. A link of another user in a shared sticky folder is refused (EFOREIGNLINK),
// wherever the path meets it: a folder's link, the name's own or a step of a chain of links. A
// target that exists and is no regular file is refused (EISDIR for a folder, ENOTREGULAR
// otherwise) and left as it is. 0 or the errno of the failing step.
// A success also removes the temporary files of earlier saves of the same target that a
// killed process left (".<name>.tmp<pid>-<n>" with a pid no longer running).
// With Mode 0 or more the new file gets exactly those permission bits instead (a file
// that holds personal data is kept readable by its owner only). The temporary file is made
// with the final bits, so the data is never readable by more people than the result is.
int SafeWriteFile(const QString& FileName, const QByteArray& Data, int Mode = -1);

// SafeWriteFile for a file of the user's tax data at a name the user chose (an exported
// PDF), as the layout library writes its own: readable and writable by its owner only
// (0600, a replaced file too), and never made through a link to nothing (EDANGLINGLINK); a
// link to a file stays and the file it names is replaced.
int SafeWritePrivateFile(const QString& FileName, const QByteArray& Data);

// True when SafeWriteFile(Target, ...) would replace the existing file File: one file on one
// device, whatever links, "." and ".." the two names take to it.
bool SaveReplacesFile(const QString& Target, const QString& File);

// The file a save of a name replaces, as it is on disk now: the name the save writes (links
// followed as the save follows them) with its device, node, size, time of change and time of
// its last change of status; Path is empty when there is no such file. A file written or
// replaced since gives another stamp, and so does one whose time of change a program set back
// after writing it: the status time follows every write, and no program sets it.
struct TFileStamp {
    QString Path;
    quint64 Device = 0;
    quint64 Node = 0;
    qint64 Size = 0;
    qint64 ChangedNs = 0;
    qint64 StatusChangedNs = 0;
    bool operator==(const TFileStamp&) const = default;
};
TFileStamp FileStampOf(const QString& FileName);
// The stamp and the whole content (in Data) of the file a save of FileName replaces, from one
// open of it, found as ReadSaveTarget finds it; an empty stamp (and Data) when it cannot be read
// whole within Limit bytes.
TFileStamp ReadStampedFile(const QString& FileName, QByteArray& Data, qint64 Limit);

// Whatever is read, copied or appended beside a save finds its file as the save does: each part
// of the path is walked and every symbolic link met, of a folder or of the name, is followed,
// but in a sticky folder everybody may write only a link of the user or of the folder's owner
// (EFOREIGNLINK; ELOOP for too many links). Nothing goes through a link the save refuses.
// The walk holds what it finds: each folder is opened from the one before it, never through a
// link (the walk follows a link itself, by the rule), and the file, its temporary, the rename
// and the folders made are named in the last folder held. A folder of the path that another
// user swaps for a link once the walk has passed it changes nothing of where the file is read
// or written.

// The whole file a save of FileName replaces, with its kind and bits in Status: a backup's
// copy. EISDIR or ENOTREGULAR for anything but a regular file, EFBIG past Limit bytes; 0 or an
// errno. The file is opened once, without following a link at its name, and what was opened is
// what is read: a link put there after the walk (another user swapping his own file for a link
// to one of ours) is judged by the walk, taken again, as every link is.
int ReadSaveTarget(const QString& FileName, QByteArray& Data, qint64 Limit, struct stat& Status);

// Copies the file a save of FileName replaces to the name BackupName in its folder (a backup),
// with the file's permission bits, from one walk of the folder: the file is read and its copy
// saved (as SafeWriteFile saves it) in the folder held, so that no folder of the path swapped
// meanwhile puts the copy anywhere else. 0 or the error of the read (ReadSaveTarget) or the save.
int SafeBackupFile(const QString& FileName, const QString& BackupName, qint64 Limit);

// Makes the folder Dir and the folders missing before it (with the bits 0777 less the umask),
// its path found as a save finds its file: a link of another user in a shared sticky folder is
// never followed (EFOREIGNLINK), so no folder is made where such a link points. ENOTDIR where a
// part of the path is no folder; 0 when the folder is there, or an errno.
int SafeMakePath(const QString& Dir);

// Appends Data to the file FileName (made with the bits Mode, less the umask, when missing), all
// or nothing: a write that fails half-way cuts the file back to what it held, and a file made
// here goes again. A folder (EISDIR) or any other thing that is no regular file (ENOTREGULAR)
// is refused. 0 or an errno.
int SafeAppendFile(const QString& FileName, const QByteArray& Data, int Mode = 0666);

// True for failures that another process holding the file can cause and that go away by
// waiting; a missing file or a refused permission never does.
bool IsTransientFileError(int Error);
