#pragma once

#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/print/PagesSetup.h"
#include "layoutlib/print/PrintDocument.h"

#include <QString>

#include <array>
#include <vector>

// The run's temporary folder (also TMPDIR and HOME of the run).
QString PrintTestDir();
// A layout under tests/fixtures/layoutlib.
QString LayoutFixture(const QString& Name);
// Adds an empty document of the form to the component; gives its identifier.
QString AddDocument(formqel::TKVD2VCLFormuls& Formuls, const QString& ID, const QString& Symbol, const QString& Version);
// Pages of a PDF file as its page objects count them; -1 when it cannot be read.
int PdfPageCount(const QString& File);

// A print of every page of the documents (ID, form symbol, version) of a layout.
struct PrintOfDocuments {
    PrintOfDocuments(const QString& Layout, const std::vector<std::array<QString, 3>>& Documents)
    {
        formuls.LoadFromStrings(Layout);
        for (const auto& [id, symbol, version] : Documents)
            AddDocument(formuls, id, symbol, version);
        CreateOrgPagesSetup(&formuls, false, setup);
        doc.Formuls = &formuls;
        doc.SetPagesSetup(setup);
        doc.PagesToPrint = AllPagesToPrint(&formuls, false, setup);
        doc.Title = QStringLiteral("Załączniki");
    }
    formqel::TKVD2VCLFormuls formuls;
    formqel::TPagesSetup setup;
    formqel::TKVD2VCLPrintDocument doc;
};
