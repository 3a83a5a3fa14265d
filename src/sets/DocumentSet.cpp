#include "sets/DocumentSet.h"

#include "base/ApliParams.h"
#include "base/Folders.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/Resources.h"
#include "base/SafeFile.h"
#include "base/ZQF.h"
#include "formmodel/document/DataText.h"
#include "formmodel/definitions/DefinitionProject.h"
#include "formmodel/document/LinkedChains.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/document/FormulDocList.h"
#include "formmodel/document/FormulDocs.h"
#include "formmodel/document/ProductDocType.h"
#include "formmodel/document/SetPersons.h"
#include "formmodel/rules/TaxYearRules.h"
#include "sets/BatchText.h"
#include "sets/DeclarationFile.h"
#include "sets/FormulUtils.h"

#include <QBuffer>
#include <QHash>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <fcntl.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace {

const QString kCaption = QStringLiteral("UWAGA!");

TOpenResult openFailure(TOpenFailure Failure, const QString& Message)
{
    TOpenResult result;
    result.Failure = Failure;
    result.Message = Message;
    return result;
}

QString unknownFormat(const QString& FileName)
{
    return QStringLiteral("Plik %1 jest uzywany przez inną aplikację, ma nieznany format lub jest uszkodzony")
        .arg(FileName);
}

QString dataFileName(TFormulData* Set)
{
    return Set->GetVariable(QStringLiteral("DataFileName")).toString();
}

bool entriesCompressed()
{
    return !ApliParams()->GetParam(QStringLiteral("NOZIP")).toBool() && !HasCmdLineParam(QStringLiteral("NOZIP"));
}

// The form symbols of a set's documents in file order, as its first block lists them.
QStringList declarationSetSymbols(const QStringList& FirstBlock)
{
    for (const QString& line : FirstBlock) {
        if (UpperCasePL(line) == QLatin1String("[FILES]"))
            break;
        if (ExtractNamePart(line).compare(QLatin1String("UseSymbols"), Qt::CaseInsensitive) == 0) {
            return DataTextSplitCommaText(ExtractValuePart(line));
        }
    }
    return {};
}

void addMessages(TFormulData* Doc, const std::vector<TDefinitionMessage>& Messages)
{
    for (const TDefinitionMessage& m : Messages)
        Doc->Messages().Add(m.Text, m.Kind);
}

// The captions the user gave a document travel with its data.
QString captionVariable(const QString& Key)
{
    return Key == QLatin1String("UC") ? QStringLiteral("UserCaption") : QStringLiteral("ShortUserCaption");
}

} // namespace

bool IsDocumentParam(const QString& Key)
{
    return IsDataTextParam(Key) || Key == QLatin1String("UC") || Key == QLatin1String("USC");
}

// While documents load, the window's display of the current document waits.
class TDocumentSet::TDisplayHold {
public:
    explicit TDisplayHold(TDocumentSet* Set) : m_set(Set) { Set->HoldDisplay(); }
    ~TDisplayHold() { m_set->ReleaseDisplay(); }
    TDisplayHold(const TDisplayHold&) = delete;
    TDisplayHold& operator=(const TDisplayHold&) = delete;

private:
    TDocumentSet* m_set;
};

TDocumentSet::TDocumentSet(QObject* Owner)
    : m_owner(Owner),
      m_formulData1(std::make_unique<TFormulData>()),
      m_documents(std::make_unique<TFormulDataList>()),
      m_calcManager(std::make_unique<TFormulCalcManager>())
{
    m_formulData1->SetFormulWindow(Owner);
    m_formulData1->OnSaveParams = [](TFormulData* Sender, QStringList& Lines) {
        for (const char* key : {"UC", "USC"}) {
            const QString value = Sender->GetVariable(captionVariable(QString::fromLatin1(key))).toString();
            if (!value.isEmpty())
                Lines << QLatin1String(key) + QLatin1Char('=') + value;
        }
    };
    m_formulData1->OnLoadParam = [](TFormulData* Sender, QString& Key, QString& Value) {
        if (Key == QLatin1String("UC") || Key == QLatin1String("USC"))
            Sender->SetVariable(captionVariable(Key), Value);
    };
}

TDocumentSet::~TDocumentSet()
{
    OpenContainer.reset();
    // what a window still holds it has closed itself; a set of its own closes here
    TDocumentSet::CloseAllDocuments();
}

TFormulData* TDocumentSet::NewDocument(bool)
{
    m_owned.push_back(std::make_unique<TFormulData>());
    TFormulData* doc = m_owned.back().get();
    m_ownedAt.emplace(doc, std::prev(m_owned.end()));
    doc->SetFormulWindow(m_owner);
    m_documents->AddData(doc);
    doc->OnAfterActivate = m_formulData1->OnAfterActivate;
    doc->OnAfterDeactivate = m_formulData1->OnAfterDeactivate;
    doc->OnSaveParams = m_formulData1->OnSaveParams;
    doc->OnLoadParam = m_formulData1->OnLoadParam;
    return doc;
}

void TDocumentSet::DropDocument(TFormulData* Data)
{
    Data->SetActive(false);
    m_calcManager->DataDestroyed(Data);
    DocumentDropped(Data);
    m_documents->RemoveData(Data);
    takeOwned(Data);
}

std::unique_ptr<TFormulData> TDocumentSet::takeOwned(TFormulData* Data)
{
    const auto at = m_ownedAt.find(Data);
    if (at == m_ownedAt.end())
        return nullptr;
    std::unique_ptr<TFormulData> kept = std::move(*at->second);
    m_owned.erase(at->second);
    m_ownedAt.erase(at);
    return kept;
}

std::unique_ptr<TFormulData> TDocumentSet::ReleaseDocument(TFormulData* Data)
{
    std::unique_ptr<TFormulData> kept = takeOwned(Data);
    if (!kept)
        return nullptr;
    m_calcManager->DataDestroyed(Data);
    DocumentDropped(Data);
    m_documents->RemoveData(Data);
    return kept;
}

void TDocumentSet::CloseDocument(TFormulData* Data, bool)
{
    if (Data && Data != m_formulData1.get())
        DropDocument(Data);
}

void TDocumentSet::CloseAllDocuments()
{
    while (m_documents->Count() > 0)
        CloseDocument(m_documents->GetData(m_documents->Count() - 1), false);
    // Documents that never entered the list (a clashing ID) go as well.
    while (!m_owned.empty())
        CloseDocument(m_owned.back().get(), false);
    // a closed set has nothing left to save
    OwnModified = false;
    m_formulData1->ClearVariables();
    m_formulData1->SetCaption(QString());
}

std::vector<TFormulData*> TDocumentSet::DocumentsInSaveOrder() const
{
    // The documents in the order they were opened (the list itself is sorted by ID), each
    // after the documents it is attached to: a document waits until its main documents are
    // placed, and follows the last of them.
    std::vector<TFormulData*> opened;
    opened.reserve(m_owned.size());
    for (const auto& d : m_owned)
        if (m_documents->FindByID(d->GetID()) == d.get())
            opened.push_back(d.get());
    std::unordered_set<const TFormulData*> inSet(opened.begin(), opened.end()), placed;
    std::unordered_map<const TFormulData*, std::vector<TFormulData*>> waiting;
    std::vector<TFormulData*> order;
    order.reserve(opened.size());
    std::function<void(TFormulData*)> place = [&](TFormulData* Doc) {
        for (int m = 0; m < Doc->MainDataCount(); ++m)
            if (const TFormulData* main = Doc->GetMainData(m); main != Doc && inSet.count(main) && !placed.count(main)) {
                waiting[main].push_back(Doc);
                return;
            }
        if (!placed.insert(Doc).second)
            return;
        order.push_back(Doc);
        if (const auto it = waiting.find(Doc); it != waiting.end()) {
            const std::vector<TFormulData*> next = std::move(it->second);
            waiting.erase(it);
            for (TFormulData* d : next)
                place(d);
        }
    };
    for (TFormulData* doc : opened)
        place(doc);
    // documents whose main documents wait on each other keep the order they were opened in
    for (TFormulData* doc : opened)
        if (placed.insert(doc).second)
            order.push_back(doc);
    return order;
}

int TOpenResult::BoxFlags() const
{
    switch (Failure) {
    case TOpenFailure::NoFile:
    case TOpenFailure::Unreadable:
    case TOpenFailure::UnknownFormat:
    case TOpenFailure::OtherProgram: return MB::OK | MB::ICONERROR;
    case TOpenFailure::AlreadyOpen: return MB::OK | MB::ICONWARNING;
    default: return 0;
    }
}

// One open under way: what its steps share.
struct TDocumentSet::TOpening {
    QString FileName;
    bool Show = false;
    // The IDs of the documents an added set joins.
    QSet<QString> IdsBefore;
    // The documents read, in the order of their blocks.
    std::vector<TFormulData*> Opened;
    // A block's document has the ID of one the set held before.
    bool Clash = false;
};

TOpenResult TDocumentSet::OpenData(const QString& FileName, QStringList* Strings, const TOpenOptions& Options)
{
    OpenContainer.reset();
    if (!FileName.isEmpty() && !QFileInfo(FileName).isFile())
        return openFailure(TOpenFailure::NoFile, MissingFileText(FileName));
    TWaitCursor wait;
    const TDisplayHold hold(this);
    // the folders are read once for every block naming the same project (an open within an
    // open keeps the outer one's look-ups)
    const bool outerOpen = !m_projectFiles;
    if (outerOpen)
        m_projectFiles = std::make_unique<QHash<QString, QString>>();
    const auto forgetProjects = qScopeGuard([&] {
        if (outerOpen)
            m_projectFiles.reset();
    });

    if (!FileName.isEmpty())
        SetDocumentsDir(QFileInfo(FileName).absolutePath());
    TOpening open;
    open.FileName = FileName;
    open.Show = Options.Show;
    const int tabsBefore = ShownCount();
    const QString namedBefore = dataFileName(m_formulData1.get());
    if (Options.Add)
        for (int i = 0; i < m_documents->Count(); ++i)
            open.IdsBefore.insert(UpperCasePL(m_documents->GetData(i)->GetID()));
    else
        CloseAllDocuments();

    TOpenResult result;
    if (Strings) {
        result = readDataText(open, *Strings);
        if (!result.Ok())
            return result;
    } else {
        QStringList first;
        result = readFirstEntry(FileName, first);
        if (!result.Ok())
            return result;
        TDeclarationBlockInfo info = ReadDeclarationBlockInfo(first);
        if (!info.HasProjectSymbol)
            return openAsDefinition(FileName, first, Options);
        result = acceptDedication(FileName, info, first);
        if (!result.Ok())
            return result;
        result = readEntries(open, first);
        if (!result.Ok())
            return result;
    }
    m_formulData1->SetVariable(QStringLiteral("DataFileName"), Options.Add && tabsBefore > 0 ? namedBefore : FileName);
    if (!Strings) {
        OpenContainer.reset();
        SelectOpenedTab(Options.Add, tabsBefore);
    }

    if (open.Clash || openedTwice(open)) {
        for (TFormulData* doc : open.Opened)
            CloseDocument(doc, false);
        result.Failure = TOpenFailure::AlreadyOpen;
        result.Message = QStringLiteral("Dokumenty nie mogą zostać wczytane ponieważ niektóre z nich są już otwarte!");
        return result;
    }
    // A tie no return takes is opened as it is, and the user told: the set is his to mend.
    result.UntakenTies = finishOpen(open, Options);
    if (!result.UntakenTies.isEmpty())
        result.Warning += (result.Warning.isEmpty() ? QString() : QStringLiteral("\n"))
                          + result.UntakenTies.join(QLatin1Char('\n'));
    OwnModified = Options.Add;
    for (TFormulData* doc : open.Opened)
        doc->SetModified(false);
    return result;
}

TOpenResult TDocumentSet::ReopenData(QStringList& Strings, const TOpenOptions& Options, bool Modified)
{
    // where the set is stored
    const QString names[] = {QStringLiteral("DataFileName"), QStringLiteral("DBFormulName")};
    QVariant stored[std::size(names)];
    for (size_t i = 0; i < std::size(names); ++i)
        stored[i] = m_formulData1->GetVariable(names[i]);
    const QString caption = m_formulData1->Caption, userCaption = m_formulData1->UserCaption;
    TOpenOptions replacing = Options;
    replacing.Add = false;
    const TOpenResult result = OpenData(QString(), &Strings, replacing);
    for (size_t i = 0; i < std::size(names); ++i)
        if (stored[i].isValid())
            m_formulData1->SetVariable(names[i], stored[i]);
    m_formulData1->SetCaption(caption);
    m_formulData1->SetUserCaption(userCaption);
    OwnModified = Modified;
    return result;
}

int TDocumentSet::openBlock(TOpening& Open, const QStringList& Lines)
{
    m_noDefinition.clear();
    TFormulData* doc = NewDocument(Open.Show);
    int read = 0;
    try {
        read = LoadBlock(doc, Lines, Open.FileName, Open.Show);
    } catch (...) {
        CloseDocument(doc, false);
        throw;
    }
    if (read == 0) {
        CloseDocument(doc, false);
        return 0;
    }
    Open.Opened.push_back(doc);
    if (!Open.IdsBefore.isEmpty() && Open.IdsBefore.contains(UpperCasePL(DeclarationBlockDocumentId(Lines))))
        Open.Clash = true;
    return read;
}

TOpenResult TDocumentSet::readDataText(TOpening& Open, QStringList& Strings)
{
    while (true) {
        // Blank lines between blocks carry nothing.
        while (!Strings.isEmpty() && Strings.constFirst().trimmed().isEmpty())
            Strings.removeFirst();
        if (Strings.isEmpty())
            return {};
        const int read = openBlock(Open, Strings);
        if (read == 0)
            return openFailure(TOpenFailure::NoDefinition, m_noDefinition);
        Strings.erase(Strings.begin(), Strings.begin() + std::min<qsizetype>(read, Strings.size()));
    }
}

TOpenResult TDocumentSet::readFirstEntry(const QString& FileName, QStringList& First)
{
    // a file that cannot be read at all (no read permission, a disk error) says why, not that
    // another program holds it or its format is unknown; a pipe is not waited on
    const int probe = FileLayer().Open(FileName, O_RDONLY | O_NONBLOCK, 0);
    if (probe < 0)
        return openFailure(TOpenFailure::Unreadable,
                           QStringLiteral("Nie można odczytać pliku %1: %2.").arg(FileName, ReadErrorText(-probe)));
    FileLayer().Close(probe);
    try {
        OpenContainer = std::make_unique<TZQFFile>(FileName, false, true);
        if (OpenContainer->EntryCount == 0)
            throw EQelError(unknownFormat(FileName));
        QString entry;
        OpenContainer->ReadNextStrings(First, entry);
    } catch (const EQelError& e) {
        // a container that inflates past its bound is no set of the program's: said as such
        const bool tooLarge = OpenContainer && OpenContainer->InflatedTotal() >= TZQFFile::MaxInflatedTotal;
        OpenContainer.reset();
        if (tooLarge)
            return openFailure(TOpenFailure::Unreadable, e.message());
        // a set's data text is read by the batch road, not opened as a set's file
        if (ReadBatchText(FileName).Error.isEmpty())
            return openFailure(TOpenFailure::Unreadable,
                               QStringLiteral("Plik %1 jest tekstem danych zestawu, nie plikiem zestawu: tekst danych "
                                              "wczytuje przełącznik DTX= (DTX=%1 CALC=1 DTXOUT=wynik.txt HIDE=1).")
                                   .arg(FileName));
        return openFailure(TOpenFailure::Unreadable, unknownFormat(FileName));
    }
    return {};
}

TOpenResult TDocumentSet::openAsDefinition(const QString& FileName, const QStringList& First,
                                           const TOpenOptions& Options)
{
    OpenContainer.reset();
    if (First.isEmpty() || !First.constFirst().startsWith(QLatin1String(".INF_V")))
        return openFailure(TOpenFailure::UnknownFormat, unknownFormat(FileName));
    if (!LoadDefinition(QFileInfo(FileName).absoluteFilePath(), nullptr, {.Add = Options.Add, .Show = Options.Show}))
        return openFailure(TOpenFailure::NoProject, QString());
    return {};
}

TOpenResult TDocumentSet::acceptDedication(const QString& FileName, TDeclarationBlockInfo& Info,
                                           const QStringList& First)
{
    if (IsAcceptedDedicationId(Info.DedicationId))
        return {};
    const qint64 position = OpenContainer->GetPosition();
    OpenContainer.reset();
    const int answer = AskDedication(FileName, Info.DedicationId, Info.DedicationName, First);
    if (answer == 2) {
        OpenContainer = std::make_unique<TZQFFile>(FileName, false);
        OpenContainer->SetPosition(position);
        return {};
    }
    if (answer != 0)
        return openFailure(TOpenFailure::Cancelled, QString());
    return openFailure(TOpenFailure::OtherProgram,
                       !Info.DedicationId.isEmpty()
                           ? QStringLiteral("Dane z pliku %1 są przeznaczone dla programu \"%2\". \n\nAby otworzyć plik "
                                            "uruchom program \"%2\".")
                                 .arg(FileName, Info.DedicationName)
                           : QStringLiteral("Dane z pliku %1 nie są przeznaczone dla programu \"%2\"!")
                                 .arg(FileName, GetDedicationName()));
}

TOpenResult TDocumentSet::readEntries(TOpening& Open, const QStringList& First)
{
    // A damaged entry costs its own document only: the others open, and the user is told
    // which documents are missing (the first entry names the set's symbols in order).
    const bool cutShort = OpenContainer->EntryCount < 0;
    const QStringList symbols = declarationSetSymbols(First);
    const auto documentName = [&](int Entry) { return symbols.value(Entry, QStringLiteral("nr %1").arg(Entry + 1)); };
    QStringList lost;
    QString damage;
    QStringList lines = First;
    bool damaged = OpenContainer->ErrorCode == 30;
    bool haveLines = true;
    int entries = 1;
    for (;; ++entries) {
        if (haveLines) {
            if (damaged)
                lines << QStringLiteral("[PARAM]")
                      << QStringLiteral("Err3=W odczytanych danych dokumentu stwierdzono uszkodzenia lub celowe zmiany!");
            if (openBlock(Open, lines) == 0) {
                OpenContainer.reset();
                return openFailure(TOpenFailure::NoDefinition, m_noDefinition);
            }
            if (!lines.isEmpty() && lines.constFirst() == QLatin1String("[D3I]"))
                break;
        }
        if ((!cutShort && entries >= OpenContainer->EntryCount) || OpenContainer->Eof())
            break;
        const qint64 start = OpenContainer->GetPosition();
        QString entry;
        try {
            OpenContainer->ErrorCode = 0;
            OpenContainer->ReadNextStrings(lines, entry);
            damaged = OpenContainer->ErrorCode != 0;
            haveLines = true;
        } catch (const EQelError& e) {
            damage = e.message();
            lost << QStringLiteral("%1 (dane \"%2\" uszkodzone)").arg(documentName(entries), entry);
            haveLines = false;
            if (!OpenContainer->SkipToNextEntry(start + 1)) {
                ++entries;
                break;
            }
        }
    }
    for (int i = entries; i < symbols.size(); ++i)
        lost << QStringLiteral("%1 (brak w pliku)").arg(documentName(i));
    if (cutShort && damage.isEmpty())
        damage = QStringLiteral("Uszkodzony plik %1 - brak poprawnego zakończenia pliku !").arg(Open.FileName);
    TOpenResult result;
    if (!lost.isEmpty() || cutShort)
        result.Warning = damage + QStringLiteral("\n")
                         + (lost.isEmpty() ? QStringLiteral("Dokumenty mogą być niekompletne.")
                                           : QStringLiteral("Nie wczytano dokumentów: ") + lost.join(QStringLiteral(", "))
                                                 + QLatin1Char('.'));
    return result;
}

bool TDocumentSet::openedTwice(const TOpening& Open) const
{
    if (Open.Opened.empty())
        return false;
    QHash<QString, int> documentsOfId;
    QSet<const TFormulData*> inSet;
    for (int i = 0; i < m_documents->Count(); ++i) {
        ++documentsOfId[UpperCasePL(m_documents->GetData(i)->GetID())];
        inSet.insert(m_documents->GetData(i));
    }
    for (TFormulData* doc : Open.Opened)
        if (documentsOfId.value(UpperCasePL(doc->GetID())) > (inSet.contains(doc) ? 1 : 0))
            return true;
    return false;
}

QStringList TDocumentSet::finishOpen(const TOpening& Open, const TOpenOptions& Options)
{
    const QStringList untaken = ResolveDocumentLinks();
    AttachEngines();
    const bool calculate = !BeforeCalculate || BeforeCalculate(Open.Opened);
    if (Options.Calculate && calculate)
        Calculate(Open.Opened, Options.SuggestOnly);
    return untaken;
}

void TDocumentSet::Calculate(const std::vector<TFormulData*>& Documents, bool SuggestOnly)
{
    RelinkEachLinkedDatas(Documents);
    QList<TCustomFormulCalc*> engines;
    for (TFormulData* doc : Documents)
        if (TCustomFormulCalc* calc = m_calcManager->CalcOfData(doc))
            engines << calc;
    if (!engines.isEmpty())
        m_calcManager->Recalculate(nullptr, {.ReportChecks = AllErrors(), .Full = true, .SuggestOnly = SuggestOnly},
                                   &engines);
}

int TDocumentSet::LoadBlock(TFormulData* D, const QStringList& Lines, const QString& FileName, bool Show)
{
    const TDeclarationBlockInfo info = ReadDeclarationBlockInfo(Lines);
    const QString symbol = UpperCasePL(info.ProjectSymbol);
    QString project = UpperCasePL(info.ProjectFileName);
    if (project.isEmpty())
        project = symbol + DefinitionExt;

    const auto readData = [&] {
        TCustomFormulCalc* calc = m_calcManager->CreateCalc(D, true);
        const int read = D->LoadDataFromStrings(&Lines, {.KeepSettings = true});
        if (calc)
            calc->SetAliasSymbol(D->GetAlias());
        return read;
    };

    if (!D->FormSymbol.isEmpty() && SameTextPL(D->FormSymbol, symbol)) {
        const int read = readData();
        D->SetVariable(QStringLiteral("DataFileName"), FileName);
        D->SetModified(false);
        D->SetActive(true);
        DocumentReloaded();
        return read;
    }

    D->SetActive(false);
    QString definition = knownDefinition(project, m_projectFiles.get());
    bool chosen = false;
    if (definition.isEmpty()) {
        definition = ChooseDefinitionFile(symbol, ProjectNamePart(project));
        if (definition.isEmpty()) {
            m_noDefinition = noDefinition(symbol, project);
            return 0;
        }
        chosen = true;
    }
    LoadDefinition(definition, D, {.Show = Show, .KeepFolders = !chosen});
    if (!symbol.isEmpty() && (D->Messages().HasKind(TMessageKind::Reserved10) || !SameTextPL(D->FormSymbol, symbol)))
        ShowMessageBox(QStringLiteral("Symbol wzoru formularza i symbol danych nie zgadzają się!"), kCaption,
                       MB::OK | MB::ICONERROR);
    const int read = readData();
    D->SetModified(false);
    return read;
}

QString TDocumentSet::knownDefinition(const QString& Project, QHash<QString, QString>* Found)
{
    // The file names only the project, never a folder: it is looked for in the definitions
    // folder, beside the program and among the program's resources.
    const QStringList folders{GetDefinitionsDir(false), GetProgramDir()};
    const auto lookUp = [&] {
        const QString file = FindDeclarationProjectFile(Project, folders);
        if (!file.isEmpty())
            return file;
        return RCDataExists(ProjectNamePart(Project)) ? ProjectNamePart(Project) : QString();
    };
    if (!Found)
        return lookUp();
    const QString key = folders.join(QLatin1Char('\n')) + QLatin1Char('\n') + Project;
    if (const auto found = Found->constFind(key); found != Found->cend())
        return *found;
    return *Found->insert(key, lookUp());
}

QString TDocumentSet::UnknownDefinition(const QStringList& Strings)
{
    int block = 0;
    for (qsizetype at = 0; at < Strings.size();) {
        if (Strings.at(at).trimmed().isEmpty()) {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < Strings.size() && UpperCasePL(Strings.at(end)) != QLatin1String(EndDataLine))
            ++end;
        const TDeclarationBlockInfo info = ReadDeclarationBlockInfo(Strings.mid(at, end - at));
        ++block;
        // a text that names no form is no set at all: there is no symbol to look for
        if (info.ProjectSymbol.trimmed().isEmpty() && info.ProjectFileName.trimmed().isEmpty())
            return QStringLiteral("To nie jest tekst danych zestawu: blok %1 nie podaje formularza (brak wiersza "
                                  "\"ProjectSymbol=\").")
                .arg(block);
        const QString symbol = UpperCasePL(info.ProjectSymbol);
        const QString project = info.ProjectFileName.isEmpty() ? symbol + DefinitionExt : UpperCasePL(info.ProjectFileName);
        if (knownDefinition(project, nullptr).isEmpty())
            return noDefinition(symbol, project);
        at = end + 1;
    }
    return QString();
}

QString TDocumentSet::noDefinition(const QString& Symbol, const QString& Project)
{
    return QStringLiteral("Nie znalazłem definicji dokumentu o symbolu %1 (plik %2).").arg(Symbol, ProjectNamePart(Project));
}

TFormulData* TDocumentSet::LoadDefinition(const QString& FileName, TFormulData* Data, TDefinitionLoadOptions Options)
{
    const bool Add = Options.Add, Calculate = Options.Calculate, Show = Options.Show, KeepFolders = Options.KeepFolders;
    TWaitCursor wait;
    if (!KeepFolders && FileName.contains(QLatin1Char('/')))
        SetDefinitionsDir(QFileInfo(FileName).absolutePath());
    const TDefinitionProject project = ReadDefinitionProject(FileName);
    if (!project.Found)
        return nullptr;
    const TDisplayHold hold(this);

    std::vector<TFormulData*> made;
    std::vector<TFormulData*> byDefinition;
    bool closed = false;
    for (const TDefinitionText& definition : project.Definitions) {
        TFormulData* doc = Data;
        if (!doc) {
            if (!Add && !closed) {
                CloseAllDocuments();
                closed = true;
            }
            doc = NewDocument(Show);
        }
        if (std::find(made.begin(), made.end(), doc) == made.end())
            made.push_back(doc);
        byDefinition.push_back(doc);
        addMessages(doc, definition.Messages);
        doc->SetActive(false);
        doc->SetVariable(QStringLiteral("ProjectFileName"), FileName);
        doc->SetVariable(QStringLiteral("DataFileName"), QString());
        if (!Add)
            m_formulData1->SetVariable(QStringLiteral("DataFileName"), QString());
        doc->LoadDefinition(definition, 1);
        const QString prefix = definition.UserMade ? QStringLiteral("User") : QString();
        doc->SetVariable(prefix + QStringLiteral("ProjectId"), project.FileId);
        doc->SetVariable(prefix + QStringLiteral("ProjectDate"), definition.Date);
    }

    // Help files go to the documents of every form symbol they name.
    for (const TProjectBlock& block : project.OtherBlocks) {
        if (block.Kind != QLatin1String(".HTA_") && block.Kind != QLatin1String(".HTM_"))
            continue;
        std::vector<TFormulData*> owners;
        for (const QString& symbol : SplitDelimitedText(block.Item(QStringLiteral("S")), QLatin1Char(','), QLatin1Char('"'))) {
            const auto it = std::find_if(made.begin(), made.end(), [&](TFormulData* d) {
                return SameTextPL(d->FormSymbol, symbol);
            });
            if (it == made.end()) {
                owners.clear();
                break;
            }
            owners.push_back(*it);
        }
        const QString name = block.Item(QStringLiteral("N"));
        for (TFormulData* doc : owners) {
            addMessages(doc, block.Messages);
            doc->SetVariable(QStringLiteral("HelpDate"), block.Item(QStringLiteral("D")));
            doc->SetVariable(QStringLiteral("HelpId"), project.FileId);
            if (name.isEmpty())
                continue;
            // One reference per document: each releases the file when it goes.
            QByteArray content = block.Content;
            QBuffer stream(&content);
            stream.open(QIODevice::ReadOnly);
            PutMemFile(name, stream);
            doc->AddMemBufferName(name);
        }
    }

    for (TFormulData* doc : made)
        SetUpLoadedDocument(doc, Show);
    // the other documents of the set keep the engines they have
    AttachEngines(made);
    if (Calculate) {
        const TCalcRound round(*m_calcManager);
        for (TFormulData* doc : made)
            if (TCustomFormulCalc* calc = m_calcManager->CalcOfData(doc))
                calc->Recalc(nullptr, {.ReportChecks = AllErrors(), .Full = true});
    }
    for (TFormulData* doc : made)
        doc->SetModified(false);
    return project.Result >= 0 ? byDefinition[size_t(project.Result)] : nullptr;
}

namespace {

TAttachmentTakers& attachmentTakers()
{
    static TAttachmentTakers takers;
    return takers;
}

} // namespace

void InstallAttachmentTakers(TAttachmentTakers Takers)
{
    attachmentTakers() = std::move(Takers);
}

namespace {

// The returns that take an attachment of Attachment's form, looked up once for all its ties;
// empty when every tie of it is taken (no table, or a form the table does not know).
QStringList takersOf(const TFormulData* Attachment)
{
    const TAttachmentTakers& takers = attachmentTakers();
    return takers && Attachment ? takers(Attachment->FormSymbol) : QStringList();
}

QString untakenTie(const TFormulData* Attachment, const QStringList& Takers, const TFormulData* Main)
{
    if (Takers.isEmpty() || !Main || Takers.contains(Main->FormSymbol, Qt::CaseInsensitive))
        return QString();
    return QStringLiteral("Załącznik %1 jest dołączony do %2, który go nie przyjmuje: ten załącznik dołącza się do %3.")
        .arg(BatchDocumentName(Attachment), BatchDocumentName(Main), Takers.join(QStringLiteral(" lub ")));
}

} // namespace

QString UntakenTie(const TFormulData* Attachment, const TFormulData* Main)
{
    return Main ? untakenTie(Attachment, takersOf(Attachment), Main) : QString();
}

QStringList UntakenTies(const std::vector<TFormulData*>& Documents)
{
    QStringList lines;
    for (const TFormulData* doc : Documents) {
        if (doc->MainDataCount() == 0)
            continue;
        const QStringList takers = takersOf(doc);
        for (int m = 0; m < doc->MainDataCount(); ++m)
            if (const QString line = untakenTie(doc, takers, doc->GetMainData(m)); !line.isEmpty())
                lines << line;
    }
    return lines;
}

namespace {

TAttachmentAliases& attachmentAliases()
{
    static TAttachmentAliases aliases;
    return aliases;
}

// The copy number Alias has under Pattern ("PITB_Z2" under "PITB_Z%n": 2); 1 for a single
// alias that is the pattern itself; 0 when it is none of them.
int copyOf(const QString& Alias, const TAttachmentAlias& Use)
{
    const qsizetype at = Use.Pattern.indexOf(QLatin1String("%n"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return Alias.compare(Use.Pattern, Qt::CaseInsensitive) == 0 ? 1 : 0;
    const QStringView before = QStringView(Use.Pattern).left(at), after = QStringView(Use.Pattern).mid(at + 2);
    if (Alias.size() <= before.size() + after.size() || !Alias.startsWith(before, Qt::CaseInsensitive)
        || !Alias.endsWith(after, Qt::CaseInsensitive))
        return 0;
    const QStringView digits = QStringView(Alias).mid(before.size(), Alias.size() - before.size() - after.size());
    if (digits.size() > 3 || digits.front() == u'0')
        return 0;
    int n = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
        n = n * 10 + (c.unicode() - '0');
    }
    return Use.MaxCopies > 0 && n > Use.MaxCopies ? 0 : n;
}

// "PITB_Z1 do PITB_Z5", or the single alias.
QString aliasesOf(const TAttachmentAlias& Use)
{
    if (!Use.Pattern.contains(QLatin1String("%n"), Qt::CaseInsensitive))
        return Use.Pattern;
    const QString first = ExpandAliasNumber(Use.Pattern, 1);
    if (Use.MaxCopies == 1)
        return first;
    if (Use.MaxCopies <= 0)
        return first + QStringLiteral(", ") + ExpandAliasNumber(Use.Pattern, 2) + QStringLiteral(", ...");
    return first + QStringLiteral(" do ") + ExpandAliasNumber(Use.Pattern, Use.MaxCopies);
}

// The aliases Symbol takes in a return of alias Return, or in any return (with the returns);
// with Alone, those a return one person files takes.
QString aliasesTaken(const std::vector<TAttachmentAlias>& Uses, const QString& Return, bool Alone = false)
{
    QStringList taken;
    for (const TAttachmentAlias& use : Uses) {
        if (Return.isNull())
            taken << QStringLiteral("%1 (w %2)").arg(aliasesOf(use), use.Returns.join(QStringLiteral(", ")));
        else if (use.Returns.contains(Return, Qt::CaseInsensitive)
                 && !(Alone && use.JointReturns.contains(Return, Qt::CaseInsensitive)))
            taken << aliasesOf(use);
    }
    return taken.join(Return.isNull() ? QStringLiteral("; ") : QStringLiteral(" lub "));
}

TOnePersonReturn& onePersonReturn()
{
    static TOnePersonReturn onePerson;
    return onePerson;
}

} // namespace

void InstallAttachmentAliases(TAttachmentAliases Aliases)
{
    attachmentAliases() = std::move(Aliases);
}

void InstallOnePersonReturn(TOnePersonReturn OnePerson)
{
    onePersonReturn() = std::move(OnePerson);
}

namespace {

// "2 (PITO_18A, ID=A), 3 (PITO_18A, ID=B) i 4 (PITO_18A, ID=C)": the blocks one by one (Last
// before the last of them), and of many the first few and how many there are (ten thousand
// PIT/O under one alias make no line of a quarter of a megabyte).
QString listOfMany(const QStringList& Names, const QString& Last = QStringLiteral(" i "))
{
    constexpr qsizetype shown = 5;
    if (Names.size() < 2)
        return Names.join(QString());
    if (Names.size() <= shown + 1)
        return QStringList(Names.begin(), Names.end() - 1).join(QStringLiteral(", ")) + Last + Names.back();
    return QStringLiteral("%1 i jeszcze %2 (wszystkich: %3)")
        .arg(QStringList(Names.begin(), Names.begin() + shown).join(QStringLiteral(", ")))
        .arg(Names.size() - shown)
        .arg(Names.size());
}

// What the passes over a set's ties read: the blocks of the text in their order, their IDs as
// typed, each ID's first block (which a tie to the ID names, as the reader takes it) and who is
// who (TSetPersons). Each pass tells one rule of the ties.
class TTieSet {
public:
    TTieSet(const std::vector<TFormulData*>& Documents, const QStringList& Ids)
        : Documents(Documents), Count(Documents.size()), m_ids(Ids), m_table(attachmentAliases()),
          Persons(Documents, [this](const TFormulData* D) { return !UsesOf(D).empty(); })
    {
        for (size_t d = 0; d < Count; ++d)
            if (const QString id = UpperCasePL(IdOf(d)); !id.isEmpty() && !ById.contains(id))
                ById.insert(id, d);
    }

    const std::vector<TFormulData*>& Documents;
    const size_t Count;

private:
    const QStringList& m_ids;
    const TAttachmentAliases& m_table;

public:
    const TSetPersons Persons;
    QHash<QString, size_t> ById;

    // the aliases an attachment's form takes; none for a return's form
    const std::vector<TAttachmentAlias>& UsesOf(const TFormulData* Doc) const
    {
        static const std::vector<TAttachmentAlias> none;
        return m_table ? m_table(Doc->FormSymbol) : none;
    }
    QString IdOf(size_t D) const { return D < size_t(m_ids.size()) ? m_ids[qsizetype(D)] : Documents[D]->GetID(); }
    // the block an ID names; Count when none
    size_t Named(const QString& Id) const { return ById.value(UpperCasePL(Id), Count); }
    // "2 (PITO_18A, ID=ULGI)"
    QString BlockName(size_t D) const { return BatchBlockName(qsizetype(D), Documents[D]->FormSymbol, IdOf(D)); }
    // "PIT36_18 (ID=ZEZNANIE)"
    QString ReturnName(const TFormulData* Return) const
    {
        const size_t at = Persons.IndexOf(Return);
        return QStringLiteral("%1 (ID=%2)").arg(Return->GetAlias(), BatchParamShown(at < Count ? IdOf(at) : Return->GetID()));
    }
    // what the block's typed MDID or LDID lines name: the key ("MDID1"), the value and its block
    struct TTie {
        QString Key;
        QString Id;
        size_t Block;
    };
    std::vector<TTie> TiesOf(size_t D) const
    {
        std::vector<TTie> ties;
        const TFormulData* doc = Documents[D];
        for (int m = 0; m < doc->MainDataIDCount(); ++m)
            ties.push_back({QStringLiteral("MDID%1").arg(m + 1), doc->GetMainDataID(m), Named(doc->GetMainDataID(m))});
        for (int l = 0; l < doc->LinkedDataIDCount(); ++l)
            ties.push_back({QStringLiteral("LDID%1").arg(l + 1), doc->GetLinkedDataID(l), Named(doc->GetLinkedDataID(l))});
        return ties;
    }
    // whether block A's MDID names block B: A is B's attachment
    bool TiedTo(size_t A, size_t B) const
    {
        const TFormulData* doc = Documents[A];
        for (int m = 0; m < doc->MainDataIDCount(); ++m)
            if (Named(doc->GetMainDataID(m)) == B)
                return true;
        return false;
    }
};

// Each block needs an ID of its own: of blocks under one ID, a tie to the ID names the first.
void sameIdPass(const TTieSet& Set, TTieFindings& Result)
{
    std::map<size_t, QStringList> later;
    for (size_t d = 0; d < Set.Count; ++d)
        if (const size_t first = Set.Named(Set.IdOf(d)); first < d)
            later[first] << Set.BlockName(d);
    for (const auto& [first, names] : later)
        Result.SameId << QStringLiteral("Bloki %1 mają ten sam identyfikator ID=%2: każde zeznanie i każdy załącznik "
                                        "potrzebuje w zestawie własnego ID, bo MDID1 i LDID1 wskazują blok po jego ID, "
                                        "a ten ID wskazałby tylko blok %3. Nadaj każdemu z nich inne ID, a w MDID1 "
                                        "załączników wpisz ID zeznania, do którego należą.")
                             .arg(listOfMany(QStringList{Set.BlockName(first)} << names),
                                  BatchParamShown(Set.IdOf(first)), QString::number(first + 1));
}

// A block tied (MDID) or linked (LDID) to itself, or a return to its own attachment: the tie
// would be dropped, or leave the return and its attachment each the other's attachment.
void selfTiePass(const TTieSet& Set, TTieFindings& Result)
{
    for (size_t d = 0; d < Set.Count; ++d) {
        const bool attachment = !Set.UsesOf(Set.Documents[d]).empty();
        for (const TTieSet::TTie& tie : Set.TiesOf(d)) {
            const bool linked = tie.Key.startsWith(QLatin1Char('L'));
            QString what;
            if (tie.Block == d)
                what = QStringLiteral("ten sam blok");
            else if (!attachment && tie.Block < Set.Count && Set.TiedTo(tie.Block, d))
                what = QStringLiteral("blok %1, załącznik dołączony (MDID) do tego zeznania").arg(Set.BlockName(tie.Block));
            else
                continue;
            const QString advice = linked ? QStringLiteral("W LDID wpisuje się ID innego zeznania tej samej osoby albo "
                                                           "zeznania współmałżonka: usuń ten wiersz albo wpisz w nim ID "
                                                           "tamtego zeznania.")
                                   : attachment ? QStringLiteral("Wpisz w %1 identyfikator (ID) zeznania, do którego "
                                                                 "załącznik należy.")
                                                      .arg(tie.Key)
                                                : QStringLiteral("Zeznania nie dołącza się (MDID) do innego bloku: usuń "
                                                                 "ten wiersz.");
            Result.SelfTie << QStringLiteral("Blok %1: %2=%3 wskazuje %4, a blok nie może być %5, więc program "
                                             "pominąłby to, co wpisano. %6")
                                  .arg(Set.BlockName(d), tie.Key, BatchParamShown(tie.Id), what,
                                       linked ? QStringLiteral("powiązany sam ze sobą ani ze swoim załącznikiem")
                                              : QStringLiteral("dołączony sam do siebie ani do swojego załącznika"),
                                       advice);
        }
    }
}

// One person files one return of a form: two returns of one form on one side of a group of
// linked returns (the spouse's alias left out or mistyped; another client's return linked; a
// couple copied from another, the wife's link left naming the first couple's husband) would
// each count the other's attachments, the couple's PIT/D in both, and the other side's returns
// would take one of them for the spouse's.
void onePersonPass(const TTieSet& Set, TTieFindings& Result)
{
    std::map<std::pair<size_t, QString>, size_t> formOf;
    for (size_t d = 0; d < Set.Count; ++d) {
        if (!Set.Persons.IsReturn(d) || Set.Persons.GroupReturns(d).size() < 2)
            continue;
        const auto [at, added] = formOf.try_emplace({Set.Persons.Person(d), UpperCasePL(Set.Documents[d]->FormSymbol)}, d);
        if (added)
            continue;
        const size_t first = at->second;
        const QString symbol = Set.Documents[d]->FormSymbol;
        const QString head = QStringLiteral("Bloki %1 i %2 to zeznania %3 powiązane (LDID) jak zeznania jednej osoby "
                                            "(ALIAS=%4 i ALIAS=%5), a jedna osoba składa jedno zeznanie %3, więc każde "
                                            "z nich policzyłoby załączniki drugiego (wspólny PIT/D w obu).")
                                 .arg(Set.BlockName(first), Set.BlockName(d), symbol,
                                      BatchParamShown(Set.Documents[first]->GetAlias()),
                                      BatchParamShown(Set.Documents[d]->GetAlias()));
        if (!Set.Persons.Spouse(d)) {
            Result.LinkedAsOnePerson << head + QStringLiteral(" Zeznanie małżonka ma ALIAS=%1_M; zeznań osób, które nie "
                                                              "są małżonkami, nie wiąże się: usuń ich LDID.")
                                                   .arg(symbol);
            continue;
        }
        // two spouses' returns: what each is linked to
        QStringList links;
        for (const size_t r : {first, d})
            for (const TTieSet::TTie& tie : Set.TiesOf(r))
                if (tie.Key.startsWith(QLatin1Char('L')) && tie.Block < Set.Count)
                    links << QStringLiteral("blok %1: %2=%3").arg(QString::number(r + 1), tie.Key, BatchParamShown(tie.Id));
        Result.LinkedAsOnePerson
            << head
                   + QStringLiteral(" Oba są zeznaniami małżonka w jednej grupie powiązanych zeznań%1, więc zeznania "
                                    "współmałżonka wskazałyby jako małżonka tylko jedno z nich. Zeznanie małżonka wiąże "
                                    "się (LDID) z zeznaniem swojego współmałżonka, a zeznań różnych klientów nie wiąże "
                                    "się: w zeznaniu skopiowanym od innego klienta wpisz w LDID ID zeznania jego "
                                    "współmałżonka.")
                         .arg(links.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(listOfMany(links)));
    }
}

// A copy of an attachment counted by a return: its alias's pattern and number, and its block.
struct TCopy {
    const TFormulData* Return;
    const TAttachmentAlias* Use;
    int N;
    size_t Block;
};

// Each attachment is tied to a return that takes it, under an alias the return counts: the
// copies the returns count, and what no return would count.
std::vector<TCopy> placedPass(const TTieSet& Set, TTieFindings& Result)
{
    std::vector<TCopy> copies;
    for (size_t d = 0; d < Set.Count; ++d) {
        const TFormulData* doc = Set.Documents[d];
        const std::vector<TAttachmentAlias>& uses = Set.UsesOf(doc);
        if (doc->MainDataCount() == 0) {
            if (uses.empty())
                continue;
            const QString typed = doc->MainDataIDCount() == 0 ? QString() : doc->GetMainDataID(0);
            // a tie to itself is told as such
            if (doc->MainDataIDCount() > 0 && Set.Named(typed) == d)
                continue;
            QString why = doc->MainDataIDCount() == 0
                              ? QStringLiteral("brak MDID1")
                              : QStringLiteral("MDID1=%1 nie wskazuje żadnego bloku zestawu").arg(BatchParamShown(typed));
            // an ID typed with blanks around it names no block: the blanks are part of it
            if (typed != typed.trimmed() && Set.ById.contains(UpperCasePL(typed.trimmed())))
                why += QStringLiteral(" (bez odstępów: MDID1=%1)").arg(typed.trimmed());
            Result.Unplaced << QStringLiteral("Blok %1: %2, więc załącznik nie należy do żadnego zeznania i nic z niego "
                                              "nie zostanie policzone. Wpisz w MDID1 identyfikator (ID) zeznania, do "
                                              "którego należy, a w ALIAS jego rolę: %3.")
                                   .arg(Set.BlockName(d), why, aliasesTaken(uses, QString()));
            continue;
        }
        const QStringList takers = takersOf(doc);
        for (int m = 0; m < doc->MainDataCount(); ++m) {
            const TFormulData* main = doc->GetMainData(m);
            // a tie no return takes is told as such, and its alias is not looked at
            if (const QString line = untakenTie(doc, takers, main); !line.isEmpty()) {
                Result.Untaken << QStringLiteral("Blok %1: %2").arg(Set.BlockName(d), line);
                continue;
            }
            if (uses.empty())
                continue;
            const QString returnAlias = main->GetAlias();
            const TAttachmentAlias* placed = nullptr;
            int n = 0;
            for (const TAttachmentAlias& use : uses)
                if (use.Returns.contains(returnAlias, Qt::CaseInsensitive) && (n = copyOf(doc->Alias(), use)) > 0) {
                    placed = &use;
                    break;
                }
            // a spouse's attachment of a joint return, in a return one person files, is counted
            // nowhere, and is no alias to advise for it either
            const bool jointOnly = placed && placed->JointReturns.contains(returnAlias, Qt::CaseInsensitive);
            const QString alone = (!placed || jointOnly) && onePersonReturn() ? onePersonReturn()(main) : QString();
            if (placed && !(jointOnly && !alone.isEmpty())) {
                copies.push_back({main, placed, n, d});
                continue;
            }
            const QString taken = aliasesTaken(uses, returnAlias, !alone.isEmpty());
            // a block without ALIAS takes its form symbol as its alias
            const bool noAlias = doc->Alias().isEmpty() || doc->Alias().compare(doc->FormSymbol, Qt::CaseInsensitive) == 0;
            const QString why = noAlias ? QStringLiteral("brak ALIAS")
                          : placed
                              ? QStringLiteral("ALIAS=%1 jest aliasem załącznika małżonka, który uwzględnia tylko "
                                               "zeznanie wspólne małżonków, a %2 to zeznanie jednej osoby (%3)")
                                    .arg(BatchParamShown(doc->Alias()), returnAlias, alone)
                              : QStringLiteral("ALIAS=%1 nie jest aliasem %2 w %3")
                                    .arg(BatchParamShown(doc->Alias()), doc->FormSymbol, returnAlias);
            Result.Unplaced << QStringLiteral("Blok %1 dołączony do %2: %3, więc zeznanie go nie uwzględni. %4")
                                   .arg(Set.BlockName(d), Set.ReturnName(main), why,
                                        taken.isEmpty() ? QStringLiteral("%1 nie przyjmuje %2 pod żadnym aliasem.")
                                                              .arg(returnAlias, doc->FormSymbol)
                                                        : QStringLiteral("Wpisz w ALIAS: %1.").arg(taken));
        }
    }
    return copies;
}

// Copies of one pattern in one return are numbered from 1 on, each number once: a gap leaves
// the later ones uncounted, and of two blocks under one alias the return counts one.
void copiesPass(const TTieSet& Set, std::vector<TCopy> Copies, TTieFindings& Result)
{
    // the return each block comes after in the text (its own, for a return)
    std::vector<size_t> after(Set.Count, Set.Count);
    for (size_t d = 0, last = Set.Count; d < Set.Count; ++d) {
        if (Set.Persons.IsReturn(d))
            last = d;
        after[d] = last;
    }
    std::stable_sort(Copies.begin(), Copies.end(), [](const TCopy& A, const TCopy& B) {
        return std::tie(A.Return, A.Use, A.N) < std::tie(B.Return, B.Use, B.N);
    });
    for (size_t i = 0; i < Copies.size();) {
        size_t end = i;
        while (end < Copies.size() && Copies[end].Return == Copies[i].Return && Copies[end].Use == Copies[i].Use)
            ++end;
        int expected = 1;
        for (size_t c = i; c < end;) {
            size_t same = c;
            QStringList blocks;
            // the blocks of one number, and whether they come after returns of different persons
            QStringList where;
            bool people = false;
            const size_t first = after[Copies[c].Block];
            for (; same < end && Copies[same].N == Copies[c].N; ++same) {
                const size_t block = Copies[same].Block, own = after[block];
                blocks << Set.BlockName(block);
                if (own < Set.Count)
                    where << QStringLiteral("blok %1 po bloku %2").arg(QString::number(block + 1), Set.BlockName(own));
                people = people || (own < Set.Count && first < Set.Count && Set.Persons.Person(own) != Set.Persons.Person(first));
            }
            if (blocks.size() > 1)
                for (size_t b = c; b < same; ++b)
                    Result.SharedDocuments.push_back(Set.Documents[Copies[b].Block]);
            const TCopy& copy = Copies[c];
            const QString alias = BatchParamShown(Set.Documents[copy.Block]->Alias());
            if (copy.N > expected)
                Result.Unplaced << QStringLiteral("Blok %1 dołączony do %2: ALIAS=%3, a zeznanie nie ma załącznika "
                                                  "%4; kopie numeruje się od 1 bez przerw, więc zeznanie go nie "
                                                  "uwzględni.")
                                       .arg(blocks.front(), Set.ReturnName(copy.Return), alias,
                                            ExpandAliasNumber(copy.Use->Pattern, expected));
            if (blocks.size() > 1) {
                const QString head = QStringLiteral("Bloki %1 dołączone do %2 mają ten sam ALIAS=%3: zeznanie "
                                                    "uwzględni tylko jeden z nich.")
                                         .arg(listOfMany(blocks), Set.ReturnName(copy.Return), alias);
                // copies of one person's attachment are numbered; another person's attachment
                // goes to that person's return
                Result.Shared << head + (people ? QStringLiteral(" Stoją jednak po zeznaniach różnych osób (%1): "
                                                                 "załącznik dołącza się do zeznania swojej osoby, "
                                                                 "wpisując w MDID1 jego ID, a każde zeznanie ma "
                                                                 "własne ID.")
                                                      .arg(listOfMany(where, QStringLiteral(", ")))
                                                : QStringLiteral(" Każdej kopii nadaj własny numer (%1).")
                                                      .arg(aliasesOf(*copy.Use)));
            }
            expected = copy.N + 1;
            c = same;
        }
        i = end;
    }
}

// A spouse's return is linked to a return of the other spouse. The one advised is the return
// that can be the other spouse's (one person's, not linked to a spouse's yet) when there is
// one such return only: of several, any but one would be another client's, and another
// client's return that has its spouse's is none. A link that names no block is told as such,
// and is the one to mend.
void unlinkedSpousePass(const TTieSet& Set, TTieFindings& Result)
{
    const TSetPersons& persons = Set.Persons;
    const auto canPair = [&](size_t D) { return persons.IsReturn(D) && !persons.Spouse(D) && !persons.HasSide(D, true); };
    for (size_t d = 0; d < Set.Count; ++d) {
        if (!persons.IsReturn(d) || !persons.Spouse(d) || persons.HasSide(d, false))
            continue;
        // the one return that can be the other spouse's; of several, none is named
        size_t partner = Set.Count, candidates = 0;
        for (size_t r = 0; r < Set.Count && candidates < 2; ++r)
            if (canPair(r)) {
                partner = r;
                ++candidates;
            }
        if (candidates > 1)
            partner = Set.Count;
        // the links naming no block, of which the first is to be mended
        QStringList dangling;
        QString mend;
        for (const TTieSet::TTie& tie : Set.TiesOf(d))
            if (tie.Key.startsWith(QLatin1Char('L')) && tie.Block == Set.Count) {
                dangling << QStringLiteral("%1=%2").arg(tie.Key, DataTextQuoted(tie.Id));
                if (mend.isEmpty())
                    mend = tie.Key;
            }
        const TFormulData* doc = Set.Documents[d];
        const QString alias = doc->GetAlias();
        const QString head = QStringLiteral("Blok %1: ALIAS=%2 to zeznanie małżonka, a nie jest powiązane z żadnym "
                                            "zeznaniem współmałżonka%3, więc program policzy je tak, jakby "
                                            "współmałżonka nie było (wspólny PIT/D, jego zeznania).")
                                 .arg(Set.BlockName(d), BatchParamShown(alias),
                                      dangling.isEmpty() ? QString()
                                                         : QStringLiteral(" (%1 nie wskazuje żadnego bloku zestawu)")
                                                               .arg(dangling.join(QStringLiteral(", "))));
        QString advice;
        if (partner < Set.Count && !mend.isEmpty())
            advice = QStringLiteral(" Popraw %1: wpisz w nim ID zeznania współmałżonka, bloku %2 (%1=%3).")
                         .arg(mend, Set.BlockName(partner), Set.IdOf(partner));
        else if (partner < Set.Count)
            advice = QStringLiteral(" Powiąż je z zeznaniem współmałżonka, blokiem %1: wpisz w [PARAM] LDID%2=%3.")
                         .arg(Set.BlockName(partner), QString::number(doc->LinkedDataIDCount() + 1), Set.IdOf(partner));
        else if (!mend.isEmpty())
            advice = QStringLiteral(" Popraw %1: wpisz w nim ID zeznania współmałżonka.").arg(mend);
        else if (candidates > 1)
            advice = QStringLiteral(" Powiąż je z zeznaniem współmałżonka: wpisz w [PARAM] LDID%1= i ID jego zeznania.")
                         .arg(doc->LinkedDataIDCount() + 1);
        else
            advice = QStringLiteral(" W zestawie nie ma zeznania współmałżonka, z którym nie powiązano jeszcze zeznania "
                                    "małżonka; zeznanie jednej osoby ma ALIAS=%1 (lub nie ma ALIAS).")
                         .arg(alias.left(alias.size() - 2));
        Result.UnlinkedSpouse << head + advice;
    }
}

} // namespace

TTieFindings TieFindings(const std::vector<TFormulData*>& Documents, const QStringList& Ids)
{
    TTieFindings result;
    const TTieSet set(Documents, Ids);
    sameIdPass(set, result);
    selfTiePass(set, result);
    onePersonPass(set, result);
    copiesPass(set, placedPass(set, result), result);
    unlinkedSpousePass(set, result);
    return result;
}

namespace {

// The returns Main belongs to, when it is itself an attachment: its main documents, and theirs
// in turn where a main document is an attachment again; empty when Main is no attachment. A
// document met twice (ties that loop) ends the walk there.
void returnsOf(TFormulData* Main, QList<TFormulData*>& Returns, QSet<const TFormulData*>& Seen)
{
    for (int m = 0; m < Main->MainDataCount(); ++m) {
        TFormulData* up = Main->GetMainData(m);
        if (Seen.contains(up))
            continue;
        Seen.insert(up);
        if (up->MainDataCount() == 0) {
            if (!Returns.contains(up))
                Returns << up;
        } else {
            returnsOf(up, Returns, Seen);
        }
    }
}

} // namespace

void TieToReturns(TFormulData* Doc)
{
    QList<TFormulData*> mains;
    for (int m = 0; m < Doc->MainDataCount(); ++m) {
        TFormulData* main = Doc->GetMainData(m);
        QList<TFormulData*> returns;
        QSet<const TFormulData*> seen{Doc, main};
        returnsOf(main, returns, seen);
        if (returns.isEmpty())
            returns << main;
        for (TFormulData* r : returns)
            if (!mains.contains(r))
                mains << r;
    }
    bool same = mains.size() == Doc->MainDataCount();
    for (int m = 0; same && m < Doc->MainDataCount(); ++m)
        same = Doc->GetMainData(m) == mains[m];
    if (same)
        return;
    while (Doc->MainDataCount() > 0)
        Doc->RemoveMainData(Doc->GetMainData(Doc->MainDataCount() - 1));
    for (TFormulData* main : mains)
        Doc->AddMainData(main);
}

QStringList TDocumentSet::ResolveDocumentLinks()
{
    std::vector<TFormulData*> tied;
    for (int i = 0; i < m_documents->Count(); ++i) {
        TFormulData* doc = m_documents->GetData(i);
        if (doc->MainDataCount() == 0) {
            for (int m = 0; m < doc->MainDataIDCount(); ++m)
                if (TFormulData* main = m_documents->FindByID(doc->GetMainDataID(m)); main && main != doc)
                    doc->AddMainData(main);
            if (doc->MainDataCount() > 0)
                tied.push_back(doc);
        }
        for (int l = 0; l < doc->LinkedDataIDCount(); ++l)
            if (TFormulData* other = m_documents->FindByID(doc->GetLinkedDataID(l)); other && other != doc)
                doc->AddLinkedData(other);
    }
    for (TFormulData* doc : tied)
        TieToReturns(doc);
    return UntakenTies(tied);
}

void TDocumentSet::AttachEngines()
{
    std::vector<TFormulData*> documents;
    documents.reserve(size_t(m_documents->Count()));
    for (int i = 0; i < m_documents->Count(); ++i)
        documents.push_back(m_documents->GetData(i));
    AttachEngines(documents);
}

void TDocumentSet::AttachEngines(const std::vector<TFormulData*>& Documents)
{
    for (TFormulData* doc : Documents) {
        if (doc->GetAlias().isEmpty())
            continue;
        TCustomFormulCalc* calc = m_calcManager->CreateCalc(doc, true);
        calc->SetAliasSymbol(doc->GetAlias());
        calc->SetCalcManager(m_calcManager.get());
    }
}

void TDocumentSet::SetUpLoadedDocument(TFormulData* Data, bool Show)
{
    Data->SetModified(false);
    if (Show)
        ShowLoadedDocument(Data);
    Data->SetActive(true);
    m_calcManager->CreateCalc(Data, true);
}

void TDocumentSet::WriteSet(TZQFFile* Container, QStringList* Strings, TSetWriteOptions Options)
{
    const std::vector<TFormulData*> docs = DocumentsInSaveOrder();
    QStringList symbols;
    for (TFormulData* doc : docs)
        symbols << doc->FormSymbol;
    for (size_t i = 0; i < docs.size(); ++i) {
        TFormulData* doc = docs[i];
        QStringList block = DeclarationBlockHeader(i == 0, symbols, doc->FormSymbol,
                                                   doc->GetVariable(QStringLiteral("ProjectFileName")).toString());
        doc->SaveDataToStrings(&block, {.AllFields = Options.AllFields,
                                        .SysValues = Options.SysValues,
                                        .ExtSymbols = Options.ExtSymbols,
                                        .WithParams = true});
        if (Container) {
            QString entry;
            Container->AddStrings(&block, entriesCompressed(), QString(), false, entry);
        } else if (Strings && !block.isEmpty()) {
            // A set of a thousand returns written into one list: room for the documents still to
            // come, taken as long as this one, instead of doubling the list as it fills. Lines
            // taken away as they come (LinesWritten) need room for this document alone.
            const qsizetype lines = block.size() + 2;
            const qsizetype needed = Strings->size() + lines;
            if (needed > Strings->capacity())
                Strings->reserve(LinesWritten ? needed
                                              : needed + std::max(qsizetype(docs.size() - i - 1) * lines,
                                                                  Strings->size() / 4));
            *Strings << QLatin1String(BeginDataLine) << block << QLatin1String(EndDataLine);
            if (LinesWritten)
                LinesWritten(*Strings);
        }
        try {
            DocumentWritten(doc);
        } catch (...) {
            // Only the display settings of the form are lost.
        }
    }
}