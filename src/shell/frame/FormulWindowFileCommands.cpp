// Commands of the document frame for the set as a whole: opening by name, by dialog and from
// the recent-files entries of "&Plik", a new window, and mail with the set's data file.

#include "shell/frame/FormulWindowFrame.h"

#include "base/ApliParams.h"
#include "base/DesktopMail.h"
#include "base/QelUtils.h"
#include "base/ScopeExit.h"
#include "base/Seams.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/document/ProductDocType.h"
#include "pages/errors/FormulErrPanel.h"
#include "shell/app/FormWindow.h"
#include "shell/app/Startup.h"
#include "shell/help/InfoWindows.h"
#include "sets/FormulUtils.h"
#include "sets/HandleException.h"
#include "shell/frame/FileDialogs.h"
#include "base/gui/MenuHistory.h"
#include "base/gui/WindowRoutines.h"
#include "shell/update/ActualManager.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

QString withSlash(const QString& Folder)
{
    if (Folder.isEmpty())
        return Folder;
    const QString clean = QDir::cleanPath(Folder);
    return clean.endsWith(QLatin1Char('/')) ? clean : clean + QLatin1Char('/');
}

// The set's variable put back at the end of a mail, whatever happens in between.
auto KeepVariable(TFormulData* Set, const QString& Name)
{
    return Finally{[Set, Name, kept = Set->GetVariable(Name)] { Set->SetVariable(Name, kept); }};
}

} // namespace

void TFrame_FormulWindow::buildFileCommands()
{
    const auto guarded = [this](QAction* Item, auto Run) {
        QObject::connect(Item, &QAction::triggered, this, [this, Run] {
            RunGuarded(Run);
            RestartMenuUpdate();
        });
    };
    m_menuHistory = new TMenuHistory(this, QStringLiteral("MenuHistory1"));
    m_menuHistory->ApliParams = ApliParams();
    QMenu* files = Menu(QStringLiteral("menu_Files"));
    m_menuHistory->SetMenu(files);
    m_menuHistory->OnHistClick = [this](QAction*, const QString& Caption) {
        RunGuarded([&] { MenuHistory1HistClick(Caption); });
        RestartMenuUpdate();
    };
    m_menuHistory->OnAllHistClick = [this] {
        RunGuarded([&] { MenuHistory1AllHistClick(); });
        RestartMenuUpdate();
    };
    QObject::connect(files, &QMenu::aboutToShow, this, [this] { RunGuarded([this] { menu_FilesClick(); }); });

    guarded(Item(QStringLiteral("menu_NewWindow")), [this] { menu_NewWindowClick(); });
    guarded(Item(QStringLiteral("m_mailWithData")), [this] { m_mailWithDataClick(); });

    // "Wyślij" drops down the same two commands
    auto* pmMail = new QMenu(this);
    DeferMenuItems(pmMail);
    pmMail->setObjectName(QStringLiteral("pm_mail"));
    QAction* withData = pmMail->addAction(Item(QStringLiteral("m_mailWithData"))->text());
    withData->setObjectName(QStringLiteral("pm_mailWithData"));
    withData->setStatusTip(Item(QStringLiteral("m_mailWithData"))->statusTip());
    m_items.insert(withData->objectName(), withData);
    guarded(withData, [this] { m_mailWithDataClick(); });
    QAction* withPdf = pmMail->addAction(Item(QStringLiteral("m_mailPDF"))->text());
    withPdf->setObjectName(QStringLiteral("pm_mailPDF"));
    withPdf->setStatusTip(Item(QStringLiteral("m_mailPDF"))->statusTip());
    withPdf->setEnabled(Item(QStringLiteral("m_mailPDF"))->isEnabled());
    m_items.insert(withPdf->objectName(), withPdf);
    QObject::connect(withPdf, &QAction::triggered, Item(QStringLiteral("m_mailPDF")), &QAction::trigger);
    QAction* button = Item(QStringLiteral("btn_mail"));
    button->setMenu(pmMail);
    if (QToolBar* bar = ToolBar(QStringLiteral("tb_Buttons")))
        if (auto* tool = qobject_cast<QToolButton*>(bar->widgetForAction(button)))
            tool->setPopupMode(QToolButton::InstantPopup);
}

void TFrame_FormulWindow::DoLoadFileError(const QString& FileName)
{
    if (OnLoadFileError)
        OnLoadFileError(this, FileName);
}

bool TFrame_FormulWindow::OpenDataFile(const QString& FileName, bool NoSaveQuery)
{
    if (!StopEditing())
        return false;
    // a file another window holds is shown there: two windows saving one file lose one's work
    if (ShowWindowHoldingFile(FileName, this))
        return true;
    if (!NoSaveQuery && QuerySaveChanges() == ID::CANCEL)
        return false;
    bool ok = false;
    try {
        ok = OpenData(FileName, nullptr, {.Show = true}).Ok();
    } catch (...) {
        // what was read stays; a half-read set has no undo history to go back to
        ClearUndo();
        DoLoadFileError(FileName);
        throw;
    }
    if (ok && QFileInfo(FileName).isFile())
        ApliParams()->AddHistory(FileName);
    else if (!ok)
        DoLoadFileError(FileName);
    m_formulData1->SetCaption(QFileInfo(FileName).suffix().compare(DefinitionExt.mid(1), Qt::CaseInsensitive) == 0
                                  ? QStringLiteral("Nowy dokument")
                                  : FileName);
    RestartMenuUpdate();
    DoChangeFormuls();
    if (CurrentData)
        m_calcManager->CheckDocument(CurrentData, false);
    ErrPanel()->RefreshErrors();
    ShowErrorPanelIfErrors();
    SetModified(false);
    ClearUndo();
    return ok;
}

bool TFrame_FormulWindow::OpenDataWithDialog()
{
    // the save question comes once a file is chosen, when the set is replaced
    if (!StopEditing())
        return false;
    TFileDialogRequest request;
    request.Title = QStringLiteral("Wybierz dane do wczytania");
    request.Dir = GetDocumentsDir(true);
    request.Filter = DocumentFilter;
    request.DefaultExt = DocumentExt.mid(1);
    const QStringList files = FileDialogs().OpenFiles(this, request);
    if (files.isEmpty())
        return false;
    CalcAllErrors = false;
    return OpenDataFile(files.constFirst(), false);
}

void TFrame_FormulWindow::menu_FilesClick()
{
    m_menuHistory->AddPrefix(withSlash(GetDocumentsDir(false)));
    m_menuHistory->AddPrefix(withSlash(GetDefinitionsDir(false)));
    m_menuHistory->UpdateMenu();
}

void TFrame_FormulWindow::MenuHistory1HistClick(const QString& Caption)
{
    OpenDataFile(Caption, false);
}

void TFrame_FormulWindow::MenuHistory1AllHistClick()
{
    QString entry;
    // the save question comes once an entry is chosen, when the set is replaced
    if (StopEditing() && m_menuHistory->SelectFromHistory(entry))
        OpenDataFile(entry, false);
}

QWidget* TFrame_FormulWindow::OpenNewWindow()
{
    if (!dynamic_cast<TForm_FormWindow*>(window()))
        return nullptr;
    TForm_FormWindow* form = CreateFormWindow();
    DoOpenNewWindow(form);
    form->show();
    return form;
}

void TFrame_FormulWindow::DoOpenNewWindow(QWidget* Form)
{
    if (OnOpenNewWindow)
        OnOpenNewWindow(this, Form);
}

void TFrame_FormulWindow::menu_NewWindowClick()
{
    OpenNewWindow();
}

void TFrame_FormulWindow::m_mailWithDataClick()
{
    TFormulData* set = m_formulData1;
    QString name = QFileInfo(set->GetVariable(QStringLiteral("DataFileName")).toString()).fileName();
    if (name.isEmpty())
        name = QFileInfo(DefaultDataFileName).fileName();
    if (name.isEmpty())
        MakeDefaultFileName(name);
    name = QFileInfo(name).fileName();
    if (name.trimmed().isEmpty())
        name = QStringLiteral("Formularz");
    if (QFileInfo(name).suffix().compare(DocumentExt.mid(1), Qt::CaseInsensitive) == 0)
        name.chop(DocumentExt.size());
    name += DocumentExt;

    const QString path = MailAttachmentPath(name);
    if (path.isEmpty()) {
        ShowMessageBox(QStringLiteral("Nie można utworzyć pliku z danymi do wysłania w folderze tymczasowym."),
                       QStringLiteral("UWAGA!"), MB::OK | MB::ICONERROR);
        return;
    }
    bool saved = false;
    {
        // the set keeps its file, its history and its modified marks
        const auto keepName = KeepVariable(set, QStringLiteral("DataFileName"));
        const auto keepMail = KeepVariable(set, QStringLiteral("dowysylki"));
        set->SetVariable(QStringLiteral("dowysylki"), QStringLiteral("1"));
        set->SetVariable(QStringLiteral("DataFileName"), path);
        const Finally keepBackup{[this, backup = MakeBackup] { MakeBackup = backup; }};
        MakeBackup = false;
        saved = SaveData(nullptr, {.KeepModified = true});
    }
    UpdateMenus();
    if (!saved || !QFileInfo(path).isFile())
        return;

    MailRequest mail;
    mail.subject = QStringLiteral("Formularz(e)");
    mail.body = QStringLiteral("To jest list zawierający plik z danymi formularza, który może być otwarty przy pomocy "
                               "programu \"%1\"")
                    .arg(QString::fromUtf8(ApplicationTitle));
    mail.attachments << path;
    // the composer reads the attachment after the launcher returned: the file stays in the
    // program's private mail folder until the program ends
    // the mail seam tells the user when no mail program answers
    UserInterface().SendMail(mail);
}

QString TFrame_FormulWindow::GetInfoactURL()
{
    QString address = DefaultInfoactURL();
    if (OnGetInfoactURL)
        OnGetInfoactURL(this, address);
    return address;
}

void TFrame_FormulWindow::UpdateCheckEnded()
{
    if (TApliParams* params = ApliParams())
        params->SetParam(QStringLiteral("InfoactCount"), params->GetParam(QStringLiteral("InfoactCount")).toInt() + 1);
}

void TFrame_FormulWindow::m_ActualAppClick()
{
    QPointer<TFrame_FormulWindow> self(this);
    if (StartManualUpdate(window(), GetInfoactURL(), [self] {
            if (self)
                self->UpdateCheckEnded();
        }))
        if (TApliParams* params = ApliParams())
            params->SetParam(QStringLiteral("AutoUpdateDate"), UpdateDateText(Now()));
}

void TFrame_FormulWindow::Timer2Timer()
{
    Timer2->stop();
    // the program may have turned the checks off since (its end, a test)
    if (!AutoUpdatePending || !AutomaticUpdateCheck())
        return;
    // waits until the user works in this window, the welcome window of the start closed (a
    // window manager that activates the welcome late would otherwise let the question come
    // first and stand over it); after its one check the timer stays off
    if (QWidget* form = window(); form && form->isActiveWindow() && !OdAutoraWaiting())
        Timer2Check();
    else
        Timer2->start();
}

// AutoUpdatePending stays set: every document window makes its one attempt, and the six-hour
// rule of the check keeps the repeats away.
bool TFrame_FormulWindow::Timer2Check()
{
    QPointer<TFrame_FormulWindow> self(this);
    return AutoCheckUpdate(window(), GetInfoactURL(), [self] {
        if (self)
            self->UpdateCheckEnded();
    });
}
