#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

// The Zqf container: named entries of bytes or text in one file or stream, each optionally
// zlib-compressed (level 9, with header and checksum) and scrambled, each with its stored
// size and CRC-32. Declaration files, definition projects and help archives are
// containers. Its layout is fixed by files already on users' disks: a header line
// (FF FF FF "ZQF_V_1.0.0 <id> " LF), entries (FE FE FE "ZQF_<kind>_V_1.0.0 <name> <size>
// <crc> " LF and the payload) and a 15-byte trailer (FD FD FD "ZQF_" and the entry count
// in 8 digits).
//
// A container is opened either to be read or to be built. One built new for a file lives
// in memory and reaches the disk only through Flush (or the destructor), which replaces
// the file safely (SafeFile.h). Problems raise EQelError with a Polish message and leave
// the code in ErrorCode; a CRC mismatch only sets ErrorCode 30.

struct TZQFEntryHeader {
    quint16 Version[3] = {1, 0, 0};
    bool Compressed = false;
    bool Scrambled = false;
    bool IsBinary = false;
    bool IsText = false;
    QString Name;
    qint64 Size = 0;
    quint32 Crc = 0;
};

class TZQFFile {
public:
    // Salvage (reading only): a file whose trailer is lost (cut short) is read all the same,
    // with ErrorCode 4 and EntryCount -1, as far as its entries go.
    TZQFFile(const QString& FileName, bool CreateNew, bool Salvage = false);
    // An in-memory container; Source (nullptr allowed) is copied whole and never changed.
    static std::unique_ptr<TZQFFile> CreateFromStream(QIODevice* Source, bool CreateNew);
    ~TZQFFile();
    TZQFFile(const TZQFFile&) = delete;
    TZQFFile& operator=(const TZQFFile&) = delete;

    // Writes a container built new to its file; raises when the file cannot be written
    // unless the file is read-only (ReadOnly is set then and nothing is written).
    void Flush();
    void Rewrite();
    void Reset();
    bool Eof() const;

    // Appends the whole content of Stream (from position 0); a generated name when Name
    // is empty. Nothing for nullptr.
    void AddStream(QIODevice* Stream, bool Compress, const QString& Scramble, bool IsBinary,
                   const QString& Name, QString& EntryName);
    // The lines joined by CR LF as one entry (8-bit text).
    void AddStrings(const QStringList* Strings, bool Compress, const QString& Scramble,
                    bool IsBinary, QString& EntryName, const QString& Name = QString());
    // The entry at the current position, its plain content written to Dest at Dest's
    // position. Nothing for nullptr or when the container has no stream.
    void ReadNext(QIODevice* Dest, QString& EntryName);
    void ReadNextStrings(QStringList& Strings, QString& EntryName);

    qint64 GetPosition() const;
    void SetPosition(qint64 Position);
    // After an entry that could not be read: moves to the next entry header at or after
    // From (and the current position); false, at the end, when there is none.
    bool SkipToNextEntry(qint64 From);

    QString FileName;
    int ErrorCode = 0;
    int EntryCount = 0;
    QString FileId;
    QString HeaderLine;
    bool ReadOnly = false;
    // Set by a caller whose save failed half-way: the file on disk then stays as it is.
    bool WriteCancelled = false;
    TZQFEntryHeader CurrentEntry;

    // Entries are stored and inflated at most to this size; larger ones are reported as damaged.
    static constexpr qint64 MaxInflatedSize = qint64(256) << 20;
    // All entries one container inflates, together: past it an entry is refused with
    // InflatedTotalError (code 30), and so is every compressed entry after it. A declaration
    // file holds kilobytes; a set's data text, which holds the same blocks as its container,
    // is read up to the same size (MaxBatchTextSize).
    static constexpr qint64 MaxInflatedTotal = qint64(64) << 20;
    // Inflated so far; an entry refused counts what it inflated before it was stopped.
    qint64 InflatedTotal() const { return m_inflated; }
    static QString InflatedTotalError(const QString& FileName);

private:
    TZQFFile() = default;
    [[noreturn]] void raise(int Code);
    void openFile();
    void newImage();
    void readTrailer(const QString& Name, bool Salvage = false);
    void readFileHeader();
    void parseEntryHeader(const QByteArray& Line);
    QByteArray readBytes(qint64 Count);
    QByteArray peek(qint64 Count);
    QByteArray inflatePayload(const QByteArray& Stored);
    void writeBytes(const QByteArray& Bytes);

    std::unique_ptr<QFile> m_file;
    QByteArray m_image;
    std::unique_ptr<QBuffer> m_imageDevice;
    QIODevice* m_current = nullptr;
    bool m_createdNew = false;
    bool m_unsaved = false;
    qint64 m_inflated = 0;
};
