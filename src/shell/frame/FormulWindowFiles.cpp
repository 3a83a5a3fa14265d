// Declaration files of the document frame: save, save-as and open.

#include "shell/frame/FormulWindowFrame.h"

#include "base/ApliParams.h"
#include "base/Cp1250.h"
#include "base/Folders.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/Resources.h"
#include "base/SafeFile.h"
#include "base/ScopeExit.h"
#include "base/Seams.h"
#include "base/ZQF.h"
#include "formmodel/document/DataText.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/document/FormulDocList.h"
#include "formmodel/document/ProductDocType.h"
#include "sets/DeclarationFile.h"
#include "formmodel/document/FormulDocs.h"
#include "sets/FormulUtils.h"
#include "shell/frame/FileDialogs.h"
#include "base/gui/WindowRoutines.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cerrno>

#include <sys/stat.h>

namespace {

const QString kCaption = QStringLiteral("UWAGA!");

// The most a backup copies, or a check of a file changed on disk reads, of a file.
constexpr qint64 kWholeFile = qint64(1) << 31;

QByteArray contentHash(const QByteArray& Content)
{
    return QCryptographicHash::hash(Content, QCryptographicHash::Sha256);
}

QString dataFileName(TFormulData* Set)
{
    return Set->GetVariable(QStringLiteral("DataFileName")).toString();
}

// The file's present content goes to its backup name first; a missing file has none. The file
// is found as the save finds it: nothing is read through a link the save refuses, and the copy
// goes to the folder the file was read in.
void makeBackup(const QString& FileName)
{
    SafeBackupFile(FileName, QFileInfo(FileName).completeBaseName() + DocumentBackupExt, kWholeFile);
}

} // namespace

bool TFrame_FormulWindow::SaveData(QStringList* Strings, TSaveDataOptions Options)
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
        const auto saving = RaiseFlag(Saving);
        TWaitCursor wait;
        // A file that was not written changes nothing: the set keeps the file it had (the
        // caption, the next save's name), and the window takes back what it changed for it.
        const Finally unchanged{[this, Strings, &saved, before = dataFileName(m_formulData1)] {
            if (Strings || saved)
                return;
            m_formulData1->SetVariable(QStringLiteral("DataFileName"), before);
            if (OnSaveFailed)
                OnSaveFailed(this);
        }};
        try {
            if (Strings) {
                m_set->WriteSet(nullptr, Strings, Options.Written());
                if (!Options.KeepModified)
                    SetModified(false);
                saved = true;
            } else {
                bool handled = false, save = true;
                if (OnSaveForm)
                    OnSaveForm(this, handled, save);
                QString chosen;
                if (save && !handled && dataFileName(m_formulData1).isEmpty()) {
                    chosen = saveAsName(QString());
                    if (!chosen.isEmpty())
                        m_formulData1->SetVariable(QStringLiteral("DataFileName"), chosen);
                    DoChangeFormuls();
                }
                if (save && !dataFileName(m_formulData1).isEmpty())
                    saved = writeFile(Options);
                if (saved && !chosen.isEmpty())
                    ApliParams()->AddHistory(chosen);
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


void TFrame_FormulWindow::rememberFile(const QString& FileName)
{
    QByteArray content;
    TKnownFile known{ReadStampedFile(FileName, content, kWholeFile), contentHash(content)};
    // a file that cannot be read whole is known by its stamp alone: any change of it asks
    if (known.Stamp.Path.isEmpty())
        known = {FileStampOf(FileName), QByteArray()};
    if (!known.Stamp.Path.isEmpty())
        m_knownFiles.insert(known.Stamp.Path, known);
}

bool TFrame_FormulWindow::mayReplaceFile(const QString& FileName)
{
    const TFileStamp now = FileStampOf(FileName);
    const auto known = m_knownFiles.constFind(now.Path);
    if (now.Path.isEmpty() || known == m_knownFiles.constEnd() || known->Stamp == now)
        return true;
    // Another stamp: touched, or written again with the same bytes, replaces nothing anybody
    // wrote; only another content asks.
    QByteArray content;
    struct stat st {};
    if (!known->Hash.isEmpty() && ReadSaveTarget(FileName, content, kWholeFile, st) == 0 && contentHash(content) == known->Hash)
        return true;
    return ShowMessageBox(QStringLiteral("Plik danych:\n%1\nzmienił się na dysku, odkąd został wczytany lub zapisany w tym "
                                         "oknie (zapisano go w innym oknie programu lub w innym programie).\n\n"
                                         "Czy zastąpić go danymi z tego okna? To, co zapisano w nim w międzyczasie, "
                                         "zostanie utracone.\n\n\"Nie\" zostawia plik bez zmian: dane tego okna "
                                         "można zapisać pod inną nazwą (Plik › Zapisz jako).")
                              .arg(FileName),
                          kCaption, MB::YESNO | MB::ICONWARNING | MB::DEFBUTTON2)
           == ID::YES;
}

bool TFrame_FormulWindow::writeFile(TSaveDataOptions Options)
{
    const QString fileName = dataFileName(m_formulData1);
    if (!mayReplaceFile(fileName))
        return false;
    // the folder as the save finds it: none is made where another user's link points (the save
    // then says why it is refused)
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QFileInfo(folder).isDir() && QFileInfo(QFileInfo(folder).absolutePath()).isDir())
        SafeMakePath(folder);

    // The container is built in memory and replaces the file only when whole.
    auto container = std::make_unique<TZQFFile>(fileName, true);
    const auto refuse = [&] {
        container->WriteCancelled = true;
        // a folder, a device, a pipe or a file behind another user's link is never replaced: the
        // message says what it is
        const int access = QFileInfo::exists(fileName) ? TestWriteAccess(fileName) : 0;
        if (access == EISDIR || access == ENOTREGULAR || access == EFOREIGNLINK) {
            ShowMessageBox(QStringLiteral("Nie można zapisać pliku \"%1\": %2.").arg(fileName, SaveErrorText(access)), kCaption,
                           MB::OK | MB::ICONERROR);
            return false;
        }
        ShowMessageBox(QStringLiteral("Plik istniejący na dysku jest zabezpieczony przed zapisem lub używany przez inną "
                                      "aplikację.\nUsuń zabezpieczenie i ponów zapis lub zapisz dane do pliku o innej "
                                      "nazwie."),
                       kCaption, MB::OK | MB::ICONERROR);
        return false;
    };
    if (container->ReadOnly)
        return refuse();
    // kept only for a save that goes ahead: a refused one leaves nothing beside the file
    if (MakeBackup)
        makeBackup(fileName);
    try {
        container->Rewrite();
        m_set->WriteSet(container.get(), nullptr, Options.Written());
        container->Flush();
    } catch (...) {
        container->Rewrite();
        container->WriteCancelled = true;
        throw;
    }
    if (container->ReadOnly)
        return refuse();
    rememberFile(fileName);
    if (!Options.KeepModified) {
        SetModified(false);
        m_unchangedSnapshot = documentsSnapshot();
    }
    return true;
}

QString TFrame_FormulWindow::saveAsName(const QString& FileName)
{
    QString name = FileName;
    if (name.isEmpty()) {
        QString proposed = dataFileName(m_formulData1);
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
        if (name.isEmpty())
            return QString();
    }
    if (QFileInfo(name).suffix().compare(DefinitionExt.mid(1), Qt::CaseInsensitive) == 0) {
        const int answer = ShowMessageBox(
            QStringLiteral("Czy na pewno chcesz zastąpić plik %1 zawierający wzór formularza?").arg(QFileInfo(name).fileName()),
            kCaption, MB::YESNO | MB::ICONQUESTION | MB::DEFBUTTON2);
        if (answer != ID::YES)
            return QString();
    }
    return name;
}

bool TFrame_FormulWindow::SaveAs(const QString& FileName)
{
    const QString name = saveAsName(FileName);
    if (name.isEmpty()) {
        DoChangeFormuls();
        return false;
    }
    const QString before = dataFileName(m_formulData1);
    m_formulData1->SetVariable(QStringLiteral("DataFileName"), name);
    const bool saved = SaveData(nullptr, {});
    if (saved)
        ApliParams()->AddHistory(name);
    else
        m_formulData1->SetVariable(QStringLiteral("DataFileName"), before);
    DoChangeFormuls();
    return saved;
}

int TFrame_FormulWindow::LoadBlock(TFormulData* D, const QStringList& Lines, const QString& FileName, bool Show)
{
    return m_set->LoadBlock(D, Lines, FileName, Show);
}

TOpenResult TFrame_FormulWindow::OpenData(const QString& FileName, QStringList* Strings, const TOpenOptions& Options)
{
    if (!Options.Add)
        m_knownFiles.clear();
    const TOpenResult result = m_set->OpenData(FileName, Strings, Options);
    if (result.Ok() && !Options.Add && !FileName.isEmpty())
        rememberFile(FileName);
    return toldOpen(result);
}

bool ShowWindowHoldingFile(const QString& FileName, const TFrame_FormulWindow* Except)
{
    for (TFrame_FormulWindow* frame : FormulWindowList()) {
        const QString held = dataFileName(frame->FormulData1());
        if (frame != Except && !held.isEmpty() && SaveReplacesFile(held, FileName)) {
            ShowOnItsOwn(frame->window());
            return true;
        }
    }
    return false;
}

TOpenResult TFrame_FormulWindow::ReopenData(QStringList& Strings, const TOpenOptions& Options, bool Modified)
{
    const TOpenResult result = toldOpen(m_set->ReopenData(Strings, Options, Modified));
    DoChangeFormuls();
    return result;
}

TOpenResult TFrame_FormulWindow::toldOpen(const TOpenResult& Result)
{
    if (!Result.Warning.isEmpty())
        ShowMessageBox(Result.Warning, kCaption, MB::OK | MB::ICONWARNING);
    if (Result.BoxFlags() != 0)
        ShowMessageBox(Result.Message, kCaption, Result.BoxFlags());
    return Result;
}
