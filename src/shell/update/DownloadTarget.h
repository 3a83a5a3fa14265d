#pragma once

#include <QString>

#include <memory>

class QIODevice;
class QTemporaryFile;

// Where a downloaded installer goes: the user's download folder under the last segment of its
// address. It is written to a temporary file beside it and renamed when whole, never over an
// existing file (a taken name becomes "name (2).ext" ...), and it gets no execute bits: the
// program never starts what it downloaded, the user is told where it is.
class TDownloadTarget {
public:
    TDownloadTarget();
    ~TDownloadTarget();

    // The user's download folder (the home folder when the desktop names none).
    static QString DownloadFolder();
    // The file name an address gives: its last path segment; empty for none, "." or "..".
    static QString FileNameOf(const QString& Url);

    // Makes the folder when missing and the temporary file in it; false with Error ("Nie mogę
    // utworzyć pliku %s!") when the address names no file, the folder takes none, or its path
    // goes through a link no save follows (another user's in a shared sticky folder).
    bool Open(const QString& Url, const QString& Folder = DownloadFolder());
    QIODevice* Device() const;
    // The whole file under its name; false with Error when it cannot be placed.
    bool Commit();
    // Drops the temporary file (a failed or stopped transfer).
    void Discard();

    QString FinalPath;  // after Commit
    QString Error;

private:
    std::unique_ptr<QTemporaryFile> m_file;
    QString m_folder;
    QString m_name;
};
