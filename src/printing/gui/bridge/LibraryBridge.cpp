/*
 * Drives a print through the external layout library. A print command recalculates the document,
 * asks the frame for permission, binds the library, copies the form texts into the library's own
 * objects and then opens its window. In the other direction the library calls back into
 * TFormQelFeedBack to load, save and delete its data and to ask for form layouts. Both directions
 * share one TLibraryState, whose Main is set once binding succeeded and cleared before the library
 * is unloaded. Errors on the way out are thrown and shown to the user; errors in callbacks become
 * status codes.
 */
#include "printing/gui/bridge/LibraryBridge.h"

#include "base/ApliParams.h"
#include "base/Cp1250.h"
#include "base/Folders.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "layoutlib/include/FormQelModuleCOM.h"
#include "printing/PrintHandOver.h"
#include "printing/PrintLayouts.h"
#include "printing/PrintProfileStore.h"
#include "sets/DocumentSet.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace FormQel;

// Called by each binding attempt that finds the library's entry, so a replacement has to be
// installed before the first print command; once the library is bound, it has no effect until the
// library is unloaded and bound again. An empty function binds the library without callbacks.
std::function<IFeedBack*()> FormQelFeedBackClass = [] { return NewFormQelFeedBack(); };

namespace {

// Holds one reference to an interface and gives it back when it goes.
template <class T>
class TComPtr {
public:
    TComPtr() = default;
    // Takes over the reference the creator gave.
    explicit TComPtr(T* P) : m_p(P) {}
    // A copy would release the same reference twice, so ownership stays with one object.
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;
    ~TComPtr() { reset(); }
    void reset(T* P = nullptr)
    {
        if (m_p)
            m_p->Release();
        m_p = P;
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // For calls that write an interface pointer: the held reference is released first, since the
    // callee overwrites the pointer and the old reference would be lost.
    T** out()
    {
        reset();
        return &m_p;
    }

private:
    T* m_p = nullptr;
};

// A variant for the length of a call.
class TVariant {
public:
    explicit TVariant(const QString& Text) : m_v(MakeVariant(Text)) {}
    TVariant() = default;
    ~TVariant() { VariantClear(&m_v); }
    TVariant(const TVariant&) = delete;
    TVariant& operator=(const TVariant&) = delete;
    const OleVariant& get() const { return m_v; }
    // Clears the old content before handing out the address, because a callee that simply writes a
    // new value would leak the old text.
    OleVariant* out()
    {
        VariantClear(&m_v);
        return &m_v;
    }

private:
    OleVariant m_v;
};

// What names what the library did not take ("tytułu formularza").
void check(HResult R, const char* What)
{
    // Negative results are failures; zero and positive ones pass. The message is UTF-8 and reaches
    // the user through the catch in ShowLibraryPrintWindow, so check belongs inside that try
    // block.
    if (R < 0)
        throw std::runtime_error(std::string("Biblioteka wydruku nie przyjęła ") + What + ".");
}

// A failure of the print road is said, never only counted as "nothing done".
TLibraryPrintResult failed(const QString& Why)
{
    ShowMessageBox(QStringLiteral("Nie udało się przygotować wydruku.\n%1").arg(Why), QStringLiteral("Błąd"),
                   MB::OK | MB::ICONERROR);
    return TLibraryPrintResult::NothingDone;
}

// Main holds one reference and points into code of the loaded Library, so it must never outlive
// it. Library can be loaded while Main is null, when the entry is missing or failed.
struct TLibraryState {
    std::unique_ptr<QLibrary> Library;
    IMain_ver1_0* Main = nullptr;
    QString Folder;
};

TLibraryState& state()
{
    static TLibraryState s;
    return s;
}

QString libraryFolder()
{
    const QString& f = state().Folder;
    return f.isEmpty() ? GetProgramDir() : NormalizeDirName(f);
}

// A variant with its own zero-terminated copy of Size units of Data, freed with VariantClear.
template <class Unit>
OleVariant ownedText(std::uint16_t Vt, const Unit* Data, qsizetype Size)
{
    return OwnedTextVariant(Vt, Data, std::size_t(Size));
}

// Data type 3 gives "PrinterParams_3". The callbacks send kLibraryProfiles to PrintProfileStore
// before they get here, so that type has no section of this kind.
QString sectionOf(quint8 DataType)
{
    return QStringLiteral("PrinterParams_") + QString::number(DataType);
}

// The program's callbacks. Every one catches everything: an error is a failure status.
class TFormQelFeedBack : public IFeedBack {
public:
    HResult QueryInterface(const Guid& Iid, void** Object) override
    {
        if (!Object)
            return E_Pointer;
        if (Iid == IID_IUnknown || Iid == IID_IFeedBack) {
            *Object = static_cast<IFeedBack*>(this);
            // The caller receives its own reference and has to release it.
            AddRef();
            return S_Ok;
        }
        *Object = nullptr;
        return E_NoInterface;
    }
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override
    {
        // The count is kept in a local because m_refs no longer exists after the delete.
        const std::uint32_t n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }
    HResult LoadData(const OleVariant& DataID, std::uint8_t DataType, OleVariant* Data) override
    {
        return guarded([&] {
            if (!Data)
                throw std::invalid_argument("no out value");
            // Cleared before the lookups, so a missing settings store or an unknown key returns
            // S_Ok with an empty variant rather than an old value.
            VariantClear(Data);
            TApliParams* params = ApliParams();
            if (!params)
                return;
            QString text;
            if (DataType == PrintProfileStore::kLibraryProfiles) {
                const std::optional<QString> stored = PrintProfileStore::LoadLibraryValue(*params, VariantText(DataID));
                if (!stored)
                    return;
                text = *stored;
            } else {
                const QVariant stored =
                    params->GetSectionValue(sectionOf(DataType), EncodeStoredText(VariantText(DataID), true));
                if (!stored.isValid())
                    return;
                text = DecodeStoredText(stored.toString());
            }
            // the library's data are 8-bit texts: they go back as such when they fit
            bool fits = false;
            // A text with Polish letters fits and goes back as VtText; one with a Cyrillic letter
            // does not fit and goes back as VtWideText, so nothing is lost.
            const QByteArray bytes = WideToCp1250(text, &fits);
            *Data = fits ? MakeVariant8(bytes) : MakeVariant(text);
        });
    }
    HResult SaveData(const OleVariant& DataID, std::uint8_t DataType, const OleVariant& Data) override
    {
        return guarded([&] {
            TApliParams* params = ApliParams();
            if (!params)
                return;
            // the printer profiles are the program's one store of print profiles
            if (DataType == PrintProfileStore::kLibraryProfiles)
                PrintProfileStore::SaveLibraryValue(*params, VariantText(DataID), VariantText(Data));
            else
                params->SetSectionValue(sectionOf(DataType), EncodeStoredText(VariantText(DataID), true),
                                        EncodeStoredText(VariantText(Data), false));
        });
    }
    HResult DeleteData(const OleVariant& DataID, std::uint8_t DataType) override
    {
        return guarded([&] {
            TApliParams* params = ApliParams();
            if (!params)
                return;
            if (DataType == PrintProfileStore::kLibraryProfiles)
                PrintProfileStore::DeleteLibraryValue(*params, VariantText(DataID));
            else
                params->DeleteSectionKey(sectionOf(DataType), EncodeStoredText(VariantText(DataID), true));
        });
    }
    // The layout of a form as data: the file <SYMBOL>.KVD2 beside the program, else the one
    // the program carries.
    HResult RequestDefinition(const OleVariant& Symbol) override
    {
        return guarded([&] {
            const QString symbol = VariantText(Symbol);
            // Stays 0 when the library is not bound yet, when there is no layout for the symbol or
            // when the library registers nothing from it. The user is warned in each of these
            // cases, but the library still gets S_Ok. Main is assigned after the library's entry
            // returns, so a request made during the entry also ends in the warning.
            int registered = 0;
            if (IMain_ver1_0* main = state().Main) {
                const QString text = PrintLayoutText(symbol, libraryFolder());
                if (!text.isEmpty()) {
                    const TVariant data(text);
                    registered = main->RegisterFormsDefinitionsFromData(data.get());
                }
            }
            if (registered <= 0)
                ShowMessageBox(QStringLiteral("Definicja wydruku formularza o symbolu %1 w tej wersji programu jest "
                                              "niedostępna! Proszę o sprawdzenie czy jest nowsza wersja programu.")
                                   .arg(symbol),
                               QString(), MB::OK | MB::ICONWARNING);
        });
    }

protected:
    // Protected, so that outside code cannot delete the object directly and has to end its life
    // through Release.
    virtual ~TFormQelFeedBack() = default;

private:
    template <class F>
    static HResult guarded(F&& Run)
    {
        // An early return inside Run still counts as S_Ok, so a missing settings store looks like
        // success with nothing done; a thrown exception gives E_Unexpected.
        try {
            Run();
            return S_Ok;
        } catch (...) {
            // no exception crosses the library's interface: the result tells the library the call failed
            return E_Unexpected;
        }
    }
    // Starts at 1 for the creator; in bind that reference is taken over by the TComPtr.
    std::atomic<std::uint32_t> m_refs{1};
};

// Binds the library; -1 when it cannot be loaded, 0 when it cannot be bound, 1 bound.
int bind()
{
    TLibraryState& s = state();
    if (s.Main)
        return 1;
    // A library that loaded but did not bind is kept, so the next attempt goes straight to its
    // entry. When loading fails, the state is left untouched and the next command tries the load
    // again.
    if (!s.Library || !s.Library->isLoaded()) {
        // by the absolute path only, never through the loader's search path
        auto library = std::make_unique<QLibrary>(QDir(libraryFolder()).absoluteFilePath(QLatin1String(LibraryFileName)));
        if (!library->load())
            return -1;
        s.Library = std::move(library);
        // the main interface goes before the library, at the latest when the program ends
        static const bool unloadAtEnd = [] {
            // The static initializer runs once, so loading again after UnloadLayoutLibrary does
            // not register the routine twice. Qt runs it when the application object is destroyed.
            qAddPostRoutine(UnloadLayoutLibrary);
            return true;
        }();
        Q_UNUSED(unloadAtEnd);
    }
    const auto entry = reinterpret_cast<FormQelMainInterfaceProc>(s.Library->resolve(FormQelMainInterfaceName));
    if (!entry)
        return 0;
    // Gives up the program's reference when bind returns; the callback object lives on only
    // through references the library took for itself.
    TComPtr<IFeedBack> host(FormQelFeedBackClass ? FormQelFeedBackClass() : nullptr);
    IMain_ver1_0* main = nullptr;
    try {
        // An interface delivered along with a failure status is given back, so Main never holds a
        // half-started library.
        if (entry(host.get(), &main) < 0 && main) {
            main->Release();
            main = nullptr;
        }
    } catch (...) {
        // a library whose entry fails is no library: the caller is told by the 0
        main = nullptr;
    }
    s.Main = main;
    return main ? 1 : 0;
}

void passForm(ISetForms_ver1_0* Set, const TPrintFormTexts& Form)
{
    const TVariant symbol(Form.FormSymbol);
    TComPtr<IForm_ver1_0> form(Set->NewForm(symbol.get()));
    if (!form)
        throw std::runtime_error("Brak nowej definicji formularza o symbolu: " + Form.FormSymbol.toStdString() + ".");
    // The temporary variant lives until the end of the full statement, which covers the library's
    // call, and is then freed.
    check(form->Set_TitleShort(TVariant(Form.TitleShort).get()), "skróconego tytułu formularza");
    check(form->Set_Title(TVariant(Form.Title).get()), "tytułu formularza");
    for (const TPrintFieldText& f : Form.Fields) {
        TComPtr<IField_ver1_0> field;
        // A field the library does not return is skipped, so one symbol it does not know does not
        // stop the whole print.
        if (form->Get_Field(TVariant(f.Symbol).get(), field.out()) < 0 || !field)
            continue;
        check(field->Set_VisibleText(TVariant(f.Text).get()), "tekstu pola");
        check(field->Set_Color(Cardinal(f.Font.Color)), "koloru pola");
        // With an empty name no font is set and the field keeps the one it has in the library.
        if (!f.Font.Name.isEmpty())
            check(field->Set_FontName(TVariant(f.Font.Name).get()), "czcionki pola");
        check(field->Set_FontBold(f.Font.Bold ? WordTrue : WordFalse), "pogrubienia pola");
        check(field->Set_FontItalic(f.Font.Italic ? WordTrue : WordFalse), "pochylenia pola");
    }
}

// "Tak" goes back to the errors, and so does the question closed unanswered: only "Nie" prints.
bool goBackToErrors(const TLibraryPrintFrame& Frame, const QStringList& Errors)
{
    const QString message = QStringLiteral("UWAGA!\n\n%1\n\nAby powrócić i naprawić błędy, naciśnij \"Tak\".")
                                .arg(JoinErrorMessages(Errors));
    if (ShowMessageBox(message, QStringLiteral("UWAGA!"), MB::YESNO | MB::ICONWARNING) == ID::NO)
        return false;
    if (Frame.BackToErrors)
        Frame.BackToErrors();
    return true;
}

void prepare(const TLibraryPrintFrame& Frame)
{
    if (!Frame.Set)
        return;
    TFormulDataList& docs = Frame.Set->Documents();
    // The calculation may mark documents as modified although the user changed nothing. The flags
    // of all documents in the set are noted here and put back afterwards, so preparing a print
    // does not leave them looking edited.
    std::vector<std::pair<TFormulData*, bool>> modified;
    for (int i = 0; i < docs.Count(); ++i)
        modified.emplace_back(docs.GetData(i), docs.GetData(i)->Modified());
    TFormulCalcManager& calc = Frame.Set->CalcManager();
    {
        // The round ends with this block, before the flags are restored, so changes made to them
        // while it closes are undone too.
        const TCalcRound round(calc);
        if (TCustomFormulCalc* c = calc.CalcOfData(Frame.CurrentData))
            c->Recalc(nullptr, {.ReportChecks = true, .Full = true});
    }
    for (const auto& [doc, was] : modified)
        doc->SetModified(was);
    if (Frame.RefreshErrors)
        Frame.RefreshErrors();
}

} // namespace

void PrepareForPrint(const TLibraryPrintFrame& Frame)
{
    prepare(Frame);
}

bool GoBackToDocumentErrors(const TLibraryPrintFrame& Frame, const QStringList& Errors)
{
    return goBackToErrors(Frame, Errors);
}

TLibraryPrintResult ShowLibraryPrintWindow(const TLibraryPrintFrame& Frame, TLibraryPrintAction DefaultAction,
                                           TPrintWindowOpening Opening)
{
    if (!Frame.CurrentData)
        return TLibraryPrintResult::NothingDone;
    // Done before OnPrint, so the frame decides on freshly calculated values and a rebuilt error
    // panel.
    if (Opening.Recalc)
        prepare(Frame);
    if (Frame.OnPrint && !Frame.OnPrint())
        return TLibraryPrintResult::NothingDone;
    const int bound = bind();
    // No message here: the caller learns from Unavailable that there is no library and can react
    // itself. A library that loads but does not bind is reported to the user below.
    if (bound < 0)
        return TLibraryPrintResult::Unavailable;
    if (bound == 0)
        return failed(QStringLiteral("Biblioteki wydruku %1 nie można uruchomić.")
                          .arg(QDir(libraryFolder()).absoluteFilePath(QLatin1String(LibraryFileName))));
    // An opening without recalculation ends here with the library bound but no window made.
    if (!Opening.Recalc)
        return TLibraryPrintResult::NothingDone;
    try {
        TComPtr<ISetForms_ver1_0> set(state().Main->NewSetForms());
        if (!set)
            return failed(QStringLiteral("Biblioteka wydruku nie utworzyła zestawu formularzy."));
        QStringList errors;
        // Every form is handed over even after one has errors, so the question below can list them
        // all at once; equal messages are listed once. With DontShow the list stays empty and the
        // question is not asked.
        for (const TPrintFormTexts& form : PrintHandOver(Frame.CurrentData)) {
            if (!Opening.DontShow && Frame.CheckDocumentErrors) {
                const QString error = Frame.CheckDocumentErrors(form.Document);
                if (!error.isEmpty() && !errors.contains(error))
                    errors << error;
            }
            passForm(set.get(), form);
        }
        // Going back leaves the filled set to its TComPtr, which releases it.
        if (!errors.isEmpty() && goBackToErrors(Frame, errors))
            return TLibraryPrintResult::NothingDone;
        // Declared after the set, so the window is released before the set it came from.
        TComPtr<IPrintWindow_ver1_0> window(set->NewPrintWindow());
        if (!window)
            return failed(QStringLiteral("Biblioteka wydruku nie utworzyła okna wydruku."));
        check(window->Set_PrintTitle(TVariant(Frame.CurrentData->UserCaption).get()), "tytułu wydruku");
        check(window->Set_DefaultAction(static_cast<int>(DefaultAction)), "domyślnego polecenia okna wydruku");
        if (!Opening.DontShow) {
            // F1 in the library's window opens its page of the program help
            if (QWidget* shown = QWidget::find(WId(window->WindowHandle())))
                shown->setProperty("helpContext", 1049);
            check(window->Show(WordTrue), "pokazania okna wydruku");
        }
        return TLibraryPrintResult::Shown;
    } catch (const std::exception& e) {
        return failed(QString::fromUtf8(e.what()));
    } catch (...) {
        return failed(QStringLiteral("Błąd wewnątrz biblioteki wydruku."));
    }
}

void UnloadLayoutLibrary()
{
    TLibraryState& s = state();
    if (s.Main) {
        // Main is cleared before Release, so code running during the release already finds the
        // library unbound. Release itself runs library code and therefore has to come before
        // unload.
        IMain_ver1_0* main = std::exchange(s.Main, nullptr);
        main->Release();
    }
    if (s.Library) {
        s.Library->unload();
        s.Library.reset();
    }
}

void SetLayoutLibraryFolder(const QString& Folder)
{
    // A library already loaded stays in use until it is unloaded, but RequestDefinition looks for
    // layouts in the new folder at once.
    state().Folder = Folder;
}

const char* FormQelLibraryFileName()
{
    return LibraryFileName;
}

IMain_ver1_0* LibraryMain()
{
    // A borrowed pointer without a reference of its own: callers must not release it or keep it
    // beyond UnloadLayoutLibrary.
    return state().Main;
}

IFeedBack* NewFormQelFeedBack()
{
    return new TFormQelFeedBack;
}

// ---- texts ---------------------------------------------------------------------------------

QString VariantText(const OleVariant& Value)
{
    // Numbers and texts meet here: the number 5 and the text "5" both give "5" and so name the
    // same stored entry. Length counts UTF-16 units for wide text and bytes for 8-bit text; a null
    // or empty text and an unlisted type give an empty string.
    switch (Value.Vt) {
    case OleVariant::VtWideText:
        return Value.Text && Value.Length > 0
                   ? QString(reinterpret_cast<const QChar*>(Value.Text), Value.Length)  // a leading BOM stays
                   : QString();
    case OleVariant::VtText:
        return Value.Text && Value.Length > 0
                   ? Cp1250ToWide(QByteArray(static_cast<const char*>(Value.Text), Value.Length))
                   : QString();
    case OleVariant::VtI4:
        return QString::number(Value.Int);
    case OleVariant::VtBool:
        return Value.Int ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return QString();
    }
}

OleVariant MakeVariant(const QString& Text)
{
    return ownedText(OleVariant::VtWideText, reinterpret_cast<const char16_t*>(Text.utf16()), Text.size());
}

OleVariant MakeVariant8(const QByteArray& Bytes)
{
    return ownedText(OleVariant::VtText, Bytes.constData(), Bytes.size());
}
