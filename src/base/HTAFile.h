#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QIODevice;

// A help archive "HTA01": the members' bytes one after another behind the five letters, then
// the index text (one "NAME=OFFSET,LENGTH" line per member, code page 1250, CR LF), then the
// index length as six decimal digits. An archive may come wrapped in a Zqf container (its
// first entry). Help pages, style sheets, pictures and the schema archive of electronic
// filing are read from such archives; everything stays in memory.
class tHTAFile {
public:
    QString FileName;
    QStringList Index;
    QByteArray Data;

    // Replaces the content by the archive in Source, read from its start; nothing for a null
    // Source. Throws EQelError "Wystapił błąd odczytu tekstu pomocy." for what is no archive.
    void LoadFromStream(QIODevice* Source);
    // Throws EQelError "Nie odnaleziono danych %s." when the file cannot be opened.
    void LoadFromFile(const QString& Name);
    // Whether Name is a member ("/" read as "\", letter case ignored, then PAGE.HTM also as
    // PAGE_.HTM).
    bool HasMember(const QString& Name) const;
    // Appends the member's bytes to Dest at its position. Nothing for a null Dest, an empty
    // Name or no index; throws EQelError "Nie odnaleziono danych %s." for a missing member
    // and "Wystapił błąd odczytu tekstu pomocy." for an index line that points outside the
    // archive.
    void ExtractToStream(QIODevice* Dest, const QString& Name) const;
    QByteArray Extract(const QString& Name) const;
    // A new member at the end of Data; nothing when the index already names it.
    void AddMember(QIODevice* Source, const QString& Name);
    void Clear();

private:
    // The index value of Name, both tries; empty when none.
    QString findValue(QString Name, QString* Looked = nullptr) const;
};

// The bytes of an archive holding Members (name, bytes) in that order; names keep their
// folder parts with "\" as separator.
QByteArray BuildHTAArchive(const std::vector<std::pair<QString, QByteArray>>& Members);
