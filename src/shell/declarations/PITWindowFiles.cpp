// Opening, saving and mailing the data file of a declaration set in its main window: the
// saved-files chooser for the open command, the save-name dialog before a first save or a
// save as, the taxpayer index kept after every save, foreign files in the auxiliary window
// and the mail with the set's file.

#include "shell/declarations/PITWindow.h"

#include "base/ApliParams.h"
#include "base/DesktopMail.h"
#include "base/Folders.h"
#include "base/QelUtils.h"
#include "base/ScopeExit.h"
#include "base/Seams.h"
#include "declarations/TaxpayerIndex.h"
#include "shell/declarations/SavedFilesChooser.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/engine/PITFormulCalc.h"
#include "formmodel/document/ProductDocType.h"
#include "sets/FormulUtils.h"
#include "sets/HandleException.h"
#include "shell/frame/FileDialogs.h"
#include "shell/frame/FormulWindowFrame.h"
#include "base/gui/MenuHistory.h"
#include "base/gui/WindowRoutines.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QMenu>

namespace {

const QString kDataFileName = QStringLiteral("DataFileName");
const QString kForMail = QStringLiteral("dowysylki");
const QString kNoHistory = QStringLiteral("nohistory");
const QString kIndexKey = QStringLiteral("TAVO2012NG");
const QString kUserFolders = QStringLiteral("UserFolders");

QString variable(TFrame_FormulWindow* Frame, const QString& Name)
{
    return Frame->FormulData1()->GetVariable(Name).toString();
}

void setVariable(TFrame_FormulWindow* Frame, const QString& Name, const QString& Value)
{
    Frame->FormulData1()->SetVariable(Name, Value);
}

QString canonical(const QString& Path)
{
    const QString c = QFileInfo(Path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(Path).absoluteFilePath()) : c;
}

// The first document without a unit of its own: no engine, or the generic one.
bool hasFormWithoutUnit(TFrame_FormulWindow* Frame)
{
    TFormulDataList& docs = Frame->Documents();
    for (int i = 0; i < docs.Count(); ++i) {
        TCustomFormulCalc* calc = Frame->CalcManager().CalcOfData(docs.GetData(i));
        if (!calc || dynamic_cast<TFormulCalc*>(calc))
            return true;
    }
    return false;
}

bool anyFrameEditable()
{
    for (TFrame_FormulWindow* frame : FormulWindowList())
        if (!frame->ReadOnly())
            return true;
    return false;
}

} // namespace

const QString ProgramDownloadAddress = QLatin1String(ProgramWebSite) + QStringLiteral("link/tavo2012ng.php/");

void TForm_PITWindow::bindFileCommands()
{
    TFrame_FormulWindow* frame = FormulWindowFrame();
    frame->OnSaveForm = [this](TFrame_FormulWindow*, bool& Handled, bool& Save) { DoSaveForm(Handled, Save); };
    frame->OnAfterSave = [this](TFrame_FormulWindow*) { DoAfterSave(); };
    frame->OnSaveFailed = [this](TFrame_FormulWindow*) { DoSaveFailed(); };
    frame->OnMakeFileName = [this](TFrame_FormulWindow*, QString& FileName) { DoMakeFileName(FileName); };
    frame->OnGetInfoactURL = [this](TFrame_FormulWindow*, QString& Address) { DoGetInfoactURL(Address); };
    if (TMenuHistory* history = frame->MenuHistory1()) {
        history->OnHistClick = [this](QAction*, const QString& Entry) {
            runCommand([&] { MenuHistory1HistClick(Entry); });
        };
        history->OnAllHistClick = [this] { runCommand([this] { MenuHistory1AllHistClick(); }); };
    }
    rebind("menu_ImportClipboard", [this] { FormulWindowFramemenu_ImportClipboardClick(); });
    rebind("menu_Open", [this] { ChooseAndOpenFile(); });
    rebind("menu_Save", [this] { FormulWindowmenu_SaveClick(); });
    rebind("menu_SaveAs", [this] { FormulWindowmenu_SaveAsClick(); });
    rebind("m_mailWithData", [this] { m_mailWithDataClick(); });
    if (QAction* toFile = Item(QStringLiteral("menu_SaveToFile")))
        QObject::connect(toFile, &QAction::triggered, this, [this] {
            const TCommandWindow inThis(this);
            RunGuarded([this] { menu_SaveToFileClick(); });
        });
}

void TForm_PITWindow::ChooseAndOpenFile()
{
    TFrame_FormulWindow* frame = FormulWindowFrame();
    QAction* open = frame->Item(QStringLiteral("menu_Open"));
    if (!open || !open->isEnabled() || !open->isVisible())
        return;
    // OpenFile asks the save question once a file is chosen, and only when this set is replaced
    if (!frame->StopEditing())
        return;
    QString fileName = ChooseSavedFile(this, 2012, false);
    if (ChooseSavedFileAnyFile()) {
        TFileDialogRequest request;
        request.Title = QStringLiteral("Wybierz zapisaną deklarację");
        request.Dir = GetDocumentsDir(true);
        request.FileName = fileName;
        request.Filter = DocumentFilter;
        request.DefaultExt = DocumentExt.mid(1);
        const QStringList files = FileDialogs().OpenFiles(this, request);
        if (files.isEmpty())
            return;
        fileName = files.first();
    }
    if (fileName.isEmpty())
        return;
    frame->SetCalcAllErrors(false);
    OpenFile(fileName);
}

TOpenResult TForm_PITWindow::OpenFile(const QString& FileName)
{
    if (!QFileInfo(FileName).isFile()) {
        TOpenResult missing;
        missing.Failure = TOpenFailure::NoFile;
        missing.Message = QStringLiteral("Nie znaleziono pliku: %1!").arg(FileName);
        ShowMessageBox(missing.Message, QStringLiteral("UWAGA!"), MB::OK);
        return missing;
    }
    if (QFileInfo(FileName).suffix().compare(DocumentExt.mid(1), Qt::CaseInsensitive) != 0) {
        // last year's files and others: looked at, never written; a set of the year whose
        // every form has its unit may be kept as a set file by "Zapisz jako"
        // An empty window (the first one of a start with the file named) shows it itself: a
        // window of its own would leave this one standing empty beside it.
        TOpenResult result;
        const TFrame_FormulWindow* own = FormulWindowFrame();
        const bool empty = own->Documents().Count() == 0 && !own->IsModified();
        if (TForm_PITWindow* shown = empty ? OpenFileInPITWindow(this, FileName, &result)
                                           : OpenFileInPITWindow(FileName, &result)) {
            shown->SetReadOnly(true);
            if (!hasFormWithoutUnit(shown->FormulWindowFrame()))
                shown->FormulWindowFrame()->MarkForeignFile();
        }
        return result;
    }
    // a file another window holds is shown there: two windows saving one file lose one's work
    if (ShowWindowHoldingFile(FileName, FormulWindowFrame()))
        return {};
    TFrame_FormulWindow* frame = FormulWindowFrame();
    SetReadOnly(false);
    if (frame->QuerySaveChanges() == ID::CANCEL) {
        TOpenResult kept;
        kept.Failure = TOpenFailure::Cancelled;
        return kept;
    }
    TOpenResult opened;
    try {
        opened = frame->OpenData(FileName, nullptr, {.Show = true, .Calculate = true});
    } catch (...) {
        // what was read stays; a half-read set has no undo history to go back to
        frame->ClearUndo();
        throw;
    }
    if (opened && variable(frame, kNoHistory).isEmpty())
        ApliParams()->AddHistory(FileName);
    ShowOpenedSet();
    if (hasFormWithoutUnit(frame)) {
        SetReadOnly(true);
        if (!anyFrameEditable())
            ShowPITWindow(nullptr, false);
        raise();
        activateWindow();
    }
    return opened;
}

void TForm_PITWindow::MenuHistory1HistClick(const QString& Entry)
{
    if (FormulWindowFrame()->StopEditing())
        OpenFile(Entry);
}

void TForm_PITWindow::MenuHistory1AllHistClick()
{
    TFrame_FormulWindow* frame = FormulWindowFrame();
    QString entry;
    // OpenFile asks the save question itself, and only when this set is replaced
    if (frame->StopEditing() && frame->MenuHistory1()->SelectFromHistory(entry))
        OpenFile(entry);
}

void TForm_PITWindow::FormulWindowFramemenu_ImportClipboardClick()
{
    FormulWindowFrame()->menu_ImportClipboardClick();
    CheckUnitsRegistered(this);
}

void CheckUnitsRegistered(TForm_PITWindow* Window)
{
    if (!Window || !hasFormWithoutUnit(Window->FormulWindowFrame()))
        return;
    Window->SetReadOnly(true);
    Window->FormulWindowFrame()->RebindFields();
}

TForm_PITWindow* OpenFileInPITWindow(const QString& FileName, TOpenResult* Result)
{
    TForm_PITWindow* window = AuxiliaryPITWindowFor(false);
    if (!window) {
        // not opened, and nothing more to tell: the auxiliary window's save question was cancelled
        if (Result) {
            *Result = {};
            Result->Failure = TOpenFailure::Cancelled;
        }
        return nullptr;
    }
    return OpenFileInPITWindow(window, FileName, Result);
}

TForm_PITWindow* OpenFileInPITWindow(TForm_PITWindow* Window, const QString& FileName, TOpenResult* Result)
{
    // not opened, and nothing more to tell: what went wrong was shown as it was raised
    TOpenResult opened;
    opened.Failure = TOpenFailure::Cancelled;
    const auto tell = qScopeGuard([&] {
        if (Result)
            *Result = opened;
    });
    TForm_PITWindow* window = Window;
    TFrame_FormulWindow* frame = window->FormulWindowFrame();
    {
        TWaitCursor wait;
        RunGuarded([&] { opened = frame->OpenData(FileName, nullptr, {.Show = true, .Calculate = true}); });
        if (!opened)
            return nullptr;
    }
    window->SetReadOnly(false);
    frame->RebindFields();
    window->ShowOpenedSet();
    CheckUnitsRegistered(window);
    return window;
}

void TForm_PITWindow::ShowOpenedSet()
{
    TFrame_FormulWindow* frame = FormulWindowFrame();
    frame->DoChangeFormuls();
    frame->ClearUndo();
}

void TForm_PITWindow::FormulWindowmenu_SaveClick()
{
    TFrame_FormulWindow* frame = FormulWindowFrame();
    frame->StopEditing();
    frame->SaveAsMode = false;
    frame->SaveData(nullptr, {});
    UpdateCaption();
}

void TForm_PITWindow::FormulWindowmenu_SaveAsClick()
{
    TFrame_FormulWindow* frame = FormulWindowFrame();
    frame->StopEditing();
    const Finally clear{[this] {
        FormulWindowFrame()->SaveAsMode = false;
        UpdateCaption();
    }};
    frame->SaveAsMode = true;
    // a foreign file's set kept as a set file is the user's own set from then on
    const bool foreign = frame->ForeignFile();
    if (frame->SaveData(nullptr, {}) && foreign)
        SetReadOnly(false);
}

void TForm_PITWindow::menu_SaveToFileClick()
{
    TFrame_FormulWindow* frame = FormulWindowFrame();
    const Finally restore{[this, name = frame->FormulData1()->GetVariable(kDataFileName).toString(),
                           handler = frame->OnSaveForm] {
        TFrame_FormulWindow* f = FormulWindowFrame();
        f->SaveAsMode = false;
        f->OnSaveForm = handler;
        setVariable(f, kDataFileName, name);
        UpdateCaption();
    }};
    frame->OnSaveForm = [this](TFrame_FormulWindow*, bool& Handled, bool& Save) { DoSaveForm(Handled, Save); };
    frame->SaveAsMode = true;
    frame->StopEditing();
    frame->SaveData(nullptr, {});
}

void TForm_PITWindow::DoSaveForm(bool& Handled, bool& Save)
{
    if (Handled)
        return;
    TFrame_FormulWindow* frame = FormulWindowFrame();
    if (variable(frame, kForMail) == QLatin1String("1"))
        return;
    Save = AskDataFileName(frame->SaveAsMode);
    Handled = true;
}

bool TForm_PITWindow::AskDataFileName(bool SaveAs)
{
    TFrame_FormulWindow* frame = FormulWindowFrame();
    QString name = variable(frame, kDataFileName);
    bool rename = false;
    if (SaveAs || name.isEmpty()) {
        // the dialog's "Zmień folder" sets the documents folder at once: kept only when the file is written
        const QString folderKey = QStringLiteral("DocumentsDir_def");
        m_folderBeforeSave = TFolderSetting{ApliParams()->SectionValueExists(kUserFolders, folderKey),
                                            ApliParams()->GetSectionValue(kUserFolders, folderKey)};
        for (;;) {
            QString proposal;
            if (name.isEmpty())
                frame->MakeDefaultFileName(proposal);
            else
                proposal = QFileInfo(name).completeBaseName();
            QString answer = AskSaveName(proposal, rename, this);
            answer = ReplaceFileNameChars(answer, QLatin1Char('_'));
            if (answer.isEmpty())
                return false;
            name = ReadDocumentsDir(true) + answer + DocumentExt;
            if (!isValidFileName(name)) {
                ShowMessageBox(QStringLiteral("Nazwa pliku: \n") + name + QStringLiteral("\n jest nieprawidłowa. Proszę poprawić"),
                               QStringLiteral("UWAGA !"), MB::OK | MB::ICONERROR);
                continue;
            }
            if (!QFileInfo::exists(name))
                break;
            const int answerOverwrite =
                ShowMessageBox(QStringLiteral("Plik danych o nazwie: \n") + name +
                                   QStringLiteral("\njest już na dysku.\n\nCzy nadpisać ?"),
                               QStringLiteral("UWAGA !"), MB::YESNOCANCEL | MB::ICONQUESTION | MB::DEFBUTTON2);
            if (answerOverwrite == ID::CANCEL)
                return false;
            if (answerOverwrite == ID::YES)
                break;
        }
    }
    RenameSource = rename ? variable(frame, kDataFileName) : QString();
    setVariable(frame, kDataFileName, name);
    return !name.isEmpty();
}

void TForm_PITWindow::DoSaveFailed()
{
    RenameSource.clear();
    const std::optional<TFolderSetting> before = std::exchange(m_folderBeforeSave, std::nullopt);
    if (!before)
        return;
    const QString folderKey = QStringLiteral("DocumentsDir_def");
    if (before->Exists)
        ApliParams()->SetSectionValue(kUserFolders, folderKey, before->Value);
    else
        ApliParams()->DeleteSectionKey(kUserFolders, folderKey);
}

void TForm_PITWindow::DoAfterSave()
{
    m_folderBeforeSave.reset();
    TFrame_FormulWindow* frame = FormulWindowFrame();
    const QString saved = variable(frame, kDataFileName);
    // A set without a file saved into a data text (a batch run's output, a history entry):
    // there is no file for the recent files or the taxpayer index.
    if (saved.isEmpty())
        return;
    if (variable(frame, kForMail).isEmpty()) {
        UpdateIndexForFile(ReadDocumentsDir(false), saved, kIndexKey);
        if (variable(frame, kNoHistory).isEmpty()) {
            ApliParams()->AddHistory(saved);
            SetDocumentsDir(QFileInfo(saved).absolutePath());
        }
    }
    // A rename takes the old file out of its own folder's index and deletes it; never the
    // file just written, whatever spelling of its path the two names use.
    const QString old = RenameSource;
    RenameSource.clear();
    if (!old.isEmpty() && canonical(old) != canonical(saved))
        RemoveFileFromIndex(QFileInfo(old).absolutePath(), QFileInfo(old).absoluteFilePath(), 2012);
}

void TForm_PITWindow::DoGetInfoactURL(QString& AInfoActURL)
{
    AInfoActURL = InfoActURL;
    bool ok = false;
    const int count = ApliParams()->GetParam(QStringLiteral("InfoactCount")).toString().trimmed().toInt(&ok);
    if (ok && count >= 0 && count <= 1)
        AInfoActURL += QString::number(count);
}

void TForm_PITWindow::DoMakeFileName(QString& FileName)
{
    TFrame_FormulWindow* frame = FormulWindowFrame();
    QStringList captions;
    TFormulDataList& docs = frame->Documents();
    for (int i = 0; i < docs.Count(); ++i)
        if (TFormulData* doc = docs.GetData(i); doc->MainDataCount() == 0)
            captions << doc->GetShortCaption(true);
    FileName = captions.join(QStringLiteral("; "));

    QStringList links;
    TFormulCalcManager& calcs = frame->CalcManager();
    for (TCustomFormulCalc* engine : calcs.Calcs())
        if (auto* calc = dynamic_cast<TPITFormulCalc*>(engine))
            calc->SaveLinkValues(links, false);
    const auto value = [&](const QString& Name) {
        for (const QString& line : links)
            if (line.section(QLatin1Char('='), 0, 0).compare(Name, Qt::CaseInsensitive) == 0)
                return line.section(QLatin1Char('='), 1);
        return QString();
    };
    const std::pair<const char*, const char*> parts[] = {
        {"1@imie1", ", "}, {"1@nazwisko", " "}, {"2@imie1", ", "}, {"2@nazwisko", " "}};
    for (const auto& [name, separator] : parts) {
        const QString text = value(QLatin1String(name));
        if (text.isEmpty())
            continue;
        if (!FileName.isEmpty())
            FileName += QLatin1String(separator);
        FileName += text;
    }
}

void TForm_PITWindow::m_mailWithDataClick()
{
    TFrame_FormulWindow* frame = FormulWindowFrame();
    const QString old = variable(frame, kDataFileName);
    QString attachment = QFileInfo(old).fileName();
    if (old.isEmpty()) {
        QString name = DefaultDataFileName;
        if (name.isEmpty())
            frame->MakeDefaultFileName(name);
        if (name.isEmpty())
            name = QStringLiteral("Zeznanie");
        attachment = QFileInfo(ReplaceFileNameChars(name, QLatin1Char('_'))).completeBaseName() + DocumentExt;
    }
    // The mail program may read the copy after we return: it stays in the program's private
    // mail folder until the program ends.
    const QString copy = MailAttachmentPath(attachment);
    if (copy.isEmpty())
        return;
    bool saved = false;
    {
        // Whatever happens, the set keeps its own file name and stays an ordinary set.
        const Finally restore{[frame, old] {
            setVariable(frame, kDataFileName, old);
            setVariable(frame, kForMail, QString());
            frame->RestartMenuUpdate(false);
        }};
        setVariable(frame, kDataFileName, copy);
        setVariable(frame, kForMail, QStringLiteral("1"));
        RunGuarded([&] { saved = frame->SaveData(nullptr, {.KeepModified = true}); });
    }
    if (!saved)
        return;
    MailRequest mail;
    mail.subject = QStringLiteral("Zeznanie(a) ") + QFileInfo(attachment).completeBaseName();
    mail.body = QStringLiteral("To jest plik danych z zeznaniem podatkowym, który może być otwarty przy pomocy programu \"") +
                QApplication::applicationDisplayName() + QStringLiteral("\" do pobrania z ") + ProgramDownloadAddress +
                QStringLiteral(" .");
    mail.attachments << copy;
    mail.showDialog = true;
    UserInterface().SendMail(mail);
}
