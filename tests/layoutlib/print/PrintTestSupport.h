#pragma once

#include <QString>

namespace formqel {
class TKVD2VCLFormuls;
}

// The run's temporary folder (also TMPDIR and HOME of the run).
QString PrintTestDir();
// A layout under tests/fixtures/layoutlib.
QString LayoutFixture(const QString& Name);
// Adds an empty document of the form to the component; gives its identifier.
QString AddDocument(formqel::TKVD2VCLFormuls& Formuls, const QString& ID, const QString& Symbol, const QString& Version);
// Pages of a PDF file as its page objects count them; -1 when it cannot be read.
int PdfPageCount(const QString& File);
