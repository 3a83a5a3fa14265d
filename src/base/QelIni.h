#pragma once

#include "base/QelError.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <memory>

// The program's own INI engine, used for the INI files of other programs (imports, the
// accounting-office data, taxpayer lists), for INI texts that never touch the disk and for
// the settings store's files. Every file is held once, as an in-memory image shared by
// all TIniFile objects naming it, through a program-wide cache: an image is re-read when
// the file changed on disk and written back (safely, SafeFile.h) only after an explicit
// write changed it. Texts on disk are code page 1250 or UTF-8, with or without the mark (DecodeText), each
// written back as read (a new file: code page 1250), behind the mark with IniFlags::Utf8 or when it would read back
// as other letters; bytes that would not come back the same (UTF-16, UTF-8 with stray bytes, a NUL) are never written.
// Section and key names compare without regard to letter case. Main thread only.

namespace IniFlags {
enum : int {
    FromLines = 2,   // built from a list of lines, never written
    Standard = 4,    // set by every constructor; changes nothing
    NoWriteBack = 8, // written only by an explicit UpdateFile, never on release
    Utf8 = 16,       // written in UTF-8 behind a byte-order mark: holds any text
    OwnerOnly = 32,  // written readable and writable by its owner only (personal data)
    KeepOrder = 64,  // sections written in the order read or first made, not sorted by name
    // read only when it is the user's own file: another user's (one he left in a shared folder)
    // is neither read nor replaced, as a file that could not be read (LoadFailed)
    OwnFileOnly = 128,
};
}

class tListaIni;

class TIniFile {
public:
    explicit TIniFile(const QString& FileName);
    TIniFile(const QString& FileName, int Flags);
    static std::unique_ptr<TIniFile> CreateFromLines(const QStringList& Lines, int Flags);
    virtual ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    // Writes the image to its file now whatever NoWriteBack says; when the file stays
    // locked or cannot be written, the text goes to a temporary file and the user is told
    // where. True when the file itself was written (or there was nothing to write).
    virtual bool UpdateFile();
    // As UpdateFile, but a failure is only returned, for callers that report it themselves.
    bool TryUpdateFile();

    QString FileName() const { return m_fileName; }
    bool Modified() const;
    bool LoadFailed() const;
    // True when the file is kept in UTF-8 (read so, or IniFlags::Utf8).
    bool IsUtf8() const;
    // True when the file is read but never written, not even by UpdateFile: its bytes would
    // not come back the same (see above).
    bool KeptAsRead() const;
    // What such a file holds, as a message names it of the file ("jest zapisany w kodowaniu
    // UTF-16", "zawiera bajt zerowy (NUL) w wierszu 3"); empty for other files.
    QString KeptAsReadReason() const;
    // Why the last write of the file failed, as a message names it ("na dysku brak miejsca");
    // empty after a write that succeeded.
    QString WriteFailure() const;

    QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;
    // False (and nothing changed) when the text cannot be stored in the file: a line break,
    // a NUL, an empty key, a key holding "=" or starting like a section header, or (in a
    // code page 1250 file) a character that code page 1250 lacks.
    bool WriteString(const QString& Section, const QString& Ident, const QString& Value);
    int ReadInteger(const QString& Section, const QString& Ident, int Default) const;
    bool WriteInteger(const QString& Section, const QString& Ident, int Value);
    double ReadFloat(const QString& Section, const QString& Ident, double Default) const;
    void ReadSection(const QString& Section, QStringList& Strings) const;
    void ReadSectionValues(const QString& Section, QStringList& Strings) const;
    bool WriteSectionValues(const QString& Section, const QStringList& Strings);
    bool SectionExists(const QString& Section) const;
    // Names of all sections as their headers spell them, in the image's order.
    void ReadSections(QStringList& Strings) const;
    void EraseSection(const QString& Section);
    void DeleteKey(const QString& Section, const QString& Ident);

private:
    TIniFile() = default;
    QString m_fileName;
    std::shared_ptr<tListaIni> m_image;
};

// Part of a line before the first "=" (the whole line when none) and after it.
QString GetIniLineName(const QString& Line);
QString GetIniLineValue(const QString& Line);

// The lines of a text the way a string list reads them: CR LF, LF or CR ends a line, and
// a line break at the very end adds no empty line.
QStringList SplitTextLines(const QString& Text);
// The same cut one line at a time, without a copy: Line is the next line from Pos on and
// Pos moves past its line break; false when no line is left.
bool NextTextLine(QStringView Text, qsizetype& Pos, QStringView& Line);

// At shut-down: writes back every changed image still held and empties the cache.
void FreeIniCache();
