/*
 * Sets up what the printing tests share: the program's units, started once per executable, and
 * helpers that open a fixture, build a document or run a PDF tool. The two fixture openers read
 * the text with ReadBatchText and hand its lines to OpenData, reporting failures to the running
 * test. SheetsDocument needs no fixture, as it writes its form definition in memory.
 */
#include "PrintingTestSupport.h"

#include "TestSupport.h"

#include "base/ApliParams.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "pages/view/PageView.h"
#include "printing/gui/printer/PlatformPrinter.h"
#include "shell/app/Startup.h"
#include "sets/BatchText.h"
#include "sets/DocumentSet.h"
#include "shell/frame/FormulWindowFrame.h"

#include <QProcess>
#include <QTabBar>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// The program's units, as the program starts them, for every test of this executable.
class ProgramUnits : public ::testing::Environment {
public:
    void SetUp() override
    {
        InitializeProgramUnits(false);
        RegisterPageViewDefaults();
    }
    void TearDown() override { FinalizeProgramUnits(); }
};

// Only the registration matters, so the pointer is never read. It happens during static
// initialisation, before the tests run, and GoogleTest then owns the object, so it must not be
// deleted here.
[[maybe_unused]] ::testing::Environment* const g_units = ::testing::AddGlobalTestEnvironment(new ProgramUnits);

} // namespace

TOpenedSet::TOpenedSet(const QString& Fixture) : Set(std::make_unique<TDocumentSet>())
{
    // A failure here is recorded but does not stop the test, and Documents is still filled from
    // whatever the set holds, so a test should check it before indexing.
    TBatchText text = ReadBatchText(FixturePath(Fixture));
    if (!text.Error.isEmpty())
        ADD_FAILURE() << text.Error.toStdString();
    else if (!Set->OpenData(QString(), &text.Lines, {.Calculate = true}))
        ADD_FAILURE() << "set not opened: " << Fixture.toStdString();
    Documents = Set->DocumentsInSaveOrder();
}

// Defined here because the header only forward-declares TDocumentSet, and unique_ptr needs the
// complete type to delete it.
TOpenedSet::~TOpenedSet() = default;

std::unique_ptr<TFrame_FormulWindow> OpenSetWindow(const QString& Fixture)
{
    TBatchText text = ReadBatchText(FixturePath(Fixture));
    if (!text.Error.isEmpty()) {
        ADD_FAILURE() << text.Error.toStdString();
        return nullptr;
    }
    auto frame = std::make_unique<TFrame_FormulWindow>();
    if (!frame->OpenData(QString(), &text.Lines, {.Show = true, .Calculate = true})) {
        ADD_FAILURE() << "set not opened in a window: " << Fixture.toStdString();
        return nullptr;
    }
    frame->UpdateMenus();
    frame->TabControl()->setCurrentIndex(0);
    return frame;
}

std::unique_ptr<TFormulData> SheetsDocument(const QStringList& Sheets, const QString& Value)
{
    QStringList lines{QStringLiteral("[OPIS]"), QStringLiteral("SYMBOL=ARKUSZE"), QStringLiteral("OPIS=Arkusze testowe"),
                      QStringLiteral("OPISK=Arkusze"), QString()};
    for (int i = 0; i < Sheets.size(); ++i) {
        // "500x700" gives SZER=500 and WYS=700, that is 50 x 70 mm. A missing part reads as empty
        // through value(), where an index would be out of range.
        const QStringList wh = Sheets[i].split(QLatin1Char('x'));
        const QString page = QString::number(i + 1);
        lines << QStringLiteral("[KARTKA]") << QStringLiteral("NRSTR=") + page << QStringLiteral("P1.X=0")
              << QStringLiteral("P1.Y=0") << QStringLiteral("SZER=") + wh.value(0).trimmed()
              << QStringLiteral("WYS=") + wh.value(1).trimmed() << QString();
        lines << QStringLiteral("[NAPIS]") << QStringLiteral("NRSTR=") + page << QStringLiteral("P1.X=100")
              << QStringLiteral("P1.Y=100") << QStringLiteral("SZER=600") << QStringLiteral("WYS=60")
              << QStringLiteral("NAPIS=Strona ") + page << QString();
    }
    // Added once, after the loop, so the field is on page 1 however many sheets there are.
    lines << QStringLiteral("[POLE]") << QStringLiteral("NRSTR=1") << QStringLiteral("P1.X=100")
          << QStringLiteral("P1.Y=300") << QStringLiteral("SZER=1200") << QStringLiteral("WYS=60")
          << QStringLiteral("NRP=1") << QStringLiteral("TYPPOLA=0") << QString();
    auto doc = std::make_unique<TFormulData>();
    doc->LoadDefinition(lines, 2, 1);
    doc->SetActive(true);
    if (!Value.isEmpty())
        if (TFormulField* f = doc->FindField(QStringLiteral("1"), QString()))
            f->SetValue(Value);
    return doc;
}

void StartWithoutPrintProfiles(const QString& JobFile)
{
    ApliParams()->SetSectionScope(QStringLiteral("PrintProfiles"), 1);
    ApliParams()->DeleteSection(QStringLiteral("PrintProfiles"));
    TFakePrinter printer;
    printer.Name = QStringLiteral("Biuro");
    printer.OutputFile = JobFile;
    PlatformPrinters::SetFakePrinters({printer});
}

QString PdfTool(const QString& Tool, const QStringList& Arguments)
{
    const QString program = QStandardPaths::findExecutable(Tool);
    if (program.isEmpty())
        return {};
    QProcess p;
    p.start(program, Arguments);
    // False when the tool does not start or runs past 60 seconds. The exit code is not looked at,
    // so a tool that fails returns whatever it wrote to standard output; pdfPages turns text
    // without a page count into -1.
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}
