/*
 * Turns a filled-in return into the XML to be sent, using a schema-driven generator that calls
 * back for schemas, conditions and values. GenerateReturn prepares generator and interpreter, then
 * loads the definition; the handlers answer from form fields, literals or short scripts, and the
 * scripts call the Get and Set functions below. These share the main return, the form the scripts
 * currently read, the item index, exported variables and the error list. Form access during a run
 * goes through onDocumentThread, while Stop may come from another thread and is guarded by
 * m_runMutex. Unknown office names and codes become questions to the user.
 */
#include "efiling/sending/DeclarationSending.h"

#include "base/ApliParams.h"
#include "base/Cp1250.h"
#include "base/Folders.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/Resources.h"
#include "base/ScopeExit.h"
#include "base/Seams.h"
#include "tables/UrzedySkarbowe.h"
#include "efiling/core/DigxDefinition.h"
#include "efiling/core/FormDataFunctions.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/definitions/SourceElement.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace {

// Empty and Null both become an invalid QVariant. Currency travels as its own type rather than as
// a double, so an amount keeps its exact units.
QVariant ToQVariant(const TScriptVariant& V)
{
    switch (V.Type()) {
    case vt::Empty:
    case vt::Null: return QVariant();
    case vt::Boolean: return QVariant(V.BoolValue());
    case vt::Single:
    case vt::Double: return QVariant(V.FloatValue());
    case vt::Currency: return QVariant::fromValue(V.CurrencyValue());
    case vt::Date: {
        const QDateTime moment = NumberToDateTime(V.FloatValue());
        // A number that gives no valid moment becomes an empty text, not an invalid value.
        return moment.isValid() ? QVariant(moment) : QVariant(QString());
    }
    case vt::String:
    case vt::OleStr: return QVariant(V.TextValue());
    case vt::Integer: return QVariant(int(V.IntValue()));
    default:
        // The integer widths without a case of their own go out as 64-bit numbers; whatever is
        // left is given as text.
        if (V.IsInteger())
            return QVariant(qlonglong(V.IntValue()));
        return QVariant(ScriptValueToText(V));
    }
}

// The way back from ToQVariant, used for the starting result of a script and for field values that
// are added as texts.
TScriptVariant FromQVariant(const QVariant& V)
{
    if (!V.isValid())
        return TScriptVariant();
    // Currency is a registered custom type whose id is not a compile-time constant, so it cannot
    // be a case label and is tested before the switch.
    if (V.metaType() == QMetaType::fromType<Currency>())
        return TScriptVariant(V.value<Currency>());
    switch (V.metaType().id()) {
    case QMetaType::Bool: return TScriptVariant(V.toBool());
    case QMetaType::Double:
    case QMetaType::Float: return TScriptVariant(V.toDouble());
    case QMetaType::Int: return TScriptVariant(V.toInt());
    case QMetaType::LongLong:
    // The value is tagged as Int64 explicitly, so the script sees a 64-bit integer whatever its
    // size.
    case QMetaType::Long: return TScriptVariant::OfInteger(vt::Int64, V.toLongLong());
    case QMetaType::QDateTime:
        return TScriptVariant::OfDate(DateTimeToNumber(V.toDateTime()));
    default: return TScriptVariant(V.toString());
    }
}

// The script type of a value type the generator asks for (the script knows no unsigned
// 64-bit type).
quint16 ScriptType(quint16 ATypeVar)
{
    return ATypeVar == XSDVarType::UInt64 ? quint16(vt::Int64) : ATypeVar;
}

// HandleGetValue uses this to leave out zeros and ReadFieldValue to choose between a whole number
// and a text. A numeric code that is missing here would be read from the field as text.
bool IsIntegerType(quint16 T)
{
    return T == 2 || T == 3 || (T >= 16 && T <= 21);
}

// A field's text as the return shows it: one line for a single-line field, the lines joined
// by blanks otherwise, in upper case when the document shows its texts so.
QString FieldText(TFormulData* Doc, TFormulField* Field, bool JoinLines)
{
    QString text = Field->GetVisibleText();
    // A field without an element counts as single-line.
    const int lines = Field->Element() ? Field->Element()->MaxLines : 0;
    if (lines <= 1) {
        // A single-line field is cut at its first line break, so "ab\r\ncd" gives "ab". Without a
        // break the search ends at cend and the text keeps its full length.
        const auto cut = std::find_if(text.cbegin(), text.cend(),
                                      [](QChar C) { return C == QLatin1Char('\r') || C == QLatin1Char('\n'); });
        text.truncate(cut - text.cbegin());
    } else if (JoinLines) {
        // The pair goes first so that it becomes one blank: "ab\r\ncd" gives "ab cd". Replacing
        // the single characters first would leave two.
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    if (Doc->UpperCase)
        text = UpperCasePL(text);
    return text;
}

// Lets a script name a field or alias by a number as well as by a quoted text.
QString ArgText(const TScriptVariant& V)
{
    return V.IsText() ? V.TextValue() : ScriptValueToText(V);
}

const QString kCreating = QStringLiteral("Tworzenie danych do wysłania...");

// The bytes of the program's resource Name, none where it has no such resource. The
// resources do not change while the program runs, so each is read once for every later
// generation (the definitions and schemas of a run's declarations are the same).
std::optional<QByteArray> ResourceBytes(const QString& Name)
{
    static std::mutex guard;
    static std::map<QString, std::optional<QByteArray>> kept;
    // The lock is held through the load, so two threads that ask for the same name do not both
    // read it.
    const std::lock_guard lock(guard);
    const auto it = kept.find(Name);
    if (it != kept.end())
        return it->second;
    // A name without a resource is kept too, as an entry with no value, so the next request for it
    // ends at the map. A resource that exists but is empty stays distinct from that.
    std::optional<QByteArray> bytes;
    if (RCDataExists(Name)) {
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        LoadRCDataStream(Name, buffer);
        bytes = buffer.data();
    }
    kept.emplace(Name, bytes);
    return bytes;
}

// Makes Text the function Main of the given result type. A text that declares its own
// variables is the whole body; any other is wrapped in begin/end, and an expression becomes
// the result. Upper is the text trimmed and upper-cased, on which the decisions are taken.
// Gives the text as it became the script's line.
QString SetMainScript(TQelPasInterpreter& I, const QString& Type, const QString& Upper, QString Text)
{
    // With the type integer, the text 1+2 becomes the lines "function Main:integer;", "begin",
    // "Result:=1+2" and "end;". A text that assigns Result somewhere is taken as statements and
    // gets no prefix. One that starts with VAR must bring its own begin and end.
    const bool wrapped = !(Upper.startsWith(QLatin1String("VAR ")) || Upper.startsWith(QLatin1String("VAR\n"))
                           || Upper.startsWith(QLatin1String("VAR\r")));
    if (wrapped && !Upper.contains(QLatin1String("RESULT:=")) && !Upper.contains(QLatin1String("RESULT :=")))
        Text = QStringLiteral("Result:=") + Text;
    QStringList pas{QStringLiteral("function Main:%1;").arg(Type)};
    if (wrapped)
        pas << QStringLiteral("begin");
    pas << Text;
    if (wrapped)
        pas << QStringLiteral("end;");
    // (the handlers clear the script before, so SetPas always finds it changed and marks it)
    I.SetPas(pas);
    return Text;
}

} // namespace

// ---- questions

int TCancelledQuestions::MessageBox(const QString& Text, const QString&, int Flags)
{
    // The text is kept so that the caller can tell afterwards what would have been asked. A plain
    // message is acknowledged, while a real choice gets the declining answer: OK with Cancel gives
    // CANCEL, so a missing office or list code stays empty and no list is opened.
    Lines << Text;
    const int type = Flags & MB::TypeMask;
    if (type == MB::OK)
        return ID::OK;
    if (type == MB::YESNO)
        return ID::NO;
    return ID::CANCEL;
}

// The typed text is left untouched, and GetTaxOfficeCode then stores no code.
bool TCancelledQuestions::InputBox(const QString&, const QString&, QString&)
{
    return false;
}

// A negative index is how this interface says that nothing was picked; both users of the list test
// for it.
int TCancelledQuestions::SelectFromList(const QString&, const QStringList&, QString& Text)
{
    Text.clear();
    return -1;
}

// On false GetEdytujMemo gives the script the text it came with.
bool TCancelledQuestions::EditMemo(const QString&, QString&)
{
    return false;
}

void TCancelledQuestions::Report(const QString& Line)
{
    Lines << Line;
}

// ---- TKodyUS, TListaList

namespace {
// Makes spellings that differ in letter case or blanks equal: "Urząd  Abc" and "URZĄD ABC" both
// give "URZĄDABC".
QString OfficeKey(const QString& Name)
{
    QString key = UpperCasePL(Name);
    key.remove(QLatin1Char(' '));
    return key;
}
} // namespace

QString TKodyUS::FindCode(const QString& Name) const
{
    // An empty result means that the name is not known, which is why AddCode refuses to store an
    // empty code.
    const QString key = OfficeKey(Name);
    for (const auto& [k, code] : m_codes)
        if (k == key)
            return code;
    return QString();
}

void TKodyUS::AddCode(const QString& Name, const QString& Code)
{
    // The first code stored for a name stays: a later one for the same key is ignored. Empty names
    // are refused as well, so callers must supply some name to have a code remembered.
    if (Name.isEmpty() || Code.isEmpty() || !FindCode(Name).isEmpty())
        return;
    m_codes.emplace_back(OfficeKey(Name), Code);
}

QStringList& TListaList::GetList(const QString& Name)
{
    // An unknown name gets a new empty list. The caller receives a reference, so LookUpCode fills
    // and extends the stored list in place.
    return m_lists[Name];
}

// ---- module folders

QString FindModuleFile(const QString& Name)
{
    // A name is a file name only: a folder part or "..", coming from a schema's import,
    // must not reach outside the module folders.
    if (Name.isEmpty() || Name.contains(QLatin1Char('/')) || Name.contains(QLatin1Char('\\')) || Name == QLatin1String(".")
        || Name == QLatin1String(".."))
        return QString();
    // The folders are searched in the order they are added and the first match wins, so a file
    // beside the program takes precedence over the configured path and the common folders.
    QStringList folders{GetProgramDir(), GetProgramDir() + QStringLiteral("eDeklaracje/")};
    if (TApliParams* params = ApliParams()) {
        if (auto store = params->OpenMachineStore(false, true)) {
            const QString path = store->ReadString(QStringLiteral("eDeklaracje"), QStringLiteral("path"), QString());
            if (!path.trimmed().isEmpty())
                folders << NormalizeDirName(path.trimmed());
        }
    }
    for (const QString& base : {GetProgramFilesFolder(), GetCommonProgramFilesFolder()})
        if (!base.isEmpty())
            folders << base + QStringLiteral("QELTV/eDeklaracje/");
    for (const QString& folder : std::as_const(folders)) {
        // An empty folder would turn the path into a bare file name, looked up in the current
        // directory.
        if (folder.isEmpty())
            continue;
        const QString path = folder + Name;
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

// ---- TSelectFormulToSendCore

TSelectFormulToSendCore::TSelectFormulToSendCore(TSendingQuestions* Questions, QObject* Parent)
    : QObject(Parent), m_questions(Questions ? Questions : &m_cancelled)
{
}

TSelectFormulToSendCore::~TSelectFormulToSendCore() = default;

void TSelectFormulToSendCore::LogReport(const QString& Line)
{
    m_questions->Report(Line);
}

void TSelectFormulToSendCore::onDocumentThread(const std::function<void()>& Access)
{
    // an exception must not unwind through the other thread's event loop
    std::exception_ptr failure;
    // The questions object must have finished the call when it returns: the lambda refers to this
    // frame's variables, and callers use the values it fills right afterwards.
    m_questions->OnDocumentThread([&] {
        try {
            Access();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure)
        std::rethrow_exception(failure);
}

TReturnXml TSelectFormulToSendCore::GenerateReturn(TFormulData* Return)
{
    TReturnXml out;
    // Both start at the main return. GetUstawFormularz may later move ScriptDocument to another
    // form, while CurrentReturn stays for the whole run.
    CurrentReturn = Return;
    ScriptDocument = Return;
    // Errors and exported variables belong to one return and start afresh. The tax office codes
    // and chosen list codes are not cleared here, so answers the user gave for one return serve
    // the next.
    XMLErrors.clear();
    ScriptVariables.clear();
    QString alias, symbol;
    onDocumentThread([&] {
        alias = UpperCasePL(Return->GetAlias());
        symbol = Return->FormSymbol;
    });
    // An alias with "_M" anywhere in it counts as the spouse's. The flag selects the spouse's set
    // of office codes and the wording of the questions.
    SpouseReturn = alias.contains(QLatin1String("_MAL")) || alias.contains(QLatin1String("_M"));

    TQelXSDXML generator;
    TQelPasInterpreter interpreter;
    generator.UnboundedValue = 50;
    generator.OnErrors = [this](TXSDClass* S, const QString& N, TXSDClass* E, int I, const QStringList& L) {
        HandleXMLErrors(S, N, E, I, L);
    };
    generator.OnGetValue = [this](TXSDClass* S, const QString& D, quint16 T, int I, bool& U, QVariant& V) {
        HandleGetValue(S, D, T, I, U, V);
    };
    generator.OnGetCondition = [this](TXSDClass* S, const QString& C, int I, bool& U) {
        HandleGetCondition(S, C, I, U);
    };
    generator.OnGetXSDStream = [this](TQelXSDXML* S, const QString& U, std::optional<QByteArray>& St) {
        HandleGetXSDStream(S, U, St);
    };
    interpreter.SetMainObject(this);
    // The interpreter runs on the calling thread, but its calls into this object read and write
    // the form, so they are passed to the document's thread.
    interpreter.MainObjectCall = [this](const std::function<void()>& Call) { onDocumentThread(Call); };
    RegisterFormDataFunctions(interpreter);
    {
        const std::lock_guard lock(m_runMutex);
        Generator = &generator;
        Interpreter = &interpreter;
        // Stop sets its flag before it takes the lock. A stop that came before this block is
        // therefore seen here, and one that comes later finds the generator pointer set; neither
        // is lost.
        if (m_stopRequested.load())
            generator.StopRequested.store(true);
    }
    // The pointers refer to locals of this call. This object is declared after them and so is
    // destroyed first, clearing the pointers under the lock before the generator and interpreter
    // go, also when an exception leaves the method.
    const Finally reset{[this] {
        const std::lock_guard lock(m_runMutex);
        Generator = nullptr;
        Interpreter = nullptr;
    }};

    // Throws when the symbol has no definition. The definition fills the schema file name and the
    // initial script used below.
    LoadDefinition(symbol, generator);
    // A definition that names no schema is reported in the result, with empty XML, rather than by
    // an exception.
    if (generator.HTTPXSDFileName.isEmpty()) {
        LogReport(QStringLiteral("Nie znaleziono definicji z nazwą pliku .XSD."));
        out.XMLErrors << QStringLiteral("Definicja %1.DIGX nie podaje pliku schematu XSD.").arg(symbol);
        return out;
    }
    LogReport(QStringLiteral("Trwa tworzenie danych XML."));
    generator.XSDFileName = generator.HTTPXSDFileName;
    QString initial = generator.InitialScript;
    // The initial script may come without its last semicolon, so "x:=1" becomes "x:=1;". An empty
    // script stays empty.
    if (!initial.isEmpty() && !initial.endsWith(QLatin1Char(';')))
        initial += QLatin1Char(';');
    interpreter.SetPasLIB(QStringList{initial});
    // The schema name and the script library are set before this point, because the handlers and
    // scripts that need them come into play once the generator works.
    generator.Active = true;
    generator.GenerateXML(true, out.XML);
    out.LogicalXML = generator.LogicalXMLBody;
    out.XMLErrors = XMLErrors;
    out.Exports = ScriptVariables;
    out.Stopped = m_stopRequested.load();
    // A stopped run may have left part of a document, so both XML texts are dropped and cannot be
    // taken for a complete return. The errors and exports gathered so far are still handed over.
    if (out.Stopped) {
        out.XML.clear();
        out.LogicalXML.clear();
    }
    return out;
}

void TSelectFormulToSendCore::Stop()
{
    // The flag comes first, so that a run which has not yet published its generator still sees it.
    // The lock then keeps both objects alive during the calls, since GenerateReturn needs the same
    // lock to clear the pointers before destroying them.
    m_stopRequested.store(true);
    const std::lock_guard lock(m_runMutex);
    if (Generator)
        Generator->StopRequested.store(true);
    if (Interpreter)
        Interpreter->Stop();
}

void TSelectFormulToSendCore::LoadDefinition(const QString& Symbol, TQelXSDXML& Gen)
{
    const QString name = Symbol + QStringLiteral(".DIGX");
    // The form symbol is a file name here: one with a folder part finds nothing.
    const bool plain = !Symbol.isEmpty() && !Symbol.contains(QLatin1Char('/')) && !Symbol.contains(QLatin1Char('\\'))
                       && !Symbol.contains(QLatin1String(".."));
    if (plain) {
        // A file in the program folder is preferred to one in DigX, and either to the definition
        // built into the program. A file that cannot be opened counts as absent and the search
        // goes on.
        for (const QString& folder : {GetProgramDir(), GetProgramDir() + QStringLiteral("DigX/")}) {
            const QString path = folder + name;
            if (!QFileInfo(path).isFile())
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            LogReport(QStringLiteral("Czytanie pliku definicji: %1").arg(path));
            // At most 16 * 1048576 = 16777216 bytes are taken from the file.
            const QByteArray data = file.read(qint64(16) << 20);
            ReadDefinitionStream(Gen, data);
            LogReport(QStringLiteral("Czytanie zakończone (wielkość pliku: %1B)").arg(data.size()));
            return;
        }
        if (const std::optional<QByteArray> bytes = ResourceBytes(name)) {
            LogReport(QStringLiteral("Czytanie pliku definicji: res.%1").arg(name));
            ReadDefinitionStream(Gen, *bytes);
            LogReport(QStringLiteral("Czytanie zakończone"));
            return;
        }
    }
    LogReport(QStringLiteral("<b><font color=\"Red\">Błąd: Nie odnaleziono danych %1.</font></b>").arg(name));
    // Without a definition there is nothing to generate from, so the whole run ends here.
    throw EQelError(QStringLiteral("Nie odnaleziono danych %1.").arg(name));
}

void TSelectFormulToSendCore::HandleGetXSDStream(TQelXSDXML*, const QString& URL, std::optional<QByteArray>& Stream)
{
    // Stream has a value just when one of the sources below supplied the schema; otherwise it is
    // left without one and the log names the full address.
    Stream.reset();
    QString name = URL;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Keeps the last part of the address: "schemas\v2\types.xsd" gives "types.xsd". Without a
    // slash lastIndexOf gives -1, and mid(0) keeps the whole name.
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    // Sources are tried in order: module folders, a resource of that name, then the archive of
    // schemas. A file on disk thus replaces the built-in one.
    const QString path = FindModuleFile(name);
    if (!path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            LogReport(QStringLiteral("Czytanie pliku:\"%1\".").arg(path));
            Stream = file.read(qint64(16) << 20);
            LogReport(QStringLiteral("Odczytano plik (wielkość %1B).").arg(Stream->size()));
            return;
        }
    }
    if (const std::optional<QByteArray> bytes = name.isEmpty() ? std::nullopt : ResourceBytes(name)) {
        LogReport(QStringLiteral("Czytanie pliku:\"res:%1\".").arg(name));
        Stream = *bytes;
        LogReport(QStringLiteral("Odczytano plik (wielkość %1B).").arg(Stream->size()));
        return;
    }
    // The archive is opened at the first schema found nowhere else and kept for later ones.
    if (!XSDArchive && RCDataExists(QStringLiteral("xsdFiles.hta"))) {
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        LoadRCDataStream(QStringLiteral("xsdFiles.hta"), buffer);
        auto archive = std::make_unique<tHTAFile>();
        try {
            archive->LoadFromStream(&buffer);
            // The member is set after a successful load, so a half-read archive is not used. After
            // a failure it stays null, and the next schema that gets this far tries again.
            XSDArchive = std::move(archive);
        } catch (const EQelError& e) {
            LogReport(e.message());
        }
    }
    if (XSDArchive && XSDArchive->HasMember(name)) {
        LogReport(QStringLiteral("Czytanie pliku:\"res:%1\".").arg(name));
        Stream = XSDArchive->Extract(name);
        LogReport(QStringLiteral("Odczytano plik (wielkość %1B).").arg(Stream->size()));
        return;
    }
    LogReport(QStringLiteral("Trwa odczyt pliku:\"%1\".").arg(URL));
}

void TSelectFormulToSendCore::HandleXMLErrors(TXSDClass*, const QString&, TXSDClass*, int, const QStringList& Errors)
{
    // Avoids a heading with nothing under it.
    if (Errors.isEmpty())
        return;
    XMLErrors << QStringLiteral("[Błędy walidacji danych]");
    XMLErrors << Errors;
}

void TSelectFormulToSendCore::AddScriptErrors(const QString& Header, const QString& Body)
{
    if (!Interpreter || Interpreter->Errors.isEmpty())
        return;
    QStringList block{Header};
    block << Interpreter->Errors << QStringLiteral("Ciało funkcji:") << Body
          << QStringLiteral("[Koniec - błędy interpretera skryptu]");
    // The errors have moved into the block. Left in place, they would be reported again for the
    // next script and make HandleGetCondition take a good result for a failed one.
    Interpreter->Errors.clear();
    // The same error of the same script is listed once.
    const QString text = block.join(QLatin1Char('\n'));
    // The block spans several list entries, so it is searched for in the joined text rather than
    // entry by entry.
    if (!XMLErrors.join(QLatin1Char('\n')).contains(text))
        XMLErrors << block;
}

void TSelectFormulToSendCore::HandleGetValue(TXSDClass* Sender, const QString& AValueDef, quint16 ATypeVar,
                                             int AItemIndex, bool& AUse, QVariant& AValue)
{
    // The definition text is tried in turn as a dash, a field number, a quoted text, a number and
    // finally a script. AUse tells the generator whether to write the element; each form may
    // change this default.
    AUse = true;
    CurrentIndex = AItemIndex;
    if (Interpreter)
        Interpreter->Pas().clear();
    QString text = AValueDef.trimmed();
    QString upper = UpperCasePL(text);
    // An element without a definition takes its field from its own name: P_12 is read as P12,
    // hence field 12. Just the upper-cased copy is filled, so a name such as P_X, which is no
    // field number, ends at the test for an empty text further down.
    if (upper.isEmpty() && Sender && Sender->Name.startsWith(QLatin1String("P_")))
        upper = QStringLiteral("P") + Sender->Name.mid(2);
    if (upper == QLatin1String("-")) {
        // A dash writes the element with an empty value; AUse is still true.
        AValue = QString();
        return;
    }
    if (upper.size() > 1 && upper[0] == QLatin1Char('P') && upper[1].isDigit()) {
        // The symbol is what follows the P: "p12" reads field "12" of the form that scripts
        // currently use. Without such a form the element is left out.
        if (ScriptDocument)
            onDocumentThread([&] { ReadFieldValue(ScriptDocument, upper.mid(1), ATypeVar, AUse, AValue); });
        else
            AUse = false;
        return;
    }
    if (text.startsWith(QLatin1Char('"'))) {
        // The outer quotes are removed, so "abc" in quotes gives abc; a missing closing quote is
        // tolerated.
        text.remove(0, 1);
        if (text.endsWith(QLatin1Char('"')))
            text.chop(1);
        AValue = text;
        AUse = true;
        return;
    }
    // A text that is a number as a whole is a constant: "1.5" becomes a double and "15" an
    // integer. "10*2" starts with a digit too, but fails the conversion and goes on as a script. A
    // constant 0 is written, unlike a script result of 0.
    if (!upper.isEmpty() && upper[0].isDigit()) {
        bool ok = false;
        if (text.contains(QLatin1Char('.'))) {
            const double d = text.toDouble(&ok);
            if (ok) {
                AValue = d;
                return;
            }
        } else {
            const qlonglong n = text.toLongLong(&ok);
            if (ok) {
                AValue = n;
                return;
            }
        }
    }
    if (upper.isEmpty() || text.isEmpty() || !Interpreter)
        return;

    // The script raises these flags through GetNULLResult and GetHIDEResult, so marks from the
    // previous value must be gone before it runs.
    EmptyResultSet = false;
    HideResultSet = false;
    const quint16 type = ScriptType(ATypeVar);
    text = SetMainScript(*Interpreter, ScriptTypeName(type), upper, text);
    TScriptVariant result = FromQVariant(AValue);
    Interpreter->RunFunction(QStringLiteral("Main"), result);
    // Called on both ways out, also before the exception, so the interpreter's own errors reach
    // the list together with the script text.
    const auto finish = [&] { AddScriptErrors(QStringLiteral("[Błędy interpretera skryptu w GetValue]"), text); };
    TScriptVariant converted;
    // An empty result is not converted here; it gets an empty value of the wanted type further
    // down.
    if (!result.IsEmpty() && !ConvertScriptValue(result, type, converted)) {
        AUse = false;
        finish();
        throw EQelError(QStringLiteral("Wynik skryptu \"%1\" nie jest wartością typu %2.")
                            .arg(ScriptValueToText(result), ScriptTypeName(type)));
    }
    // A request for an empty element wins over a request to hide it when a script makes both. In
    // either case the script's own result is dropped.
    if (EmptyResultSet) {
        AUse = true;
        AValue = QString();
    } else if (HideResultSet) {
        AUse = false;
        AValue = QVariant();
    } else {
        if (result.IsEmpty())
            converted = EmptyScriptValue(type);
        // Zero amounts, dates 0 and empty texts are not written.
        if (IsIntegerType(type) || type == vt::Single || type == vt::Double || type == vt::Currency)
            AUse = converted.ToExtended() != 0;
        else if (type == vt::Date)
            AUse = converted.FloatValue() != 0;
        else if (type == vt::OleStr || type == vt::String)
            AUse = !ScriptValueToText(converted).isEmpty();
        AValue = ToQVariant(converted);
    }
    finish();
}

void TSelectFormulToSendCore::ReadFieldValue(TFormulData* Doc, const QString& Symbol, quint16 ATypeVar, bool& AUse,
                                             QVariant& AValue)
{
    // Callers get an empty text for a type that sets nothing else, not the value of a previous
    // element.
    AValue = QString();
    TFormulField* field = Doc->FindField(Symbol);
    if (!field) {
        const QString line = QStringLiteral("W formularzu %1 brak pola: %2").arg(Doc->FormSymbol, Symbol);
        LogReport(line);
        // A symbol the form does not have is an error in the definition, so it is logged and
        // raised instead of being passed off as an empty field.
        throw EQelError(line);
    }
    // The field's text decides, not its number: a typed 0 is written, an untouched field is not.
    // This differs from script results, where zero is left out.
    AUse = !field->GetValueText().isEmpty();
    switch (ATypeVar) {
    case vt::Date: {
        // Going through ToQVariant turns a date number without a valid moment into an empty text.
        AValue = ToQVariant(TScriptVariant::OfDate(field->GetDate()));
        break;
    }
    case vt::Boolean: AValue = field->GetChecked(); break;
    case vt::Currency: AValue = QVariant::fromValue(field->GetAmount()); break;
    case vt::Single:
    case vt::Double: AValue = double(field->GetNumber()); break;
    default:
        if (IsIntegerType(ATypeVar)) {
            if (field->DataType() == fdt_Amount) {
                // A whole-złoty position fed from an amount with grosze would lose them.
                const Currency amount = field->GetAmount();
                // An amount of 12.34 adds an error line, and the division below then yields 12;
                // for -12.34 it yields -12. The run goes on, so the message in XMLErrors is what
                // tells of the lost grosze.
                if (amount.units() % Currency::Scale != 0)
                    XMLErrors << QStringLiteral("W formularzu %1 pozycja %2 ma kwotę z groszami (%3), a wykazuje "
                                                "się ją w pełnych złotych.")
                                     .arg(Doc->FormSymbol, Symbol, QString::number(double(amount.toExtended()), 'f', 2));
                AValue = qlonglong(amount.units() / Currency::Scale);
            } else {
                AValue = qlonglong(field->GetInteger());
            }
        } else {
            // Multi-line texts are joined by blanks here, while the script function GetTEKST keeps
            // their line breaks.
            AValue = FieldText(Doc, field, true);
        }
    }
}

void TSelectFormulToSendCore::HandleGetCondition(TXSDClass*, const QString& ACondition, int AItemIndex, bool& AUse)
{
    if (Interpreter)
        Interpreter->Pas().clear();
    CurrentIndex = AItemIndex;
    // A condition is judged against the main return, and any change of form its script makes ends
    // with it. Scripts run by HandleGetValue get no such restore, so their change of form carries
    // over to later values.
    const Finally restore{[this, saved = ScriptDocument] { ScriptDocument = saved; }};
    ScriptDocument = CurrentReturn;
    const QString upper = UpperCasePL(ACondition.trimmed());
    if (upper.isEmpty()) {
        // An element without a condition is used.
        AUse = true;
        return;
    }
    // The first character alone settles these constants, without starting the interpreter.
    if (upper.startsWith(QLatin1Char('0')) || upper.startsWith(QLatin1Char('1'))) {
        AUse = upper.startsWith(QLatin1Char('1'));
        return;
    }
    if (!Interpreter)
        return;
    // The upper-cased text serves for the decisions; the script itself gets the original, so
    // quoted texts in it keep their letter case.
    SetMainScript(*Interpreter, QStringLiteral("boolean"), upper, ACondition);
    TScriptVariant result(AUse);
    Interpreter->RunFunction(QStringLiteral("Main"), result);
    // When the script failed, AUse keeps the value the generator passed in.
    if (Interpreter->Errors.isEmpty()) {
        try {
            AUse = ScriptTruth(result);
        } catch (const EPasRunError& e) {
            // A result that is neither true nor false joins the interpreter's errors, so it is
            // listed with the condition's text instead of ending the run.
            Interpreter->AddError(e.message());
        }
    }
    AddScriptErrors(QStringLiteral("[Błędy interpretera skryptu w GetCondition]"), upper);
}

// The main return is compared first, letter case aside, then its attached forms are searched. An
// empty alias can match just a main return whose own alias is empty; otherwise it gives null.
TFormulData* TSelectFormulToSendCore::GetFormulByAlias(const QString& Alias) const
{
    if (!CurrentReturn)
        return nullptr;
    if (CurrentReturn->GetAlias().compare(Alias, Qt::CaseInsensitive) == 0)
        return CurrentReturn;
    if (Alias.isEmpty())
        return nullptr;
    return CurrentReturn->FindSubData(Alias, false);
}

// ---- the functions

TFormulData* TSelectFormulToSendCore::AliasDocument(const TScriptVariant& Alias) const
{
    // Raises an error where GetFormulByAlias gives null, so callers may use the result without a
    // test.
    const QString alias = ArgText(Alias);
    TFormulData* doc = GetFormulByAlias(alias);
    if (!doc)
        throw EQelError(QStringLiteral("Nieznany alias formularza: %1").arg(alias));
    return doc;
}

TFormulField* TSelectFormulToSendCore::FieldOf(TFormulData* Doc, const TScriptVariant& Field) const
{
    // Blanks around the symbol are ignored. Like AliasDocument it throws instead of returning
    // null, which lets callers chain calls on the result.
    const QString symbol = ArgText(Field).trimmed();
    TFormulField* field = Doc->FindField(symbol);
    if (!field)
        throw EQelError(QStringLiteral("W formularzu %1 nienane pole %2 .").arg(Doc->FormSymbol, symbol));
    return field;
}

// Makes two handlers from one body. The plain one reads ScriptDocument and takes the field from
// argument 0; the Ex one takes an alias from argument 0 and the field from argument 1. Just the
// plain one can meet a null doc, hence the tests in the bodies. A comma outside parentheses in
// Body would split it into further macro arguments, so variables are declared one by one.
#define TAVO_PLAIN(Name, Body)                                                                                   \
    void TSelectFormulToSendCore::Name(TScriptVariant& Value, TQelPasInterpreterArgs& Args)                      \
    {                                                                                                            \
        TFormulData* doc = ScriptDocument;                                                                       \
        const TScriptVariant& arg = Args.Values[0];                                                              \
        Body                                                                                                     \
    }                                                                                                            \
    void TSelectFormulToSendCore::Name##Ex(TScriptVariant& Value, TQelPasInterpreterArgs& Args)                  \
    {                                                                                                            \
        TFormulData* doc = AliasDocument(Args.Values[0]);                                                        \
        const TScriptVariant& arg = Args.Values[1];                                                              \
        Body                                                                                                     \
    }

// Without a form these functions give a zero or empty value of their type, so the script goes on.
// An unknown field is an error all the same.
TAVO_PLAIN(GetKWOTA, {
    Value = doc ? TScriptVariant(FieldOf(doc, arg)->GetAmount()) : TScriptVariant(Currency());
})
TAVO_PLAIN(GetDATA, {
    Value = TScriptVariant::OfDate(doc ? FieldOf(doc, arg)->GetDate() : 0.0);
})
TAVO_PLAIN(GetPROCENT, {
    Value = TScriptVariant(doc ? double(FieldOf(doc, arg)->GetNumber()) : 0.0);
})
TAVO_PLAIN(GetNumer, {
    Value = TScriptVariant(doc ? int(FieldOf(doc, arg)->GetInteger()) : 0);
})
TAVO_PLAIN(GetTEKST, {
    Value = TScriptVariant(doc ? FieldText(doc, FieldOf(doc, arg), false) : QString());
})
TAVO_PLAIN(GetDajNumerPrzelacznika, {
    int number = 0;
    if (doc) {
        // For one option of a group the text is taken from the group's field. The place of the
        // first 1 is the result, counted from 0: "0010" gives 2. A group with nothing marked gives
        // 0, the same as one with its first option marked.
        TFormulField* field = FieldOf(doc, arg);
        if (field->Parent())
            field = field->Parent();
        const qsizetype at = field->GetValueText().indexOf(QLatin1Char('1'));
        number = at < 0 ? 0 : int(at);
    }
    Value = TScriptVariant(number);
})
TAVO_PLAIN(GetDajKodUS, {
    QString code;
    if (doc) {
        // This may put questions to the user. If no code comes of it, the error joins the script's
        // errors and the result is an empty text.
        code = GetTaxOfficeCode(doc, FieldOf(doc, arg)->Symbol(), SpouseReturn);
        if (code.isEmpty() && Interpreter)
            Interpreter->AddError(
                QStringLiteral("W formularzu %1 nie można odczytać urzędu skarbowego.").arg(doc->ShortCaption));
    }
    Value = TScriptVariant(code);
})
TAVO_PLAIN(GetUtworzPole, {
    bool made = false;
    if (doc) {
        const QString symbol = ArgText(arg).trimmed();
        // True both for a field that was there already and for one just added; an empty symbol
        // adds nothing.
        made = !symbol.isEmpty() && doc->FindOrAddField(symbol, QString(), true, nullptr) != nullptr;
    }
    Value = TScriptVariant(made);
})
#undef TAVO_PLAIN

void TSelectFormulToSendCore::SetTEKST(TScriptVariant Value, TQelPasInterpreterArgs& Args)
{
    // Without a current form the assignment does nothing, whereas SetTEKSTEx raises an error for
    // an unknown alias.
    if (ScriptDocument)
        FieldOf(ScriptDocument, Args.Values[0])->SetValue(ScriptValueToText(Value));
}

void TSelectFormulToSendCore::SetTEKSTEx(TScriptVariant Value, TQelPasInterpreterArgs& Args)
{
    FieldOf(AliasDocument(Args.Values[0]), Args.Values[1])->SetValue(ScriptValueToText(Value));
}

void TSelectFormulToSendCore::ReadTak(TFormulData* Doc, const TScriptVariant& Field, const TScriptVariant& Choices,
                                      TScriptVariant& Value)
{
    // No form is an error here, not a false: a script could not tell a silent false from an
    // unmarked choice.
    if (!Doc)
        throw EQelError(QStringLiteral("Funkcja TAK() nie ma formularza do odczytu."));
    TFormulField* field = FieldOf(Doc, Field);
    // The name may be that of a single option; the set of marked choices is then held by its
    // parent.
    if (field->DataType() != fdt_Choices && field->Parent())
        field = field->Parent();
    const TChoiceSet set = field->GetChoices();
    bool any = false;
    // One marked choice out of the list is enough: with choice 3 marked, [1, 3] gives true and [1,
    // 2] false. An empty list or a value that is not an array gives false.
    if (Choices.IsArray())
        for (const TScriptVariant& c : Choices.ArrayItems()) {
            // Numbers that are not of an integer type lose their fraction, so 2.7 asks for choice
            // 2. Those outside the set are skipped, as test would throw for them.
            const qint64 n = c.IsInteger() ? c.IntValue() : qint64(c.ToExtended());
            if (n >= 0 && n < qint64(set.size()) && set.test(size_t(n)))
                any = true;
        }
    Value = TScriptVariant(any);
}

void TSelectFormulToSendCore::GetTAK(TScriptVariant& Value, TQelPasInterpreterArgs& Args)
{
    ReadTak(ScriptDocument, Args.Values[0], Args.Values[1], Value);
}

void TSelectFormulToSendCore::GetTAKEx(TScriptVariant& Value, TQelPasInterpreterArgs& Args)
{
    ReadTak(AliasDocument(Args.Values[0]), Args.Values[1], Args.Values[2], Value);
}

void TSelectFormulToSendCore::ReadSum(TFormulData* Doc, const TScriptVariant& Fields, bool Texts,
                                      const QString& Function, TScriptVariant& Value)
{
    if (!Doc)
        throw EQelError(QStringLiteral("Funkcja %1 nie ma formularza do odczytu.").arg(Function));
    // The starting value fixes the result's type, so an empty list gives an empty text or a zero
    // amount.
    TScriptVariant sum = Texts ? TScriptVariant(QString()) : TScriptVariant(Currency());
    if (Fields.IsArray())
        for (const TScriptVariant& f : Fields.ArrayItems()) {
            const QString symbol = ArgText(f);
            TFormulField* field = Doc->FindField(symbol);
            // One unknown field ends the whole sum; skipping it would give a total that looks
            // right but lacks an amount.
            if (!field)
                throw EQelError(QStringLiteral("W formularzu %1 w funkcji %2 nieznane pole %3 .")
                                    .arg(Doc->FormSymbol, Function, symbol));
            // Texts go through the script's own addition. Amounts are added as integer units, so
            // 0.10 and 0.20 make exactly 0.30, without the rounding of doubles.
            if (Texts)
                sum = ScriptBinary(TScriptOp::Add, sum, FromQVariant(field->GetValue()), 1 << 20);
            else
                sum = TScriptVariant(Currency::fromUnits(sum.CurrencyValue().units() + field->GetAmount().units()));
        }
    Value = sum;
}

void TSelectFormulToSendCore::GetSUMA(TScriptVariant& Value, TQelPasInterpreterArgs& Args)
{
    ReadSum(ScriptDocument, Args.Values[0], false, QStringLiteral("Suma()"), Value);
}

void TSelectFormulToSendCore::GetSUMAEx(TScriptVariant& Value, TQelPasInterpreterArgs& Args)
{
    ReadSum(AliasDocument(Args.Values[0]), Args.Values[1], false, QStringLiteral("Suma()"), Value);
}

void TSelectFormulToSendCore::GetSUMATx(TScriptVariant& Value, TQelPasInterpreterArgs& Args)
{
    ReadSum(ScriptDocument, Args.Values[0], true, QStringLiteral("SumaTx()"), Value);
}

void TSelectFormulToSendCore::GetSUMATxEx(TScriptVariant& Value, TQelPasInterpreterArgs& Args)
{
    ReadSum(AliasDocument(Args.Values[0]), Args.Values[1], true, QStringLiteral("SumaTxEx()"), Value);
}

void TSelectFormulToSendCore::GetKodZListy(TScriptVariant& Value, TQelPasInterpreterArgs& Args)
{
    if (!ScriptDocument) {
        Value = TScriptVariant(QString());
        return;
    }
    const QString list = ArgText(Args.Values[0]), name = ArgText(Args.Values[2]);
    // The arguments are the list's name, the mode, the name to look up and a description for the
    // questions.
    const QString code = LookUpCode(list, int(Args.Values[1].IntValue()), name, ArgText(Args.Values[3]));
    if (code.isEmpty() && Interpreter)
        Interpreter->AddError(QStringLiteral("W formularzu %1 nie można odczytać kodu typu %2 dla %3.")
                                  .arg(ScriptDocument->ShortCaption, list, name));
    Value = TScriptVariant(code);
}

void TSelectFormulToSendCore::GetCzyJestFormularz(TScriptVariant& Value, TQelPasInterpreterArgs& Args)
{
    Value = TScriptVariant(GetFormulByAlias(ArgText(Args.Values[0])) != nullptr);
}

void TSelectFormulToSendCore::GetUstawFormularz(TScriptVariant& Value, TQelPasInterpreterArgs& Args)
{
    const QString alias = ArgText(Args.Values[0]);
    // The form is changed before the checks, so an unknown alias leaves no current form besides
    // raising the error. An empty alias that matches nothing clears it quietly and Value stays as
    // it was. A form chosen here stays in use for the values that follow.
    ScriptDocument = GetFormulByAlias(alias);
    if (alias.isEmpty())
        return;
    if (!ScriptDocument)
        throw EQelError(QStringLiteral("Nieznany alias formularza: %1").arg(alias));
    Value = TScriptVariant(true);
}

void TSelectFormulToSendCore::GetDajAliasFormularza(TScriptVariant& Value, TQelPasInterpreterArgs& Args)
{
    const QString symbol = ArgText(Args.Values[0]);
    const qint64 n = Args.Values[1].IntValue();
    QString alias;
    // Counts attached forms of the given symbol from 1: for forms A, B, A and n = 2 the alias of
    // the third is returned. The main return is not counted, and an n below 1 or beyond the last
    // match gives an empty text.
    if (CurrentReturn && n > 0) {
        qint64 seen = 0;
        for (int i = 0; i < CurrentReturn->SubDataCount(); ++i) {
            TFormulData* sub = CurrentReturn->GetSubData(i);
            if (sub->FormSymbol.compare(symbol, Qt::CaseInsensitive) == 0 && ++seen == n) {
                alias = sub->GetAlias();
                break;
            }
        }
    }
    Value = TScriptVariant(alias);
}

void TSelectFormulToSendCore::GetDajGLOWNYALIAS(TScriptVariant& Value, TQelPasInterpreterArgs&)
{
    Value = TScriptVariant(CurrentReturn ? CurrentReturn->GetAlias() : QString());
}

// Both handlers set the index before they run a script, so it is that of the element being worked
// on.
void TSelectFormulToSendCore::GetIndex(TScriptVariant& Value, TQelPasInterpreterArgs&)
{
    Value = TScriptVariant(CurrentIndex);
}

void TSelectFormulToSendCore::GetNULLResult(TScriptVariant& Value, TQelPasInterpreterArgs&)
{
    // HandleGetValue looks at this flag once the script has ended and then writes the element
    // empty. The true returned here is just something the script can assign.
    EmptyResultSet = true;
    Value = TScriptVariant(true);
}

void TSelectFormulToSendCore::GetHIDEResult(TScriptVariant& Value, TQelPasInterpreterArgs&)
{
    // Makes HandleGetValue leave the element out, unless the same script also asked for an empty
    // one.
    HideResultSet = true;
    Value = TScriptVariant(true);
}

void TSelectFormulToSendCore::GetIMPORT(TScriptVariant& Value, TQelPasInterpreterArgs& Args)
{
    const auto it = ScriptVariables.find(UpperCasePL(ArgText(Args.Values[0])));
    // A name that no script has exported gives an empty value, not an error.
    Value = it == ScriptVariables.end() ? TScriptVariant() : it->second;
}

void TSelectFormulToSendCore::SetEKSPORT(TScriptVariant Value, TQelPasInterpreterArgs& Args)
{
    // Names are stored in upper case, so letter case does not matter, and a second export replaces
    // the first. GenerateReturn hands the whole map to its caller.
    ScriptVariables[UpperCasePL(ArgText(Args.Values[0]))] = Value;
}

void TSelectFormulToSendCore::GetEdytujMemo(TScriptVariant& Value, TQelPasInterpreterArgs& Args)
{
    QString text = ArgText(Args.Values[1]);
    // The dialog may have changed the text before it was cancelled, so the original is kept for
    // that case.
    const QString given = text;
    Value = TScriptVariant(m_questions->EditMemo(ArgText(Args.Values[0]), text) ? text : given);
}

void TSelectFormulToSendCore::GetUSETRIM(TScriptVariant&, TQelPasInterpreterArgs& Args)
{
    // The setting belongs to the generator of this run, so it also applies to the elements after
    // the current one, until another call changes it.
    if (Generator)
        Generator->UseTrim = ScriptTruth(Args.Values[0]);
}

void TSelectFormulToSendCore::GetAddErr(TScriptVariant&, TQelPasInterpreterArgs& Args)
{
    // The empty entry sets the message apart from the lines before it.
    XMLErrors << QString() << ArgText(Args.Values[0]);
}

void TSelectFormulToSendCore::GetExtProc(TScriptVariant&, TQelPasInterpreterArgs&) {}

// ---- tax offices and code lists

QString TSelectFormulToSendCore::GetTaxOfficeCode(TFormulData* Doc, const QString& FieldSymbol, bool Spouse)
{
    if (!Doc)
        return QString();
    // Taxpayer and spouse have separate lists, so an office chosen for one does not answer for the
    // other.
    TKodyUS& codes = TaxOfficeCodes[Spouse ? 1 : 0];
    const QString who = Spouse ? QStringLiteral("małżonka") : QStringLiteral("podatnika");
    QString name = Doc->GetFieldValue(FieldSymbol).toString().trimmed();
    // A name found in the office table is stored without a question; later calls find it at once.
    if (!name.isEmpty() && codes.FindCode(name).isEmpty())
        codes.AddCode(name, FindKodUSByName(name));
    if (codes.FindCode(name).isEmpty()) {
        const int answer =
            name.isEmpty()
                ? m_questions->MessageBox(
                      QStringLiteral("Nie wpisano nazwy Urzędu Skarbowego %1. Po naciśnięciu [OK] pojawi się lista "
                                     "Urzędów Skarbowych.\nProszę wybrać Urząd Skarbowy %1.")
                          .arg(who),
                      QStringLiteral("Tworzenie danych do wysłania ..."), MB::ICONINFORMATION | MB::OKCANCEL)
                : m_questions->MessageBox(
                      QStringLiteral("Program nie potrafi rozpoznać Urzędu Skarbowego wg.wpisanej nazwy: \"%1\". Po "
                                     "naciśnięciu [OK] pojawi się lista Urzędów Skarbowych.\nProszę wybrać właściwy "
                                     "Urząd Skarbowy %2.")
                          .arg(name, who),
                      QStringLiteral("Tworzenie danych o wysłania ..."), MB::ICONINFORMATION | MB::OKCANCEL);
        // Nothing is stored on cancel, so the next request for this office asks again. The empty
        // code makes GetDajKodUS report an error.
        if (answer == ID::CANCEL)
            return QString();
        QStringList items;
        const auto& table = GetTabUrzedySkarbowe();
        // The entry at index 0 is not offered.
        for (size_t i = 1; i < table.size(); ++i)
            items << table[i].Description;
        QString chosen;
        if (m_questions->SelectFromList(QStringLiteral("Wybór Urzędu Skarbowego"), items, chosen) < 0)
            chosen.clear();
        ChosenOfficeName = chosen;
        const QString code = chosen.isEmpty() ? QString() : FindKodUSByName(chosen);
        // AddCode refuses an empty name, so the chosen office takes the place of one that was not
        // typed.
        if (name.isEmpty())
            name = ChosenOfficeName;
        // Ties the name as typed to the chosen code. If "US Abc" was not recognised and the office
        // picked has code 1234, then "us abc" gives 1234 from now on without a question.
        codes.AddCode(name, code);
        // The last resort when the list gave no code: the user types it, and whatever is entered
        // is kept for this name after trimming.
        if (codes.FindCode(name).isEmpty()) {
            QString typed;
            if (m_questions->InputBox(QStringLiteral("Wprowadź kod Urzędu Skarbowego\n%1").arg(name),
                                      QStringLiteral("Kodu Urzędu Skarbowego:"), typed))
                codes.AddCode(name, typed.trimmed());
        }
    }
    return codes.FindCode(name);
}

QString TSelectFormulToSendCore::LookUpCode(const QString& ListName, int Mode, const QString& Name,
                                            const QString& Description)
{
    // Choices the user made earlier come first, then the list of codes, then a question. Both
    // lists are references to stored ones and keep what is added here.
    QStringList& codes = CodeLists.GetList(ListName);
    QStringList& chosen = ChosenCodes.GetList(ListName);
    const QString key = Name.trimmed();
    const auto valueOf = [](const QStringList& Lines, const QString& Key) {
        for (const QString& l : Lines) {
            // The line is split at its first equals sign and the left side is compared without
            // regard to case: in "A=B=C" the key is A and the value "B=C".
            const qsizetype eq = l.indexOf(QLatin1Char('='));
            if (eq >= 0 && l.left(eq).compare(Key, Qt::CaseInsensitive) == 0)
                return l.mid(eq + 1);
        }
        return QString();
    };
    QString code = valueOf(chosen, key);
    if (code.isEmpty() && !key.isEmpty()) {
        // In mode 1 an empty list is filled from the schema's enumerations on first need and kept
        // for later lookups. In other modes it has to be filled beforehand.
        if (codes.isEmpty() && Mode == 1 && Generator)
            codes = Generator->GetEnumerations(ListName).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // With no list there is nothing to choose from, so the user is just informed.
        if (codes.isEmpty()) {
            m_questions->MessageBox(QStringLiteral("Program nie może rozpoznać wpisanej nazwy (\"%1\") dla: \"%2\" ")
                                        .arg(key, Description),
                                    kCreating, MB::ICONINFORMATION);
            return QString();
        }
        code = valueOf(codes, key);
    }
    if (!code.isEmpty())
        return code;
    if (!key.isEmpty()) {
        const int answer = m_questions->MessageBox(
            QStringLiteral("Program nie może rozpoznać wpisanej nazwy (\"%1\") dla: \"%2\". Po naciśnięciu [OK] "
                           "pojawi się lista do wyboru nazwy i kodu.")
                .arg(key, Description),
            kCreating, MB::ICONINFORMATION | MB::OKCANCEL);
        if (answer != ID::CANCEL) {
            code = ChooseCode(codes, Description);
            // Remembered under the typed name, so the same name is not asked about twice. An empty
            // code is stored as well, but reads back as not found and brings the question up
            // again.
            chosen << key + QLatin1Char('=') + code;
        }
        return code;
    }
    // An empty name cannot serve as a key for a choice, so the user is told to fill it in; the
    // answer to this message makes no difference.
    m_questions->MessageBox(
        QStringLiteral("W zeznaniu nie wpisano nazwy dla: \"%1\". Proszę uzupełnić !").arg(Description), kCreating,
        MB::ICONERROR | MB::OKCANCEL);
    return QString();
}

QString TSelectFormulToSendCore::ChooseCode(const QStringList& Codes, const QString& Description)
{
    // Both lists get one entry per line, so the index picked in the first finds the code in the
    // second. "01=Abc" is shown as "01 - Abc" and yields "Abc"; a line without an equals sign is
    // shown as it stands and yields an empty code.
    QStringList items, values;
    for (const QString& l : Codes) {
        const qsizetype eq = l.indexOf(QLatin1Char('='));
        items << (eq < 0 ? l : l.left(eq) + QStringLiteral(" - ") + l.mid(eq + 1));
        values << (eq < 0 ? QString() : l.mid(eq + 1));
    }
    QString text;
    const int index = m_questions->SelectFromList(QStringLiteral("Wybór %1").arg(Description), items, text);
    return index >= 0 && index < values.size() ? values[index] : QString();
}

TStatusHistory LoadStatusHistory(const TFormulData* Doc, QString* Problem)
{
    // Clears an older message first, so what Problem holds afterwards concerns this load.
    if (Problem)
        Problem->clear();
    const TFormulField* field = Doc ? Doc->FindField(QString::fromLatin1(kStatusHistoryField)) : nullptr;
    // A form that has no history field yet has an empty history, which is not reported as a
    // problem.
    if (!field)
        return {};
    return DecodeStatusHistory(field->GetValueText(), Problem);
}

bool SaveStatusHistory(TFormulData* Doc, const TStatusHistory& History)
{
    // False when the encoding could not keep everything; the field is written even so, and the
    // caller decides what to do about the loss.
    bool lossless = true;
    const QString value = EncodeStatusHistory(History, &lossless);
    TFormulField* field = Doc->FindOrAddField(QString::fromLatin1(kStatusHistoryField), QString(), true, nullptr);
    // An unchanged history does not touch the field. Unlike loading, saving needs a form, as the
    // field is added to it when missing.
    if (field && field->GetValueText() != value)
        field->SetValue(value);
    return lossless;
}
