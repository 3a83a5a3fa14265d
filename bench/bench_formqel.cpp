// The layout library's printing: two documents (PIT/O and PIT/D, four sheets) with a text in
// every field through the print document into a PDF file, and a host filling a form of 300 field
// texts through libFormQelModule.so as the program's bridge does.

#include "layoutlib/include/FormQelModuleCOM.h"
#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/print/PagesSetup.h"
#include "layoutlib/print/PrintDocument.h"
#include "printing/PrintLayouts.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace formqel;

namespace {

// PIT/O must stay first: fillSet collects the symbols for First from index 0 only.
const QStringList forms{QStringLiteral("PITO_18A"), QStringLiteral("PITD_22A")};

// The layout layoutgen wrote into the tree's layouts folder.
QString layoutText(const QString& Symbol)
{
    QFile f(QStringLiteral(TAVO_LAYOUTS_DIR "/") + Symbol + QStringLiteral(".KVD2"));
    // A layout that can't be opened gives an empty string, not an error; the benchmarks notice it
    // later by a missing document or an empty symbol list.
    return f.open(QIODevice::ReadOnly) ? PrepareLayoutText(f.readAll()) : QString();
}

// The set's documents with a text in every field (up to 300 in all; the two forms hold 168
// value fields); gives the field symbols used, PIT/O's in First.
QStringList fillSet(TKVD2VCLFormuls& Formuls, QStringList* First = nullptr)
{
    QStringList symbols;
    int n = 0;
    // All definitions are loaded before any document, since each document is made from the symbol
    // and version of its definition.
    for (const QString& form : forms)
        Formuls.LoadFromStrings(layoutText(form));
    for (int d = 0; d < forms.size(); ++d) {
        TKVD2FormulDefinition* def = nullptr;
        for (int i = 0; i < Formuls.FormulDefCount(); ++i)
            if (Formuls.FormulDefinition(i)->Symbol.compare(forms[d], Qt::CaseInsensitive) == 0)
                def = Formuls.FormulDefinition(i);
        // A form without a definition is skipped, which leaves fewer than two documents for
        // BM_Pdf4Sheets to detect.
        if (!def)
            continue;
        const QString id = QStringLiteral("doc%1").arg(d);
        Formuls.LoadFromStrings(TKVD2FormulData::MakeDocDataXML(id, def->Symbol, def->Version, {}, {}, {}, {}));
        TKVD2FormulData* doc = Formuls.FormulDataByID(id);
        // The index i restarts with each document while n runs on, so the cap of 300 covers both
        // together. A null doc ends the loop at once.
        for (int i = 0; doc && i < doc->FieldDataList().Count() && n < 300; ++i, ++n) {
            TKVD2CustomFieldData* v = doc->FieldDataList().Items(i);
            v->SetValueVisible(0, QStringLiteral("KOWALSKI %1").arg(i));
            symbols << v->Symbol;
            if (First && d == 0)
                *First << v->Symbol;
        }
    }
    return symbols;
}

void BM_Pdf4Sheets(benchmark::State& state)
{
    TKVD2VCLFormuls formuls;
    const qsizetype filled = fillSet(formuls).size();
    if (formuls.FormulDataCount() < 2) {
        state.SkipWithError("the layouts of PIT/O and PIT/D are missing");
        return;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("set.pdf"));
    for (auto _ : state) {
        // The filled forms are shared by all rounds, while the print document, page setup and
        // printer are made anew, so their construction is part of the measured time.
        TKVD2VCLPrintDocument doc;
        doc.Formuls = &formuls;
        TPagesSetup setup;
        CreateOrgPagesSetup(&formuls, false, setup);
        doc.SetPagesSetup(setup);
        doc.PagesToPrint = AllPagesToPrint(&formuls, false, setup);
        auto* pdf = new TTARVIKLIBPDFPrinter();
        pdf->OpenFolderAfterSave = false;
        // Every round writes to the same path, so the KB counter below gives the size of the file
        // after the last round.
        pdf->SetPDFFileName(file);
        doc.SetPrinter(pdf);
        doc.PrintPagesToPrinter();
    }
    state.counters["sheets"] = double(AllPagesToPrint(&formuls, false, TPagesSetup()).size());
    state.counters["KB"] = double(QFileInfo(file).size()) / 1024;
    state.counters["texts"] = double(filled);
}
BENCHMARK(BM_Pdf4Sheets)->Unit(benchmark::kMillisecond);

using namespace FormQel;

// The length is counted in UTF-16 units. Callers pass each result to VariantClear when they are
// done with it.
OleVariant text(const QString& T)
{
    return OwnedTextVariant(OleVariant::VtWideText, reinterpret_cast<const char16_t*>(T.utf16()), size_t(T.size()));
}

// The host side of the library's interface. It lives on the caller's stack, so AddRef and Release
// return a constant and never delete it; the caller must keep it alive while the library may call
// back.
class Host : public IFeedBack {
public:
    // Filled by the library's entry function. RequestDefinition calls through it, so it must be
    // set before a form is requested.
    IMain_ver1_0* Main = nullptr;
    HResult QueryInterface(const Guid&, void** Object) override
    {
        *Object = nullptr;
        return E_NoInterface;
    }
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }
    // Reports success with an empty variant, as this host keeps no data; saving and deleting
    // likewise succeed without doing anything.
    HResult LoadData(const OleVariant&, std::uint8_t, OleVariant* Data) override
    {
        *Data = OleVariant();
        return S_Ok;
    }
    HResult SaveData(const OleVariant&, std::uint8_t, const OleVariant&) override { return S_Ok; }
    HResult DeleteData(const OleVariant&, std::uint8_t) override { return S_Ok; }
    HResult RequestDefinition(const OleVariant& Symbol) override
    {
        // The symbol is read by its explicit length. The layout is registered from within the
        // callback, so the library has been given it by the time this returns, and the variant is
        // cleared only afterwards.
        OleVariant layout = text(layoutText(QString(reinterpret_cast<const QChar*>(Symbol.Text), Symbol.Length)));
        Main->RegisterFormsDefinitionsFromData(layout);
        VariantClear(&layout);
        return S_Ok;
    }
};

void BM_SetForms300Fields(benchmark::State& state)
{
    TKVD2VCLFormuls formuls;
    QStringList first;
    fillSet(formuls, &first);
    QLibrary library(QStringLiteral(FORMQEL_LIBRARY));
    const auto entry = reinterpret_cast<FormQelMainInterfaceProc>(library.resolve(FormQelMainInterfaceName));
    Host host;
    // The order of the tests matters: entry is called only if it was resolved. The test for an
    // empty list also protects the remainder by first.size() below.
    if (!entry || entry(&host, &host.Main) != S_Ok || first.isEmpty()) {
        state.SkipWithError("libFormQelModule.so or the layouts are missing");
        return;
    }
    std::vector<OleVariant> fields, texts;
    for (int i = 0; i < 300; ++i) {
        // PIT/O has fewer than 300 fields, so the symbols repeat: with 100 of them, i = 100 would
        // take first[0] again. The count is therefore 300 writes, some to a field already written.
        fields.push_back(text(first[i % first.size()]));
        texts.push_back(text(QStringLiteral("KOWALSKI %1").arg(i)));
    }
    OleVariant form = text(QStringLiteral("PITO_18A"));
    for (auto _ : state) {
        // The argument variants are built beforehand, so a round measures the calls into the
        // library and not the making of strings.
        ISetForms_ver1_0* set = host.Main->NewSetForms();
        IForm_ver1_0* f = set->NewForm(form);
        // When NewForm gives null, the loop is skipped and only the set is released.
        for (size_t i = 0; f && i < 300; ++i) {
            IField_ver1_0* field = nullptr;
            if (f->Get_Field(fields[i], &field) == S_Ok && field) {
                field->Set_VisibleText(texts[i]);
                // Each interface obtained in a round is released in that round, field first, then
                // form, then set, so objects do not pile up over the iterations.
                field->Release();
            }
        }
        if (f)
            f->Release();
        set->Release();
    }
    for (OleVariant& v : fields)
        VariantClear(&v);
    for (OleVariant& v : texts)
        VariantClear(&v);
    VariantClear(&form);
    host.Main->Release();
    IMain_ver1_0* again = nullptr;
    // This call passes no host, and the object it yields is released at once, while the local host
    // still exists.
    if (entry(nullptr, &again) == S_Ok && again)
        again->Release();
}
BENCHMARK(BM_SetForms300Fields)->Unit(benchmark::kMillisecond);

}  // namespace
