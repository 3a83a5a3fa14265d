#pragma once

#include <QString>

// Program-wide values and folder routines of the form utilities that the program shell
// reads and writes: whether the hidden main form exists, the proposed name of a new set's
// file, the program's product name and the cached definitions and documents folders.
// Folder names end with "/" unless empty.

// Set by the hidden main form when it is created; the document frame reads it.
extern bool MainFormCreated;
// The file name proposed for saving a set that has no file yet (command-line switch DN).
extern QString DefaultDataFileName;

// The product name of the program's version facts, else the program's short name.
QString ProgramProductName();
// Sets the program's short name (file name without folder and extension) and product name
// from the program file.
void InitProgramNames(const QString& ProgramFile);

// Settings "Folders"/"DefinitionsDir_def", read once and cached; with Create a missing folder
// is made (the cache is cleared when that fails).
QString GetDefinitionsDir(bool Create);
// Loading a definition project or opening a data file makes its folder the current one.
void SetDefinitionsDir(const QString& Dir);
// Settings "UserFolders"/"DocumentsDir_def", or the machine's "Folders"/"DocumentsDir_def"
// when the user has none of his own; with Create a missing folder is made (empty when that
// fails).
QString ReadDocumentsDir(bool Create);
// ReadDocumentsDir once, cached; later calls only make the folder again when asked.
QString GetDocumentsDir(bool Create);
void SetDocumentsDir(const QString& Dir);
// Forgets both cached folders (shut-down, tests).
void ClearFormulFolderCache();

// The defaults of the settings behind the folders above and of a document's data font (the
// settings dialog shows the same ones): set at start-up, with or without windows.
void RegisterFolderAndDocumentDefaults();
