// Declaration files of the document frame: save, save-as and open.

#include "shell/frame/FormulWindowFrame.h"

#include "base/ApliParams.h"
#include "base/Cp1250.h"
#include "base/Folders.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/Resources.h"
#include "base/SafeFile.h"
#include "base/Seams.h"
#include "base/ZQF.h"
#include "formmodel/DataText.h"
#include "formmodel/FormulCalc.h"
#include "formmodel/FormulCalcManager.h"
#include "formmodel/FormulData.h"
#include "formmodel/FormulDocList.h"
#include "formmodel/ProductDocType.h"
#include "shell/core/DeclarationFile.h"
#include "formmodel/FormulDocs.h"
#include "shell/core/FormulUtils.h"
#include "shell/frame/FileDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTabBar>

namespace {

const QString kCaption = QStringLiteral("UWAGA!");

QString dataFileName(TFormulData* Set)
{
    return Set->GetVariable(QStringLiteral("DataFileName")).toString();
}

bool entriesCompressed()
{
    return !ApliParams()->GetParam(QStringLiteral("NOZIP")).toBool() && !HasCmdLineParam(QStringLiteral("NOZIP"));
}

// The file's present content goes to its backup name first; a missing file has none.
void makeBackup(const QString& FileName)
{
    if (!QFileInfo(FileName).isFile())
        return;
    const QFileInfo info(FileName);
    const QString backup = info.path() + QLatin1Char('/') + info.completeBaseName() + DocumentBackupExt;
    QByteArray content;
    if (FileLayer().ReadAll(FileName, content, qint64(1) << 31) == 0)
        SafeWriteFile(backup, content);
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

// Resets the reference flag when leaving the scope.
struct TFlagHold {
    bool& Flag;
    explicit TFlagHold(bool& F) : Flag(F) { Flag = true; }
    ~TFlagHold() { Flag = false; }
};

} // namespace

bool TFrame_FormulWindow::SaveData(QStringList* Strings, bool AllFields, bool SysValues, bool ExtSymbols,
                                   bool KeepModified)
{
    if (Saving)
        return false;
    int before = 0;
    if (OnBeforeSaveData)
        OnBeforeSaveData(this, before);
    if (before == 1)
        return true;

    bool saved = false;
    {
        TFlagHold saving(Saving);
        TWaitCursor wait;
        try {
            if (Strings) {
                writeSet(nullptr, Strings, AllFields, SysValues, ExtSymbols);
                if (!KeepModified)
                    SetModified(false);
                saved = true;
            } else {
                bool handled = false, save = true;
                if (OnSaveForm)
                    OnSaveForm(this, handled, save);
                if (save && !handled && dataFileName(m_formulData1.get()).isEmpty())
                    SaveAs();
                if (save && !dataFileName(m_formulData1.get()).isEmpty())
                    saved = writeFile(AllFields, SysValues, ExtSymbols, KeepModified);
            }
        } catch (...) {
            if (!TempFileToDelete.isEmpty() && QFileInfo(TempFileToDelete).isFile())
                QFile::remove(TempFileToDelete);
            TempFileToDelete.clear();
            throw;
        }
        if (saved) {
            RestartMenuUpdate();
            if (OnAfterSave)
                OnAfterSave(this);
        }
        if (!TempFileToDelete.isEmpty() && QFileInfo(TempFileToDelete).isFile())
            QFile::remove(TempFileToDelete);
        TempFileToDelete.clear();
    }
    return saved;
}

void TFrame_FormulWindow::writeSet(TZQFFile* Container, QStringList* Strings, bool AllFields, bool SysValues,
                                   bool ExtSymbols)
{
    const std::vector<TFormulData*> docs = DocumentsInSaveOrder();
    QStringList symbols;
    for (TFormulData* doc : docs)
        symbols << doc->FormSymbol;
    for (size_t i = 0; i < docs.size(); ++i) {
        TFormulData* doc = docs[i];
        QStringList block = DeclarationBlockHeader(i == 0, symbols, doc->FormSymbol,
                                                   doc->GetVariable(QStringLiteral("ProjectFileName")).toString());
        doc->SaveDataToStrings(&block, AllFields, SysValues, ExtSymbols, true);
        if (Container) {
            QString entry;
            Container->AddStrings(&block, entriesCompressed(), QString(), false, entry);
        } else if (Strings && !block.isEmpty()) {
            *Strings << QLatin1String(BeginDataLine) << block << QLatin1String(EndDataLine);
        }
        try {
            storeDocParams(doc);
        } catch (...) {
            // Only the display settings of the form are lost.
        }
    }
}

bool TFrame_FormulWindow::writeFile(bool AllFields, bool SysValues, bool ExtSymbols, bool KeepModified)
{
    const QString fileName = dataFileName(m_formulData1.get());
    if (MakeBackup)
        makeBackup(fileName);
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QFileInfo(folder).isDir())
        QDir().mkdir(folder);

    // The container is built in memory and replaces the file only when whole.
    auto container = std::make_unique<TZQFFile>(fileName, true);
    const auto refuse = [&] {
        container->WriteCancelled = true;
        ShowMessageBox(QStringLiteral("Plik istniejący na dysku jest zabezpieczony przed zapisem lub używany przez inną "
                                      "aplikację.\nUsuń zabezpieczenie i ponów zapis lub zapisz dane do pliku o innej "
                                      "nazwie."),
                       kCaption, MB::OK | MB::ICONERROR);
        return false;
    };
    if (container->ReadOnly)
        return refuse();
    try {
        container->Rewrite();
        writeSet(container.get(), nullptr, AllFields, SysValues, ExtSymbols);
        container->Flush();
    } catch (...) {
        container->Rewrite();
        container->WriteCancelled = true;
        throw;
    }
    if (container->ReadOnly)
        return refuse();
    if (!KeepModified)
        SetModified(false);
    return true;
}

bool TFrame_FormulWindow::SaveAs(const QString& FileName)
{
    QString name = FileName;
    if (name.isEmpty()) {
        QString proposed = dataFileName(m_formulData1.get());
        if (proposed.isEmpty())
            proposed = DefaultDataFileName;
        if (proposed.isEmpty())
            MakeDefaultFileName(proposed);
        TFileDialogRequest request;
        request.Title = QStringLiteral("Zapisz dane");
        request.Dir = GetDocumentsDir(false);
        request.FileName = proposed;
        request.Filter = DocumentFilter;
        request.DefaultExt = DocumentExt.mid(1);
        request.OverwritePrompt = true;
        name = FileDialogs().SaveFile(this, request);
        if (name.isEmpty()) {
            DoChangeFormuls();
            return false;
        }
    }
    if (QFileInfo(name).suffix().compare(DefinitionExt.mid(1), Qt::CaseInsensitive) == 0) {
        const int answer = ShowMessageBox(
            QStringLiteral("Czy na pewno chcesz zastąpić plik %1 zawierający wzór formularza?").arg(QFileInfo(name).fileName()),
            kCaption, MB::YESNO | MB::ICONQUESTION | MB::DEFBUTTON2);
        if (answer != ID::YES)
            return false;
    }
    m_formulData1->SetVariable(QStringLiteral("DataFileName"), name);
    ApliParams()->AddHistory(name);
    const bool saved = SaveData(nullptr, false, false, false, false);
    DoChangeFormuls();
    return saved;
}

int TFrame_FormulWindow::LoadBlock(TFormulData* D, const QStringList& Lines, const QString& FileName, bool Show)
{
    const TDeclarationBlockInfo info = ReadDeclarationBlockInfo(Lines);
    const QString symbol = UpperCasePL(info.ProjectSymbol);
    QString project = UpperCasePL(info.ProjectFileName);
    if (project.isEmpty())
        project = symbol + DefinitionExt;

    const auto readData = [&] {
        TCustomFormulCalc* calc = m_calcManager->CreateCalc(D, true);
        const int read = D->LoadDataFromStrings(&Lines, true, false, false);
        if (calc)
            calc->SetAliasSymbol(D->GetAlias());
        return read;
    };

    if (!D->FormSymbol.isEmpty() && SameTextPL(D->FormSymbol, symbol)) {
        const int read = readData();
        D->SetVariable(QStringLiteral("DataFileName"), FileName);
        D->SetModified(false);
        D->SetActive(true);
        RestartMenuUpdate();
        return read;
    }

    D->SetActive(false);
    // The file names only the project, never a folder: it is looked for in the definitions
    // folder, beside the program and among the program's resources.
    QString definition = FindDeclarationProjectFile(project, {GetDefinitionsDir(false), GetProgramDir()});
    bool chosen = false;
    if (definition.isEmpty()) {
        if (RCDataExists(ProjectNamePart(project))) {
            definition = ProjectNamePart(project);
        } else {
            TFileDialogRequest request;
            request.Title = QStringLiteral("Wybierz plik z definicją dokumentu o symbolu %1.").arg(symbol);
            request.Dir = GetDefinitionsDir(false);
            request.FileName = ProjectNamePart(project);
            request.Filter = QStringLiteral("Definicja formularza|*") + DefinitionExt;
            request.DefaultExt = DefinitionExt.mid(1);
            const QStringList files = FileDialogs().OpenFiles(this, request);
            if (files.isEmpty()) {
                LoadFailure = QStringLiteral("Nie znalazłem definicji dokumentu o symbolu %1 (plik %2).")
                                  .arg(symbol, ProjectNamePart(project));
                return 0;
            }
            definition = files.constFirst();
            chosen = true;
        }
    }
    loadDefinition(definition, D, false, false, Show, !chosen);
    if (!symbol.isEmpty() && (D->Messages().HasKind(10) || !SameTextPL(D->FormSymbol, symbol)))
        ShowMessageBox(QStringLiteral("Symbol wzoru formularza i symbol danych nie zgadzają się!"), kCaption,
                       MB::OK | MB::ICONERROR);
    const int read = readData();
    D->SetModified(false);
    return read;
}

bool TFrame_FormulWindow::OpenData(const QString& FileName, bool Add, QStringList* Strings, bool, bool Show,
                                   bool Calculate, bool SuggestOnly)
{
    OpenContainer.reset();
    LoadFailure.clear();
    if (!FileName.isEmpty() && !QFileInfo(FileName).isFile()) {
        ShowMessageBox(QStringLiteral("Nie znalazłem pliku: %1 ").arg(FileName), kCaption, MB::OK | MB::ICONERROR);
        return false;
    }
    TWaitCursor wait;
    const TDocumentDisplayHold hold(this);

    if (!FileName.isEmpty())
        SetDocumentsDir(QFileInfo(FileName).absolutePath());
    const int tabsBefore = TabCount();
    const QString namedBefore = dataFileName(m_formulData1.get());
    QSet<QString> idsBefore;
    if (Add)
        for (int i = 0; i < m_documents->Count(); ++i)
            idsBefore.insert(UpperCasePL(m_documents->GetData(i)->GetID()));
    else
        CloseAllDocuments();

    std::vector<TFormulData*> opened;
    bool clash = false;
    const auto loadBlock = [&](const QStringList& Lines) {
        TFormulData* doc = NewDocumentTab(Show);
        int read = 0;
        try {
            read = LoadBlock(doc, Lines, FileName, Show);
        } catch (...) {
            CloseDocument(doc, false);
            throw;
        }
        if (read == 0) {
            CloseDocument(doc, false);
            return 0;
        }
        opened.push_back(doc);
        if (idsBefore.contains(UpperCasePL(DeclarationBlockDocumentId(Lines))))
            clash = true;
        return read;
    };

    if (Strings) {
        while (true) {
            // Blank lines between blocks carry nothing.
            while (!Strings->isEmpty() && Strings->constFirst().trimmed().isEmpty())
                Strings->removeFirst();
            if (Strings->isEmpty())
                break;
            const int read = loadBlock(*Strings);
            if (read == 0)
                return false;
            Strings->erase(Strings->begin(), Strings->begin() + std::min<qsizetype>(read, Strings->size()));
        }
        m_formulData1->SetVariable(QStringLiteral("DataFileName"), Add && tabsBefore > 0 ? namedBefore : FileName);
    } else {
        QStringList first;
        TDeclarationBlockInfo info;
        const QString unknown = QStringLiteral("Plik %1 jest uzywany przez inną aplikację, ma nieznany format lub jest "
                                               "uszkodzony")
                                    .arg(FileName);
        try {
            OpenContainer = std::make_unique<TZQFFile>(FileName, false, true);
            if (OpenContainer->EntryCount == 0)
                throw EQelError(unknown);
            QString entry;
            OpenContainer->ReadNextStrings(first, entry);
        } catch (const EQelError&) {
            OpenContainer.reset();
            ShowMessageBox(unknown, kCaption, MB::OK | MB::ICONERROR);
            return false;
        }
        info = ReadDeclarationBlockInfo(first);
        if (!info.HasProjectSymbol) {
            OpenContainer.reset();
            if (!first.isEmpty() && first.constFirst().startsWith(QLatin1String(".INF_V")))
                return LoadDefinition(FileName, nullptr, Add, false, Show) != nullptr;
            ShowMessageBox(unknown, kCaption, MB::OK | MB::ICONERROR);
            return false;
        }
        if (!IsAcceptedDedicationId(info.DedicationId)) {
            int result = 0;
            if (OnDedication) {
                const qint64 position = OpenContainer->GetPosition();
                OpenContainer.reset();
                OnDedication(this, FileName, info.DedicationId, info.DedicationName, first, result);
                if (result == 2) {
                    OpenContainer = std::make_unique<TZQFFile>(FileName, false);
                    OpenContainer->SetPosition(position);
                }
            }
            if (result != 2) {
                OpenContainer.reset();
                if (result == 0)
                    ShowMessageBox(!info.DedicationId.isEmpty()
                                       ? QStringLiteral("Dane z pliku %1 są przeznaczone dla programu \"%2\". \n\nAby "
                                                        "otworzyć plik uruchom program \"%2\".")
                                             .arg(FileName, info.DedicationName)
                                       : QStringLiteral("Dane z pliku %1 nie są przeznaczone dla programu \"%2\"!")
                                             .arg(FileName, GetDedicationName()),
                                   kCaption, MB::OK | MB::ICONERROR);
                return false;
            }
        }
        // A damaged entry costs its own document only: the others open, and the user is told
        // which documents are missing (the first entry names the set's symbols in order).
        const bool cutShort = OpenContainer->EntryCount < 0;
        const QStringList symbols = declarationSetSymbols(first);
        const auto documentName = [&](int Entry) {
            return symbols.value(Entry, QStringLiteral("nr %1").arg(Entry + 1));
        };
        QStringList lost;
        QString damage;
        QStringList lines = first;
        bool damaged = OpenContainer->ErrorCode == 30;
        bool haveLines = true;
        int entries = 1;
        for (;; ++entries) {
            if (haveLines) {
                if (damaged)
                    lines << QStringLiteral("[PARAM]")
                          << QStringLiteral("Err3=W odczytanych danych dokumentu stwierdzono uszkodzenia lub celowe zmiany!");
                if (loadBlock(lines) == 0) {
                    OpenContainer.reset();
                    return false;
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
            damage = QStringLiteral("Uszkodzony plik %1 - brak poprawnego zakończenia pliku !").arg(FileName);
        if (!lost.isEmpty() || cutShort)
            ShowMessageBox(damage + QStringLiteral("\n")
                               + (lost.isEmpty() ? QStringLiteral("Dokumenty mogą być niekompletne.")
                                                 : QStringLiteral("Nie wczytano dokumentów: ") + lost.join(QStringLiteral(", "))
                                                       + QLatin1Char('.')),
                           kCaption, MB::OK | MB::ICONWARNING);
        m_formulData1->SetVariable(QStringLiteral("DataFileName"), Add && tabsBefore > 0 ? namedBefore : FileName);
        OpenContainer.reset();
        if (TabCount() > 0) {
            const QSignalBlocker quiet(m_tabControl);
            m_tabControl->setCurrentIndex(Add && tabsBefore > 0 ? std::min(tabsBefore, TabCount() - 1) : 0);
        }
        TabControlChange();
    }

    // Documents already open in the set are not opened twice.
    for (TFormulData* doc : opened)
        for (int i = 0; i < m_documents->Count() && !clash; ++i)
            if (TFormulData* other = m_documents->GetData(i); other != doc && SameTextPL(other->GetID(), doc->GetID()))
                clash = true;
    if (clash) {
        for (TFormulData* doc : opened)
            CloseDocument(doc, false);
        ShowMessageBox(QStringLiteral("Dokumenty nie mogą zostać wczytane ponieważ niektóre z nich są już otwarte!"),
                       kCaption, MB::OK | MB::ICONWARNING);
        return false;
    }

    ResolveDocumentLinks();
    AttachEngines();
    if (Calculate) {
        QList<TCustomFormulCalc*> engines;
        for (TFormulData* doc : opened) {
            doc->RelinkLinkedDatas();
            if (TCustomFormulCalc* calc = m_calcManager->CalcOfData(doc))
                engines << calc;
        }
        if (!engines.isEmpty())
            m_calcManager->Recalculate(nullptr, false, CalcAllErrors, &engines, true, SuggestOnly);
    }
    OwnModified = Add;
    for (TFormulData* doc : opened)
        doc->SetModified(false);
    return true;
}
