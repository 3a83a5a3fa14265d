#pragma once

#include <QString>
#include <QStringList>

class QIODevice;

// The program's own data resources by name: form definitions, help archives, style sheets
// and lists carried inside the program. They live in Qt's resource system, one file per
// resource under ":/rcdata/", the file named as the resource ("PIT37_18_KVDDEF").
//
// Module names another resource root: empty for the program's own, else a folder, either
// a plain one or the root under which a resource module file was registered with
// QResource::registerResource. Names compare without regard to letter case, and the
// first "." of a Name is read as "_" ('P28A_13.KVDDEF' finds 'P28A_13_KVDDEF').
// Nothing here throws: a missing or unreadable resource is a false result.

inline constexpr char ProgramResourceRoot[] = ":/rcdata";

// Name with its first "." replaced by "_".
QString RCDataResourceName(const QString& Name);

bool RCDataExists(const QString& Name, const QString& Module = QString());
// Writes the whole resource into Stream at its position. True when the resource exists
// and is not empty; Stream is left alone otherwise.
bool LoadRCDataStream(const QString& Name, QIODevice& Stream, const QString& Module = QString());
// The resource's code page 1250 text as lines, replacing Strings; true and false as above.
bool LoadRCDataStrings(const QString& Name, QStringList& Strings, const QString& Module = QString());
