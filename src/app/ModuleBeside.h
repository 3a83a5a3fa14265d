#pragma once

// The window part's own modules (the PDF library, the network code) lie beside the file that
// holds it and are loaded at their first use, once, and never closed.

#include <QString>

struct TModuleBeside {
    void* Handle = nullptr;  // nullptr when it could not be loaded
    QString Path;            // where it was looked for
    QString Error;           // why it could not be loaded, or an entry not found

    // The entry Name, or nullptr with Error set.
    void* Entry(const char* Name);
};

// Loads FileName from the folder of the file that holds this code: neither the working folder
// nor the environment chooses the code loaded.
TModuleBeside LoadModuleBeside(const char* FileName);

// "...: nie można załadować części programu z pliku PATH:\nREASON\n..." after What (the
// action that failed, e.g. "Nie można utworzyć pliku PDF").
QString ModuleMissingMessage(const QString& What, const TModuleBeside& Module);
