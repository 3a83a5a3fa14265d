#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TDocumentSet;
class TFormulData;
class TFrame_FormulWindow;

// The set of a data text under tests/fixtures/, opened and calculated on the batch road.
struct TOpenedSet {
    std::unique_ptr<TDocumentSet> Set;
    std::vector<TFormulData*> Documents;  // in the order a save writes them
    explicit TOpenedSet(const QString& Fixture);
    ~TOpenedSet();
};

// A document window's frame holding the set of a data text under tests/fixtures/, its first
// tab shown (nullptr, the test failed, when it does not open).
std::unique_ptr<TFrame_FormulWindow> OpenSetWindow(const QString& Fixture);

// A document of a small form whose pages have the sheets given as "width x height" in
// tenths of a millimetre, each with the text "Strona n" and field 1 holding Value.
std::unique_ptr<TFormulData> SheetsDocument(const QStringList& Sheets, const QString& Value = QString());

// No print profiles stored, and one fake printer "Biuro" printing to JobFile.
void StartWithoutPrintProfiles(const QString& JobFile);

// What a tool of the system's PDF utilities prints for File; empty when it cannot run.
QString PdfTool(const QString& Tool, const QStringList& Arguments);
