// formqelhost [--lib SO] [--layouts DIR] [--values FILE] [--store FILE]
//             [--sheets LIST [--dual] [--separate] --pdf OUT]
//             [--show MODE [--action N] [--shot PNG] [--click NAME]... [--pdf-name FILE] [--wait]]
//             [--viewer COLUMNS [--shot PNG]]
// A host of the layout library as the program is one: loads libFormQelModule.so by path,
// binds it with a callback object that keeps print data in a file (--store) and answers
// layout requests with <DIR>/<SYMBOL>.KVD2 (--layouts) or the layouts the program carries.
// With --values (field texts as kvd2render reads them, written by layoutcompare) it hands
// each form over and, with --pdf, writes the sheets as PDF. Prints "registered <n>",
// "key <SYMBOL>=<VERSION>" for every registered layout and "error <code>" for the errors of
// the set. --show opens the library's print window on the set through NewPrintWindow (MODE 0
// modeless, 1 modal), writes a picture of it (--shot), clicks its controls by object name in
// order (--click) and answers the PDF save dialog with FILE (--pdf-name); a modal window
// closes once the clicks are done, unless --wait leaves it to the user. --viewer shows the set
// in the library's documents editor, the pages fitted to the width in COLUMNS columns, until the
// window is closed (on the offscreen platform only long enough for --shot). A window left to
// the user (--wait, or --viewer without --shot) opens on the display (DISPLAY or
// WAYLAND_DISPLAY); everything else draws offscreen, so that no display is needed.
#include "layoutlib/include/FormQelModuleCOM.h"
#include "printing/PrintLayouts.h"
#include "ValuesFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QSettings>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

using namespace FormQel;

namespace {

QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

int fail(const QString& Message)
{
    QTextStream(stderr) << "formqelhost: " << Message << Qt::endl;
    return 2;
}

OleVariant text(const QString& T)
{
    return OwnedTextVariant(OleVariant::VtWideText, reinterpret_cast<const char16_t*>(T.utf16()), size_t(T.size()));
}

QString read(const OleVariant& V)
{
    if (V.Vt == OleVariant::VtWideText && V.Text)
        return QString(reinterpret_cast<const QChar*>(V.Text), V.Length);
    if (V.Vt == OleVariant::VtText && V.Text)
        return QString::fromLatin1(static_cast<const char*>(V.Text), V.Length);
    return QString();
}

// A variant for the length of a call.
struct Arg {
    explicit Arg(const QString& T) : v(text(T)) {}
    ~Arg() { VariantClear(&v); }
    OleVariant v;
};

class Host : public IFeedBack {
public:
    Host(const QString& StoreFile, const QString& LayoutsDir) : m_layouts(LayoutsDir)
    {
        if (!StoreFile.isEmpty())
            m_store = std::make_unique<QSettings>(StoreFile, QSettings::IniFormat);
    }
    IMain_ver1_0* Main = nullptr;

    HResult QueryInterface(const Guid& Iid, void** Object) override
    {
        if (Iid == IID_IUnknown || Iid == IID_IFeedBack) {
            *Object = this;
            return S_Ok;
        }
        *Object = nullptr;
        return E_NoInterface;
    }
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }
    HResult LoadData(const OleVariant& DataID, std::uint8_t DataType, OleVariant* Data) override
    {
        *Data = OleVariant();
        if (m_store)
            *Data = text(m_store->value(key(DataID, DataType)).toString());
        return S_Ok;
    }
    HResult SaveData(const OleVariant& DataID, std::uint8_t DataType, const OleVariant& Data) override
    {
        if (m_store)
            m_store->setValue(key(DataID, DataType), read(Data));
        return S_Ok;
    }
    HResult DeleteData(const OleVariant& DataID, std::uint8_t DataType) override
    {
        if (m_store)
            m_store->remove(key(DataID, DataType));
        return S_Ok;
    }
    HResult RequestDefinition(const OleVariant& Symbol) override
    {
        const QString symbol = read(Symbol);
        QString layout;
        if (!m_layouts.isEmpty()) {
            // a form without a layout there stays unregistered, and the set says so
            QByteArray bytes;
            QString error;
            if (const int read = ReadToolInput(QDir(m_layouts).filePath(symbol + QStringLiteral(".KVD2")), bytes, error); read == 0)
                layout = PrepareLayoutText(bytes);
            else if (read != ENOENT)
                QTextStream(stderr) << "formqelhost: " << error << Qt::endl;
        } else {
            layout = PrintLayoutText(symbol, QString());
        }
        if (!layout.isEmpty() && Main)
            Registered += Main->RegisterFormsDefinitionsFromData(Arg(layout).v);
        return S_Ok;
    }
    int Registered = 0;

private:
    static QString key(const OleVariant& ID, std::uint8_t Type)
    {
        // the stored names are the print frame's own; a slash would start a settings group
        return QStringLiteral("PrinterParams_%1/").arg(Type) + read(ID).replace(QLatin1Char('/'), QLatin1Char('_'));
    }
    std::unique_ptr<QSettings> m_store;
    QString m_layouts;
};


template <class T>
T* queried(IUnknown* Object, const Guid& Iid)
{
    void* p = nullptr;
    return Object && Object->QueryInterface(Iid, &p) == S_Ok ? static_cast<T*>(p) : nullptr;
}

} // namespace

// Opens the print window on the set, pictures it and clicks its controls by object name.
bool ShowWindow(ISetForms_ver1_0* Set, int Mode, int Action, const QString& Shot, const QStringList& Clicks, bool Wait)
{
    IPrintWindow_ver1_0* window = Set->NewPrintWindow();
    if (!window)
        return false;
    window->Set_DefaultAction(Action);
    window->Set_PrintTitle(Arg(QStringLiteral("formqelhost")).v);
    const Cardinal handle = window->WindowHandle();
    bool ok = handle != 0;
    const auto work = [&] {
        QWidget* form = QWidget::find(WId(handle));
        if (!form) {
            ok = false;
            return;
        }
        QCoreApplication::processEvents();
        if (!Shot.isEmpty() && !form->grab().save(Shot)) {
            QTextStream(stderr) << "formqelhost: nie zapisano obrazu " << Shot << Qt::endl;
            ok = false;
        }
        for (const QString& name : Clicks) {
            auto* button = form->findChild<QAbstractButton*>(name);
            if (!button) {
                QTextStream(stderr) << "formqelhost: brak kontrolki " << name << Qt::endl;
                ok = false;
                break;
            }
            button->click();
            QCoreApplication::processEvents();
            if (!QWidget::find(WId(handle)))
                return;  // the window closed itself
        }
        if (QWidget* still = QWidget::find(WId(handle)); still && !Wait)
            still->close();
    };
    if (ok) {
        if (Mode == 1)
            QTimer::singleShot(0, work);  // the modal window runs its own loop
        window->Show(Mode == 1 ? WordTrue : WordFalse);
        if (Mode != 1)
            work();
        QCoreApplication::processEvents();
    }
    window->Release();
    return ok;
}

const char* const Usage =
    "użycie: formqelhost [--lib SO] [--layouts KATALOG] [--values PLIK] [--store PLIK]\n"
    "                    [--sheets LISTA [--dual] [--separate] --pdf PLIK]\n"
    "                    [--show TRYB [--action N] [--shot PNG] [--click NAZWA]... [--pdf-name PLIK] [--wait]]\n"
    "                    [--viewer KOLUMNY [--shot PNG]]\n"
    "Okno wydruku (--show z --wait) i okno dokumentów (--viewer bez --shot) otwiera na ekranie\n"
    "(zmienna DISPLAY albo WAYLAND_DISPLAY); pozostałe polecenia rysują bez ekranu.";

// Whether the arguments leave a window to the user: only then is a display wanted.
bool windowForTheUser(int argc, char** argv)
{
    bool wait = false, viewer = false, shot = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        wait = wait || a == "--wait";
        viewer = viewer || a == "--viewer";
        shot = shot || a == "--shot";
    }
    return wait || (viewer && !shot);
}

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--help") == 0 || qstrcmp(argv[i], "-h") == 0) {
            QTextStream(stdout) << QString::fromUtf8(Usage) << Qt::endl;
            return 0;
        }
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !(display && windowForTheUser(argc, argv)))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString lib = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/app/") + QLatin1String(LibraryFileName));
    QString layouts, values, store, sheets, pdf, shot, pdfName;
    QStringList clicks;
    int showMode = -1, action = 0, viewerColumns = 0;
    bool wait = false;
    bool dual = false, separate = false, sheetsGiven = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const auto next = [&](QString& To) {
            if (i + 1 >= args.size())
                return false;
            To = args[++i];
            return true;
        };
        bool ok = true;
        if (a == QLatin1String("--lib"))
            ok = next(lib);
        else if (a == QLatin1String("--layouts"))
            ok = next(layouts);
        else if (a == QLatin1String("--values"))
            ok = next(values);
        else if (a == QLatin1String("--store"))
            ok = next(store);
        else if (a == QLatin1String("--sheets"))
            ok = sheetsGiven = next(sheets);
        else if (a == QLatin1String("--pdf"))
            ok = next(pdf);
        else if (a == QLatin1String("--viewer")) {
            QString n;
            ok = next(n);
            viewerColumns = n.toInt(&ok);
            ok = ok && viewerColumns > 0;
        } else if (a == QLatin1String("--show") || a == QLatin1String("--action")) {
            QString n;
            ok = next(n);
            (a == QLatin1String("--show") ? showMode : action) = n.toInt(&ok);
        } else if (a == QLatin1String("--wait"))
            wait = true;
        else if (a == QLatin1String("--shot"))
            ok = next(shot);
        else if (a == QLatin1String("--pdf-name"))
            ok = next(pdfName);
        else if (a == QLatin1String("--click")) {
            QString n;
            ok = next(n);
            clicks << n;
        } else if (a == QLatin1String("--dual"))
            dual = true;
        else if (a == QLatin1String("--separate"))
            separate = true;
        else
            ok = false;
        if (!ok)
            return fail(QString::fromUtf8(Usage));
    }
    if ((sheetsGiven || dual || separate) && pdf.isEmpty())
        return fail(QStringLiteral("--sheets, --dual i --separate wymagają --pdf"));
    if (!pdf.isEmpty() && values.isEmpty())
        return fail(QStringLiteral("--pdf wymaga --values"));
    if ((showMode >= 0 || viewerColumns > 0) && values.isEmpty())
        return fail(QStringLiteral("--show i --viewer wymagają --values"));
    // the answer of the library's save dialog when nobody is there to answer it
    if (!pdfName.isEmpty())
        app.setProperty("formqelSaveAnswer", QFileInfo(pdfName).absoluteFilePath());
    // read before the library is bound: a refused file leaves nothing of it to let go of
    TValuesDocuments docs;
    if (QString error; !values.isEmpty() && !ReadValues(values, docs, error))
        return fail(error);
    // the settings class reads the store by itself, waiting on a pipe and taking a file of any
    // size: what is there is checked first, as every input is (a missing store is made)
    if (QByteArray bytes; !store.isEmpty())
        if (QString error; ReadToolInput(store, bytes, error) != ENOENT && !error.isEmpty())
            return fail(error);

    QLibrary library(QFileInfo(lib).absoluteFilePath());
    if (!library.load())
        return fail(QStringLiteral("nie można załadować biblioteki %1: %2").arg(lib, library.errorString()));
    const auto entry = reinterpret_cast<FormQelMainInterfaceProc>(library.resolve(FormQelMainInterfaceName));
    if (!entry)
        return fail(QStringLiteral("biblioteka %1 nie udostępnia %2").arg(lib, QLatin1String(FormQelMainInterfaceName)));
    Host host(store, layouts);
    IMain_ver1_0* main = nullptr;
    if (entry(&host, &main) != S_Ok || !main)
        return fail(QStringLiteral("biblioteka nie dała obiektu głównego"));
    host.Main = main;
    int rc = 0;

    ISetForms_ver1_0* set = nullptr;
    if (!values.isEmpty()) {
        set = main->NewSetForms();
        for (const auto& [symbol, fields] : docs) {
            IForm_ver1_0* form = set ? set->NewForm(Arg(symbol).v) : nullptr;
            if (!form) {
                QTextStream(stderr) << "formqelhost: brak układu wydruku formularza " << symbol << Qt::endl;
                rc = 1;
                continue;
            }
            for (const auto& [name, value] : fields) {
                IField_ver1_0* field = nullptr;
                if (form->Get_Field(Arg(name).v, &field) == S_Ok && field) {
                    field->Set_VisibleText(Arg(value).v);
                    field->Release();
                }
            }
            form->Release();
        }
    } else if (!layouts.isEmpty()) {
        // every layout of the folder
        for (const QFileInfo& f : QDir(layouts).entryInfoList({QStringLiteral("*.KVD2"), QStringLiteral("*.kvd2")}, QDir::Files, QDir::Name)) {
            Arg symbol(f.completeBaseName());
            host.RequestDefinition(symbol.v);
        }
    }

    out() << "registered " << main->FormDefinitionCount() << "\n";
    if (IFormQelBatchMain* batch = queried<IFormQelBatchMain>(main, IID_IFormQelBatchMain)) {
        for (int i = 0; i < main->FormDefinitionCount(); ++i) {
            QString key;
            batch->FormDefinitionKey(i, &key);
            out() << "key " << key << "\n";
        }
        batch->Release();
    }
    if (set) {
        if (ITarvikLibErrors* errors = queried<ITarvikLibErrors>(set, IID_ITarvikLibErrors)) {
            for (int i = 0; i < errors->ErrorCount(); ++i) {
                std::int32_t id = 0;
                errors->GetErrorID(i, &id);
                out() << "error " << id << "\n";
            }
            errors->Release();
        }
        if (!pdf.isEmpty()) {
            IFormQelBatchSet* batch = queried<IFormQelBatchSet>(set, IID_IFormQelBatchSet);
            QString error;
            if (!batch || batch->PrintSheetsToPdf(sheets, dual ? WordTrue : WordFalse, separate ? WordTrue : WordFalse,
                                                  QFileInfo(pdf).completeBaseName(), QFileInfo(pdf).absoluteFilePath(), &error) != S_Ok) {
                QTextStream(stderr) << "formqelhost: " << (error.isEmpty() ? QStringLiteral("nie zapisano pliku PDF") : error) << Qt::endl;
                rc = 2;
            }
            if (batch)
                batch->Release();
        }
        if (showMode >= 0 && !ShowWindow(set, showMode, action, shot, clicks, wait))
            rc = 3;
        if (viewerColumns > 0) {
            IFormQelBatchSet* batch = queried<IFormQelBatchSet>(set, IID_IFormQelBatchSet);
            const bool stay = QGuiApplication::platformName() != QLatin1String("offscreen");
            if (!batch || batch->ShowDocumentsEditor(viewerColumns, shot.isEmpty() ? QString() : QFileInfo(shot).absoluteFilePath(),
                                                     stay ? WordTrue : WordFalse) != S_Ok)
                rc = 3;
            if (batch)
                batch->Release();
        }
        set->Release();
    }
    out().flush();
    main->Release();
    // the library lets go of this host before it goes out of scope
    IMain_ver1_0* again = nullptr;
    if (entry(nullptr, &again) == S_Ok && again)
        again->Release();
    library.unload();
    return rc;
}
