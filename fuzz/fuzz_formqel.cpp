// The layout library's readers of what its host and its stored data hand it; the first byte
// chooses the reader: 0 the registration of layout texts (and loading each registered
// definition), 1 the PDF printer's settings text, 2 a system printer's settings text, 3 a
// sheet setup's stored text, 4 hexadecimal UTF-8 texts, 5 a list of sheets to print, 6 the print
// window's stored texts (profile list, profile data, a per-form setup, a typed pages text and
// the user's field corrections of a form, separated by line breaks) through a host into its
// frame (the pages the profile data keep for every document read into the list), the pages
// text read and put in order, 7 the printers of the system as the print system
// lists them (eleven capability bytes as PrinterBytes.h reads them, then the default printer's
// name and the names, one a line, up to a zero byte, then the stored profile list) through the
// frame's profile list, and their page layout's margins. Bad input must end in defaults, never
// in a crash.

#include "OffscreenApplication.h"
#include "PrinterBytes.h"

#include "layoutlib/model/Kvd2Base.h"
#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/print/LibObjects.h"
#include "layoutlib/print/PagesSetup.h"
#include "layoutlib/print/Printers.h"
#include "layoutlib/print/frame/PagesOrder.h"
#include "layoutlib/print/frame/PrinterFrame.h"

#include <cstdint>
#include <memory>

using namespace formqel;

namespace {

void registration(const QByteArray& Bytes)
{
    auto* main = new TMainObject(false);
    main->AddRef();
    const QString text = QString::fromUtf8(Bytes);
    main->RegisterData(text);
    main->RegisterData(text);  // the second time registers nothing
    for (int i = 0; i < main->FormDefinitionCount() && i < 4; ++i) {
        const QString symbol = main->FormDefinitionSymbolAt(i), version = main->FormDefinitionVersion(i);
        if (const TRFormsDefs* r = main->FindKey(symbol + QLatin1Char('=') + version))
            delete LoadRegisteredDefinition(r->Data, symbol, version);
    }
    main->Release();
}

void pdfData(const QByteArray& Bytes)
{
    TTARVIKLIBPDFPrinter p;
    p.SetPrinterData(Bytes);
    p.PrinterMargins();
    TTARVIKLIBPDFPrinter q;
    q.SetPrinterData(p.PrinterData());
}

void systemPrinterData(const QByteArray& Bytes)
{
    TTARVIKLIBPrinter p;
    p.SetPrinterData(Bytes);
    p.PrinterData();
}

void setupText(const QByteArray& Bytes)
{
    TRLargePages p;
    p.SetAsText(QString::fromUtf8(Bytes));
    TRLargePages q;
    q.SetAsText(p.AsText());
}

void printWindowTexts(const QByteArray& Bytes)
{
    const QList<QByteArray> parts = Bytes.split('\n');
    static TKVD2VCLFormuls formuls;
    static const bool loaded = [] {
        // one form with one field, so that its corrections have something to move
        formuls.LoadFromStrings(QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><FDEF SYMBOL=\"ZAL_A\" VERSION=\"2\"><C>A</C><GRAPH>"
            "<PD ID=\"11\"><R>0,0,21000,29700</R><LY ID=\"4\"><S>dt</S></LY>"
            "<LL ID=\"40\"><R>1500,4000,10000,4600</R><TX>x</TX></LL></PD>"
            "<FIELDSDEF><SF ID=\"41\" S=\"A1\"><GID>40</GID></SF></FIELDSDEF></GRAPH></FDEF></root>"));
        formuls.LoadFromStrings(TKVD2FormulData::MakeDocDataXML(QStringLiteral("A"), QStringLiteral("ZAL_A"),
                                                                QStringLiteral("2"), {}, {}, {}, {}));
        return true;
    }();
    Q_UNUSED(loaded);
    // a frame of its own: the user's profiles it read stay in it
    const auto frame = std::make_unique<TKVD2VCLCustomPrinterFrame>();
    frame->OnDataTransfer = [&parts](const QString& ID, QByteArray& Data, TDataTransferType Type, TDataTransferAction Action) {
        if (Action != dta_Load)
            return;
        const int at = ID == QLatin1String("ProfileList") ? 0
                       : Type == dtt_PrinterProfile      ? 1
                       : Type == dtt_FormulPrintSetup    ? 2
                                                         : 4;
        Data = parts.value(at);
    };
    frame->SetFormuls(&formuls);
    frame->SetProfileData(parts.value(1));
    frame->ProfileData();
    // the pages the profile data keep for every document shown, read into the list
    frame->SetFormulDataIndex(-1);
    frame->PagesToPrint();
    TPagesSetup setup;
    setup.New();
    frame->LoadFormulPrintSetups(setup);
    for (int item = 0; item < 3; ++item)
        frame->ChooseFieldsCorrect(item);
    frame->OnDataTransfer = nullptr;
    try {
        const TPagesToPrint list = ParsePagesToPrint(QString::fromUtf8(parts.value(3)), 3, true);
        for (int flags = 0; flags < 16; ++flags)
            PagesToPrintText(ArrangePages(list, {.Sorted = (flags & 1) != 0,
                                                 .OddFirst = (flags & 2) != 0,
                                                 .EvenReverse = (flags & 4) != 0,
                                                 .Stop = (flags & 8) != 0}));
    } catch (const EConvertError&) {
        // a text the page-list reader refuses is said to the user
    }
}

// Every printer of the system has its profile, whatever the stored list holds, and the list
// as the frame stores it is the list it reads back.
void systemPrinters(const QByteArray& Bytes)
{
    int resolution = 0;
    const TPrinterMargins m = PrinterMarginsOf(PrinterLayoutOf(Bytes.left(11), resolution), resolution);
    if (m.lpx < 1 || m.sheetAreaW < 0 || m.sheetAreaH < 0 || m.sheetAreaW > m.sheetWidth || m.sheetAreaH > m.sheetHeight)
        abort();
    const QByteArray rest = Bytes.mid(11);
    const qsizetype cut = rest.indexOf('\0');
    const QByteArray names = cut < 0 ? rest : rest.left(cut);
    const QString defaultPrinter = QString::fromUtf8(names.left(names.indexOf('\n')));
    const QStringList printers = PrinterNamesOf(names.mid(names.indexOf('\n') + 1));
    QByteArray stored = cut < 0 ? QByteArray() : rest.mid(cut + 1);
    // a frame of its own: the user's profiles it read stay in it
    const auto frame = std::make_unique<TKVD2VCLCustomPrinterFrame>();
    frame->OnDataTransfer = [&stored](const QString& ID, QByteArray& Data, TDataTransferType, TDataTransferAction Action) {
        if (Action == dta_Load && ID == QLatin1String("ProfileList"))
            Data = stored;
    };
    frame->UpdatePrinters(printers, [&] { return defaultPrinter; });
    for (const QString& name : printers)
        if (frame->ProfileIndexByID(name) < 0)
            abort();
    stored = frame->ProfileListData();
    frame->UpdatePrinters(printers, [&] { return defaultPrinter; });
    if (frame->ProfileListData() != stored)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OffscreenApplication();
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    switch (data[0] % 8) {
    case 0:
        registration(bytes);
        break;
    case 1:
        pdfData(bytes);
        break;
    case 2:
        systemPrinterData(bytes);
        break;
    case 3:
        setupText(bytes);
        break;
    case 4:
        HexUTF8ToStr(bytes);
        DataToSettings(bytes);
        break;
    case 6:
        printWindowTexts(bytes);
        break;
    case 7:
        systemPrinters(bytes);
        break;
    default: {
        TPagesToPrint all(5);
        QString error;
        SelectPagesToPrint(all, QString::fromUtf8(bytes), &error);
        break;
    }
    }
    return 0;
}
