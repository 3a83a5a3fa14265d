// The set window's file commands, offscreen: names proposed and asked, the overwrite
// question, renaming, the taxpayer index after saves, foreign files and the mail copy.

#include "../../taxforms/TaxUnitTestSupport.h"
#include "../../base/TestFileLayer.h"
#include "TestSupport.h"
#include "base/ApliParams.h"
#include "base/DesktopMail.h"
#include "base/Cp1250.h"
#include "base/QelIni.h"
#include "base/SafeFile.h"
#include "base/gui/WindowRoutines.h"
#include "declarations/TaxpayerIndex.h"
#include "shell/app/AutomationServer.h"
#include "shell/declarations/NewDeclarationWizard.h"
#include "shell/declarations/PITWindow.h"
#include "shell/declarations/SavedFilesChooser.h"
#include "shell/declarations/SendCommand.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/engine/PITUnitManager.h"
#include "formmodel/document/ProductDocType.h"
#include "sets/FormulUtils.h"
#include "taxforms/RegisterUnits.h"
#include "shell/frame/FormulWindowFrame.h"
#include "base/gui/MenuHistory.h"
#include "base/gui/UniversalListBox.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

QByteArray readBytes(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class MailingUi : public ScriptedUserInterface {
public:
    std::vector<MailRequest> mails;
    QStringList attachmentsPresent;
    int SendMail(const MailRequest& Mail) override
    {
        mails.push_back(Mail);
        for (const QString& a : Mail.attachments)
            if (QFileInfo(a).isFile())
                attachmentsPresent << a;
        return 0;
    }
};

struct SaveName {
    QString Name;
    bool Rename = false;
};

class PITWindowFiles : public ::testing::Test {
protected:
    QTemporaryDir root{TestRootDir() + QStringLiteral("/pitfiles-XXXXXX")};
    QString docs = root.path() + QStringLiteral("/Dokumenty/");
    MailingUi* ui = nullptr;
    std::unique_ptr<TUserInterface> previousUi;
    TDialogRunner previousRunner;
    TForm_PITWindow* window = nullptr;
    std::deque<SaveName> names; // the save-name dialog's answers (Cancel when none is left)
    QStringList proposals;
    // a folder chosen with "Zmień folder" in the next save-name dialog (the documents folder at once)
    QString folderChosen;
    QStringList wizardButtons{QStringLiteral("b_PIT37")}; // pressed on the wizard's taxpayer tab

    void SetUp() override
    {
        QDir().mkpath(docs);
        ApliParams()->SetSectionValue(QStringLiteral("UserFolders"), QStringLiteral("DocumentsDir_def"), docs);
        ClearFormulFolderCache();
        auto u = std::make_unique<MailingUi>();
        ui = u.get();
        previousUi = InstallUserInterface(std::move(u));
        previousRunner = SetDialogRunner([this](QDialog& D) {
            if (auto* wizard = dynamic_cast<Tform_New2012*>(&D)) {
                wizard->PageControl1()->setCurrentIndex(1);
                for (const QString& button : wizardButtons)
                    wizard->findChild<QAbstractButton*>(button)->click();
                wizard->findChild<QAbstractButton*>(QStringLiteral("b_OK"))->click();
                return wizard->result();
            }
            auto& dialog = dynamic_cast<TForm_ZapisFormularza&>(D);
            proposals << dialog.e_Nazwa->text();
            if (names.empty())
                return int(QDialog::Rejected);
            if (!folderChosen.isEmpty())
                ApliParams()->SetSectionValue(QStringLiteral("UserFolders"), QStringLiteral("DocumentsDir_def"),
                                              std::exchange(folderChosen, QString()));
            dialog.e_Nazwa->setText(names.front().Name);
            dialog.c_RenameFile->setChecked(names.front().Rename);
            names.pop_front();
            dialog.b_OK2->click();
            return dialog.result();
        });
        window = new TForm_PITWindow();
        ASSERT_TRUE(window->NewDeclarationSet());
        TFormulData* pit = frame()->Documents().FindByAlias(QStringLiteral("PIT37_18"));
        ASSERT_NE(pit, nullptr);
        pit->SetFieldValue(QStringLiteral("1"), QString(), QStringLiteral("90010100009"));
        pit->SetFieldValue(QStringLiteral("11"), QString(), QStringLiteral("KOWALSKI"));
        pit->SetFieldValue(QStringLiteral("12"), QString(), QStringLiteral("JAN"));
        frame()->CalcManager().Recalculate(nullptr, {.Full = true});
    }
    void TearDown() override
    {
        frame()->NoSave = true;
        delete window;
        if (TForm_PITWindow* aux = AuxiliaryPITWindow()) {
            aux->FormulWindowFrame()->NoSave = true;
            delete aux;
        }
        SetDialogRunner(previousRunner);
        InstallUserInterface(std::move(previousUi));
        FreeIniCache();
        ClearFormulFolderCache();
    }
    TFrame_FormulWindow* frame() const { return window->FormulWindowFrame(); }
    QString fileName() const { return frame()->FormulData1()->GetVariable(QStringLiteral("DataFileName")).toString(); }
    QString file(const QString& Name) const { return docs + Name + DocumentExt; }
    QStringList indexedFiles() const
    {
        QStringList out;
        for (const QString& line : ReadIndexTaxpayers(docs, QStringLiteral("TAVO2012NG")).Lines)
            for (const QString& f : ReadIndexFiles(docs, QStringLiteral("TAVO2012NG"), line.section(QLatin1Char('='), 0, 0)))
                out << IndexShownText(f.section(QLatin1Char('='), 0, 0));
        return out;
    }
};

TEST_F(PITWindowFiles, ProposedNameOverwriteQuestionAndRename)
{
    // A set without a file saved into a data text (as a batch run writes its output) adds no
    // empty entry to the recent files and indexes nothing.
    const QString recent = file(QStringLiteral("Ostatni"));
    ApliParams()->AddHistory(recent);
    QStringList text;
    ASSERT_TRUE(frame()->SaveData(&text, {.AllFields = true, .SysValues = true}));
    EXPECT_FALSE(text.isEmpty());
    EXPECT_EQ(ApliParams()->GetHistoryItem(0), recent);
    EXPECT_TRUE(indexedFiles().isEmpty());

    // The first save asks; the name loses the characters a file name cannot hold.
    names = {{QStringLiteral("Kowalski: 2012/a"), false}};
    window->FormulWindowmenu_SaveClick();
    ASSERT_EQ(proposals.size(), 1);
    EXPECT_TRUE(proposals[0].startsWith(QStringLiteral("PIT-37"))) << proposals[0].toStdString();
    EXPECT_TRUE(proposals[0].endsWith(QStringLiteral(", JAN KOWALSKI"))) << proposals[0].toStdString();
    const QString first = file(QStringLiteral("Kowalski_ 2012_a"));
    EXPECT_EQ(fileName(), first);
    EXPECT_TRUE(QFileInfo(first).isFile());
    EXPECT_EQ(indexedFiles(), QStringList{QFileInfo(first).fileName()});
    EXPECT_EQ(ApliParams()->GetHistoryItem(0), first);

    // A plain save of a saved set asks nothing.
    window->FormulWindowmenu_SaveClick();
    EXPECT_EQ(proposals.size(), 1);

    // An existing name: No asks again, Cancel leaves the set as it was.
    WriteFileBytes(file(QStringLiteral("Inny")), "cudzy");
    ui->answers = {ID::NO, ID::CANCEL};
    names = {{QStringLiteral("Inny"), false}, {QStringLiteral("Inny"), false}};
    window->FormulWindowmenu_SaveAsClick();
    EXPECT_EQ(proposals.mid(1), (QStringList{QStringLiteral("Kowalski_ 2012_a"), QStringLiteral("Inny")}));
    EXPECT_TRUE(ui->shown.back().text.contains(QStringLiteral("jest już na dysku")));
    EXPECT_EQ(fileName(), first);
    EXPECT_EQ(readBytes(file(QStringLiteral("Inny"))), QByteArray("cudzy"));
    EXPECT_FALSE(frame()->SaveAsMode);

    // Renamed: the old file goes from the disk and the index, the new one is kept.
    names = {{QStringLiteral("Nowy"), true}};
    window->FormulWindowmenu_SaveAsClick();
    EXPECT_EQ(fileName(), file(QStringLiteral("Nowy")));
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("Nowy"))).isFile());
    EXPECT_EQ(indexedFiles(), QStringList{QStringLiteral("Nowy") + DocumentExt});

    // Renamed onto itself (another spelling of the same path): the file stays.
    QDir().mkpath(docs + QStringLiteral("sub"));
    frame()->FormulData1()->SetVariable(QStringLiteral("DataFileName"), docs + QStringLiteral("sub/../Nowy") + DocumentExt);
    ui->answers = {ID::YES};
    names = {{QStringLiteral("Nowy"), true}};
    window->FormulWindowmenu_SaveAsClick();
    EXPECT_TRUE(ui->shown.back().text.contains(QStringLiteral("jest już na dysku")));
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("Nowy"))).isFile());
}

TEST_F(PITWindowFiles, FailingSavesRestoreTheFlagsAndMailKeepsTheSet)
{
    names = {{QStringLiteral("Poczta"), false}};
    window->FormulWindowmenu_SaveClick();
    const QString saved = file(QStringLiteral("Poczta"));
    ASSERT_EQ(fileName(), saved);
    frame()->SetModified(true);

    window->m_mailWithDataClick();
    ASSERT_EQ(ui->mails.size(), 1u);
    const MailRequest& mail = ui->mails[0];
    EXPECT_EQ(mail.subject, QStringLiteral("Zeznanie(a) Poczta"));
    EXPECT_TRUE(mail.body.contains(ProgramDownloadAddress));
    ASSERT_EQ(mail.attachments.size(), 1);
    EXPECT_EQ(QFileInfo(mail.attachments[0]).fileName(), QStringLiteral("Poczta") + DocumentExt);
    EXPECT_EQ(ui->attachmentsPresent, mail.attachments);
    EXPECT_TRUE(mail.attachments[0].startsWith(MailAttachmentDir() + QLatin1Char('/')));
    // The set keeps its file, its changes and its variables; the copy is neither indexed nor remembered.
    EXPECT_EQ(fileName(), saved);
    EXPECT_TRUE(frame()->IsModified());
    EXPECT_TRUE(frame()->FormulData1()->GetVariable(QStringLiteral("dowysylki")).toString().isEmpty());
    EXPECT_EQ(indexedFiles(), QStringList{QFileInfo(saved).fileName()});
    EXPECT_EQ(ApliParams()->GetHistoryItem(0), saved);

    // Nothing can be written: the mail is not sent and every flag is back, the set keeps its
    // file and the documents folder is the one before the dialog.
    const int history = ApliParams()->HistoryCount();
    {
        auto layer = std::make_unique<TestFileLayer>();
        layer->writeBudget = 0;
        struct TPutBack {
            std::unique_ptr<TFileLayer> Previous;
            ~TPutBack() { InstallFileLayer(std::move(Previous)); }
        } putBack{InstallFileLayer(std::move(layer))};
        window->m_mailWithDataClick(); // the window tells the failure itself
        names = {{QStringLiteral("Gdzie indziej"), false}};
        folderChosen = root.path() + QStringLiteral("/inny/");
        EXPECT_ANY_THROW(window->FormulWindowmenu_SaveAsClick()); // the menu command tells it
    }
    EXPECT_EQ(ui->mails.size(), 1u);
    EXPECT_EQ(fileName(), saved);
    EXPECT_EQ(window->windowTitle().toStdString(), (saved.chopped(DocumentExt.size()) + QStringLiteral(" - Tavo 2012")).toStdString());
    EXPECT_EQ(ReadDocumentsDir(false), docs);
    EXPECT_EQ(ApliParams()->HistoryCount(), history);
    EXPECT_EQ(ApliParams()->GetHistoryItem(0), saved);
    EXPECT_TRUE(frame()->IsModified());
    EXPECT_FALSE(frame()->SaveAsMode);
    EXPECT_TRUE(frame()->FormulData1()->GetVariable(QStringLiteral("dowysylki")).toString().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("Gdzie indziej"))));
    EXPECT_FALSE(QFileInfo::exists(root.path() + QStringLiteral("/inny/Gdzie indziej") + DocumentExt));
    EXPECT_TRUE(QFileInfo(saved).isFile());

    // Saved to another file, the window keeps its own name.
    names = {{QStringLiteral("Kopia"), false}};
    window->menu_SaveToFileClick();
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("Kopia"))).isFile());
    EXPECT_EQ(fileName(), saved);
}

TEST_F(PITWindowFiles, ForeignFilesOpenReadOnlyInOneReusedWindow)
{
    names = {{QStringLiteral("Zeszloroczny"), false}};
    window->FormulWindowmenu_SaveClick();
    const QString lastYear = docs + QStringLiteral("Zeszloroczny.TAVO2011NG");
    const QString other = docs + QStringLiteral("Drugi.TAVO2011NG");
    ASSERT_TRUE(QFile::copy(fileName(), lastYear));
    ASSERT_TRUE(QFile::copy(fileName(), other));

    window->OpenFile(lastYear);
    QPointer<TForm_PITWindow> aux = AuxiliaryPITWindow();
    ASSERT_TRUE(aux);
    EXPECT_NE(aux.data(), window);
    EXPECT_TRUE(aux->ReadOnly());
    EXPECT_FALSE(window->ReadOnly());
    window->OpenFile(other);
    EXPECT_EQ(AuxiliaryPITWindow().data(), aux.data());
    EXPECT_TRUE(aux->ReadOnly());

    ui->shown.clear();
    window->OpenFile(docs + QStringLiteral("brak.TAVO2012NG"));
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Nie znaleziono pliku: %1brak.TAVO2012NG!").arg(docs));
    EXPECT_EQ(ui->shown[0].caption, QStringLiteral("UWAGA!"));
}

TEST_F(PITWindowFiles, RecentFilesOpenThroughTheWindowsOwnRules)
{
    names = {{QStringLiteral("Historia"), false}};
    window->FormulWindowmenu_SaveClick();
    const QString saved = fileName();
    const QString lastYear = docs + QStringLiteral("Historia.TAVO2011NG");
    ASSERT_TRUE(QFile::copy(saved, lastYear));
    ApliParams()->AddHistory(lastYear);
    TMenuHistory* history = frame()->MenuHistory1();
    ASSERT_NE(history, nullptr);
    frame()->menu_FilesClick();
    ASSERT_TRUE(history->EntryItem(1) && history->EntryItem(1)->isVisible());

    // last year's file from the menu: looked at in the auxiliary window, this set untouched
    history->EntryItem(1)->trigger();
    ASSERT_TRUE(AuxiliaryPITWindow());
    EXPECT_TRUE(AuxiliaryPITWindow()->ReadOnly());
    EXPECT_EQ(fileName(), saved);
    EXPECT_FALSE(window->ReadOnly());

    // "Więcej ...": the chosen data file replaces the changed set after one save question
    frame()->SetModified(true);
    QStringList listed;
    SetDialogRunner([&](QDialog& D) {
        auto& box = dynamic_cast<TForm_UniversalListBox&>(D);
        for (int i = 0; i < box.ListBox->count(); ++i)
            listed << box.ListBox->item(i)->text();
        for (int i = 0; i < listed.size(); ++i)
            if (listed[i].endsWith(QFileInfo(saved).fileName()))
                box.SelectItem(i);
        return int(QDialog::Accepted);
    });
    ui->shown.clear();
    ui->answers = {ID::NO};
    history->MoreItem()->trigger();
    EXPECT_GE(listed.size(), 2) << "the whole history is offered";
    EXPECT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(fileName(), saved);
    EXPECT_FALSE(frame()->IsModified());
}

TEST_F(PITWindowFiles, UpdateInformationAddressCarriesTheCheckCounter)
{
    const std::pair<QVariant, QString> cases[] = {
        {QVariant(), QString()},           {QVariant(0), QStringLiteral("0")}, {QVariant(1), QStringLiteral("1")},
        {QVariant(2), QString()},          {QVariant(-1), QString()},          {QVariant(QStringLiteral("x")), QString()},
    };
    for (const auto& [count, suffix] : cases) {
        ApliParams()->SetParam(QStringLiteral("InfoactCount"), count);
        EXPECT_EQ(frame()->GetInfoactURL(), InfoActURL + suffix) << count.toString().toStdString();
    }
    ApliParams()->SetParam(QStringLiteral("InfoactCount"), QVariant());
}

TEST_F(PITWindowFiles, AFormWithoutAUnitLeavesTheSetReadOnly)
{
    // Every form of a set is one without a unit (another test of this process may have
    // registered them).
    const WithoutTaxUnits noUnits;
    ASSERT_FALSE(PITUnitManager() && PITUnitManager()->FindUnit(QStringLiteral("PIT37_18")));

    // the clipboard import replaces the set, then the guard makes it read-only
    frame()->Item(QStringLiteral("menu_ExportClipboard"))->trigger();
    ASSERT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("TAVO2012NG")));
    frame()->Documents().FindByAlias(QStringLiteral("PIT37_18"))->SetFieldValue(QStringLiteral("11"), QString(),
                                                                                 QStringLiteral("NOWAK"));
    frame()->SetModified(false);
    frame()->Item(QStringLiteral("menu_ImportClipboard"))->trigger();
    TFormulData* pit = frame()->Documents().FindByAlias(QStringLiteral("PIT37_18"));
    ASSERT_NE(pit, nullptr);
    EXPECT_EQ(pit->FindField(QStringLiteral("11"))->GetValueText(), QStringLiteral("KOWALSKI"));
    EXPECT_TRUE(window->ReadOnly());

    // opening such a set: read-only, and with no editable window left a new empty one is made
    window->SetReadOnly(false);
    names = {{QStringLiteral("Bez jednostki"), false}};
    window->FormulWindowmenu_SaveClick();
    const QString saved = fileName();
    window->SetReadOnly(false);
    // a file of another name with such a set: looked at, and not even kept as a set file
    const QString other = docs + QStringLiteral("bez jednostki.pit");
    ASSERT_TRUE(QFile::copy(saved, other));
    window->OpenFile(other);
    ASSERT_TRUE(AuxiliaryPITWindow());
    TFrame_FormulWindow* aux = AuxiliaryPITWindow()->FormulWindowFrame();
    EXPECT_TRUE(aux->ReadOnly());
    aux->UpdateMenus();
    EXPECT_FALSE(aux->Item(QStringLiteral("menu_SaveAs"))->isEnabled());
    window->OpenFile(saved);
    EXPECT_TRUE(window->ReadOnly());
    TFrame_FormulWindow* fresh = nullptr;
    for (TFrame_FormulWindow* f : FormulWindowList())
        if (f != frame() && f != aux)
            fresh = f;
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->ReadOnly());
    fresh->NoSave = true;
    delete fresh->window();
}

// A PIT-36 with PIT/B and PIT/Z made by the wizard, typed and saved: the PIT/Z belongs to the
// return, is calculated there, opens so again and goes as the return's attachment into the
// declaration edekxml writes from the saved file.
TEST_F(PITWindowFiles, AWizardsPitZIsCalculatedWithItsReturnAndSavedSo)
{
    RegisterAllTaxUnits(); // as the program starts
    wizardButtons = {QStringLiteral("b_PIT36"), QStringLiteral("b_PITB36"), QStringLiteral("b_PITZ")};
    auto* made = new TForm_PITWindow();
    const auto drop = qScopeGuard([made] {
        made->FormulWindowFrame()->NoSave = true;
        delete made;
    });
    ASSERT_TRUE(made->NewDeclarationSet());
    TFrame_FormulWindow* f = made->FormulWindowFrame();
    const auto doc = [f](const char* Alias) { return f->Documents().FindByAlias(QLatin1String(Alias)); };
    TFormulData* pit36 = doc("PIT36_18");
    TFormulData* pitB = doc("PITB_Z1");
    TFormulData* pitZ = doc("PITZ");
    ASSERT_TRUE(pit36 && pitB && pitZ);
    const auto type = [](TFormulData* D, std::initializer_list<std::pair<const char*, const char*>> Entries) {
        for (const auto& [key, value] : Entries)
            D->SetFieldValue(QLatin1String(key), QString(), QLatin1String(value));
    };
    type(pit36, {{"1", "90010100009"}, {"6", "01"}, {"11", "KOWALSKI"}, {"12", "JAN"}, {"13", "01-01-1990"}});
    type(pitB, {{"3", "1"}, {"10", "80000"}, {"11", "30000"}});
    type(pitZ, {{"6", "80000"}, {"7", "30000"}});
    f->CalcManager().Recalculate(nullptr, {.Full = true});
    const auto figures = [](TFormulData* Z) {
        QStringList out;
        for (const char* key : {"6", "7", "8", "18", "19"})
            out << QLatin1String(key) + QLatin1Char('=') + Z->FindField(QLatin1String(key))->GetSysValueText();
        return out.join(QLatin1Char(' ')).toStdString();
    };
    const std::string expected = "6=80000.00 7=30000.00 8=50000.00 18=80000.00 19=30000.00";
    ASSERT_EQ(pitZ->MainDataCount(), 1);
    EXPECT_EQ(pitZ->GetMainData(0), pit36);
    EXPECT_EQ(figures(pitZ), expected);

    names = {{QStringLiteral("Z kreatora"), false}};
    made->FormulWindowmenu_SaveClick();
    const QString saved = file(QStringLiteral("Z kreatora"));
    ASSERT_TRUE(QFileInfo(saved).isFile());

    // opened again: tied to the return, the same figures, nothing told about the tie
    ui->shown.clear();
    made->OpenFile(saved);
    pitZ = doc("PITZ");
    ASSERT_NE(pitZ, nullptr);
    ASSERT_EQ(pitZ->MainDataCount(), 1);
    EXPECT_EQ(pitZ->GetMainData(0), doc("PIT36_18"));
    EXPECT_EQ(figures(pitZ), expected);
    for (const auto& shown : ui->shown)
        EXPECT_FALSE(shown.text.contains(QStringLiteral("nie przyjmuje"))) << shown.text.toStdString();

    // the batch road on the saved file: the PIT/Z is one of the return's attachments
    QProcess edekxml;
    edekxml.start(QStringLiteral(TAVO_EDEKXML), {saved, QStringLiteral("PIT36_18")});
    ASSERT_TRUE(edekxml.waitForFinished(120000));
    const QString errors = QString::fromUtf8(edekxml.readAllStandardError());
    EXPECT_NE(edekxml.exitCode(), 2) << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("nie przyjmuje"))) << errors.toStdString();
    const QString xml = QString::fromUtf8(edekxml.readAllStandardOutput());
    EXPECT_TRUE(xml.contains(QStringLiteral("PIT-Z"))) << xml.left(4000).toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("50000"))) << xml.left(4000).toStdString();
}

// Whatever road opens a set into a window, the set as opened is the first step of the window's
// undo history: the first change after it is undone back to it, which leaves the set unchanged,
// and the history of what the window held before is gone with that set.
TEST_F(PITWindowFiles, EveryOpenStartsTheHistoryWithTheSetAsOpened)
{
    names = {{QStringLiteral("Historia"), false}};
    window->FormulWindowmenu_SaveClick();
    const QString saved = fileName();
    const QString lastYear = docs + QStringLiteral("Historia.TAVO2011NG");
    ASSERT_TRUE(QFile::copy(saved, lastYear));
    // the set's data text as an automation client reads it
    QStringList text;
    ASSERT_TRUE(frame()->SaveData(&text, {.SysValues = true, .ExtSymbols = true, .KeepModified = true}));
    ApliParams()->AddHistory(saved);

    struct Road {
        const char* name;
        std::function<TForm_PITWindow*()> open; // the window the set opened into
    };
    const std::vector<Road> roads = {
        {"a data file by name (the chooser, the command line)",
         [&] {
             window->OpenFile(saved);
             return window;
         }},
        {"a recent-files entry",
         [&] {
             frame()->menu_FilesClick();
             frame()->MenuHistory1()->EntryItem(1)->trigger();
             return window;
         }},
        {"last year's file, in the auxiliary window",
         [&] {
             window->OpenFile(lastYear);
             return AuxiliaryPITWindow().data();
         }},
        {"an import's data text, in the auxiliary window",
         [&] {
             QStringList lines = text;
             return OpenDataInPITWindow(&lines, nullptr, {.AllFields = true, .Recalc = true});
         }},
        {"a data text from an automation client",
         [&] {
             EXPECT_TRUE(SetWindowDataAsString(window, text.join(QStringLiteral("\r\n"))));
             return window;
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // the window held another set, with a history of its own
        for (TForm_PITWindow* w : {window, AuxiliaryPITWindow().data()}) {
            if (!w)
                continue;
            TFrame_FormulWindow* f = w->FormulWindowFrame();
            f->ClearUndo();
            if (TFormulData* pit = f->Documents().FindByAlias(QStringLiteral("PIT37_18"))) {
                pit->SetFieldValue(QStringLiteral("12"), QString(), QStringLiteral("INNY"));
                f->AddUndo(QString(), 0);
            }
            f->SetModified(false);
        }
        TForm_PITWindow* target = road.open();
        ASSERT_NE(target, nullptr);
        TFrame_FormulWindow* f = target->FormulWindowFrame();
        const auto name = [f] {
            return f->Documents().FindByAlias(QStringLiteral("PIT37_18"))->FindField(QStringLiteral("12"))->GetValueText();
        };
        ASSERT_EQ(name(), QStringLiteral("JAN"));
        EXPECT_EQ(f->UndoIndex, 0) << "the set as opened is the first step";
        EXPECT_EQ(f->UndoList.size(), 1);
        // the first change, as the field's editor stores it, is undone back to the file's set
        f->Documents().FindByAlias(QStringLiteral("PIT37_18"))->SetFieldValue(QStringLiteral("12"), QString(),
                                                                               QStringLiteral("ADAM"));
        f->AddUndo(QString(), 0);
        EXPECT_EQ(f->UndoIndex, 1);
        EXPECT_TRUE(f->IsModified());
        f->Undo();
        EXPECT_EQ(name(), QStringLiteral("JAN"));
        // back at the set as opened nothing is changed, and the redo changes it again
        EXPECT_FALSE(f->IsModified());
        f->Redo();
        EXPECT_EQ(name(), QStringLiteral("ADAM"));
        EXPECT_TRUE(f->IsModified());
        f->Undo();
        EXPECT_FALSE(f->IsModified());
    }
}

// A change undone back to the set as opened, or as last saved, leaves nothing to save: neither
// the close nor the sending asks. Redo, or an undo past the save, changes the set again. A
// PIT-37 alone and a couple's joint PIT-37 with its attachments, each opened from its file.
TEST_F(PITWindowFiles, UndoneBackToTheOpenedOrSavedSetNothingIsChanged)
{
    RegisterAllTaxUnits(); // as the program starts
    QFile joint(QStringLiteral(TAVO_FIXTURES_DIR "/deductions/joint_pit37.txt"));
    ASSERT_TRUE(joint.open(QIODevice::ReadOnly));
    const QStringList jointText = Cp1250ToWide(joint.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    struct Case {
        const char* name;
        const char* field;  // a field of the first return, changed
        QStringList text;   // the set, when not the PIT-37 the window holds
    };
    for (const Case& c : {Case{"a PIT-37", "12", {}}, Case{"a joint PIT-37 with PIT/O and PIT/D", "37", jointText}}) {
        SCOPED_TRACE(c.name);
        TFrame_FormulWindow* f = frame();
        if (!c.text.isEmpty()) {
            QStringList lines = c.text;
            ASSERT_TRUE(f->OpenData(QString(), &lines, {.Show = true, .Calculate = true}));
            ASSERT_GT(f->Documents().Count(), 2);
        }
        names = {{QString::fromLatin1(c.name), false}};
        window->FormulWindowmenu_SaveAsClick();
        const QString saved = fileName();
        ASSERT_TRUE(QFileInfo(saved).isFile());
        ASSERT_TRUE(window->OpenFile(saved));
        TFormulData* pit = f->Documents().GetData(0);
        const auto change = [&](const QString& Value) {
            TFormulField* field = pit->FindField(QLatin1String(c.field));
            field->SetValue(Value);
            f->ValuesStored(pit, field, false);
            f->AddUndo(QString(), 0);
        };
        // the sending's question whether to save the changed set: asked, and answered "Anuluj"
        // (the list of errors before it answered "Nie", which goes on to the sending)
        const auto sendAsksToSave = [&] {
            ui->shown.clear();
            ui->answers = {ID::NO, ID::CANCEL};
            PrepareSend(window);
            return std::any_of(ui->shown.begin(), ui->shown.end(),
                               [](const auto& Box) { return Box.text.contains(QStringLiteral("modyfikowano dane")); });
        };
        const QString opened = pit->FindField(QLatin1String(c.field))->GetValueText();
        ui->shown.clear();
        ASSERT_FALSE(f->IsModified());
        change(QStringLiteral("54321"));
        EXPECT_TRUE(f->IsModified());
        EXPECT_TRUE(sendAsksToSave());
        f->Undo();
        EXPECT_EQ(pit->FindField(QLatin1String(c.field))->GetValueText(), opened);
        EXPECT_FALSE(f->IsModified());
        ui->shown.clear();
        EXPECT_TRUE(f->CloseQuery());
        EXPECT_TRUE(ui->shown.empty()) << ui->shown.front().text.toStdString();
        EXPECT_FALSE(sendAsksToSave());
        f->Redo();
        EXPECT_TRUE(f->IsModified());

        // saved with the change: that is the set's unchanged state from then on
        window->FormulWindowmenu_SaveClick();
        EXPECT_FALSE(f->IsModified());
        f->Undo();
        EXPECT_TRUE(f->IsModified()) << "the file holds the change";
        f->Redo();
        EXPECT_FALSE(f->IsModified());
    }
}

// Last year's file (or a set file of any other name) shows its pages in the window it opened
// in, not the start panel, and is never written there. "Zapisz jako" keeps it as a set file,
// which that window holds from then on as the user's own set; the file it came from stays.
TEST_F(PITWindowFiles, AFileOfAnotherNameShowsItsPagesAndIsKeptAsASetFile)
{
    names = {{QStringLiteral("Zestaw"), false}};
    window->FormulWindowmenu_SaveClick();
    const QString other = docs + QStringLiteral("zestaw.pit");
    ASSERT_TRUE(QFile::copy(fileName(), other));
    const QByteArray otherBytes = readBytes(other);
    window->OpenFile(other);
    TForm_PITWindow* aux = AuxiliaryPITWindow();
    ASSERT_NE(aux, nullptr);
    EXPECT_TRUE(aux->ReadOnly());
    EXPECT_TRUE(aux->windowTitle().contains(QStringLiteral("zestaw.pit"))) << aux->windowTitle().toStdString();
    EXPECT_EQ(aux->FormulWindowFrame()->Documents().Count(), 1);
    EXPECT_TRUE(aux->Panel2()->isHidden()) << "the start panel gives way to the pages";

    TFrame_FormulWindow* f = aux->FormulWindowFrame();
    const auto item = [f](const char* Name) {
        f->UpdateMenus();
        return f->Item(QString::fromLatin1(Name));
    };
    EXPECT_FALSE(item("menu_Save")->isEnabled()) << "a file of another name is not written";
    ASSERT_TRUE(item("menu_SaveAs")->isEnabled());
    proposals.clear();
    names = {{QStringLiteral("Kopia zestawu"), false}};
    item("menu_SaveAs")->trigger();
    EXPECT_EQ(proposals, QStringList{QStringLiteral("zestaw")});
    const QString kept = file(QStringLiteral("Kopia zestawu"));
    EXPECT_EQ(f->FormulData1()->GetVariable(QStringLiteral("DataFileName")).toString(), kept);
    EXPECT_FALSE(aux->ReadOnly());
    EXPECT_EQ(aux->windowTitle().toStdString(), (kept.chopped(DocumentExt.size()) + QStringLiteral(" - Tavo 2012 (2)")).toStdString())
        << "named after the set file, not read-only";
    EXPECT_EQ(readBytes(other), otherBytes);
    EXPECT_TRUE(indexedFiles().contains(QFileInfo(kept).fileName())) << indexedFiles().join(QLatin1Char(' ')).toStdString();

    // the window's own set now: changed and saved into the set file, the other file as it was
    f->Documents().FindByAlias(QStringLiteral("PIT37_18"))->SetFieldValue(QStringLiteral("12"), QString(),
                                                                           QStringLiteral("ADAM"));
    ASSERT_TRUE(item("menu_Save")->isEnabled());
    item("menu_Save")->trigger();
    EXPECT_EQ(readBytes(other), otherBytes);
    TFrame_FormulWindow reread;
    ASSERT_TRUE(reread.OpenData(kept, nullptr, {.Calculate = true}));
    ASSERT_NE(reread.Documents().FindByAlias(QStringLiteral("PIT37_18")), nullptr);
    EXPECT_EQ(reread.Documents().FindByAlias(QStringLiteral("PIT37_18"))->FindField(QStringLiteral("12"))->GetValueText(),
              QStringLiteral("ADAM"));
}

// A file of another name opened from an empty window (the first window of a start with the file
// named) is shown there: no second window stands beside an empty one.
TEST_F(PITWindowFiles, AFileOfAnotherNameOpenedFromAnEmptyWindowIsShownThere)
{
    names = {{QStringLiteral("Pusty"), false}};
    window->FormulWindowmenu_SaveClick();
    const QString other = docs + QStringLiteral("pusty.pit");
    ASSERT_TRUE(QFile::copy(fileName(), other));
    auto* empty = new TForm_PITWindow();
    const auto drop = qScopeGuard([empty] {
        empty->FormulWindowFrame()->NoSave = true;
        delete empty;
    });
    EXPECT_TRUE(empty->OpenFile(other).Ok());
    EXPECT_FALSE(AuxiliaryPITWindow()) << "a window of its own was made";
    EXPECT_TRUE(empty->ReadOnly());
    EXPECT_EQ(empty->FormulWindowFrame()->Documents().Count(), 1);
    EXPECT_TRUE(empty->windowTitle().contains(QStringLiteral("pusty.pit"))) << empty->windowTitle().toStdString();
    EXPECT_TRUE(empty->Panel2()->isHidden()) << "the start panel gives way to the pages";
    empty->FormulWindowFrame()->UpdateMenus();
    EXPECT_TRUE(empty->FormulWindowFrame()->Item(QStringLiteral("menu_SaveAs"))->isEnabled());
}

// A set file one window holds, opened in another, brings the window that holds it to the front;
// the other keeps what it had, and nothing is asked.
TEST_F(PITWindowFiles, AFileAnotherWindowHoldsIsShownThere)
{
    names = {{QStringLiteral("Wspolny"), false}};
    window->FormulWindowmenu_SaveClick();
    const QString saved = fileName();
    auto* second = new TForm_PITWindow();
    const auto drop = qScopeGuard([second] {
        second->FormulWindowFrame()->NoSave = true;
        delete second;
    });
    ui->shown.clear();
    // by another name of the same file
    QDir().mkpath(docs + QStringLiteral("sub"));
    EXPECT_TRUE(second->OpenFile(docs + QStringLiteral("sub/../Wspolny") + DocumentExt).Ok());
    EXPECT_EQ(second->FormulWindowFrame()->Documents().Count(), 0);
    EXPECT_TRUE(second->FormulWindowFrame()->FormulData1()->GetVariable(QStringLiteral("DataFileName")).toString().isEmpty());
    EXPECT_TRUE(ui->shown.empty()) << ui->shown.front().text.toStdString();
    EXPECT_EQ(fileName(), saved);
    // the frame's own open takes the same road
    EXPECT_TRUE(second->FormulWindowFrame()->OpenDataFile(saved, false));
    EXPECT_EQ(second->FormulWindowFrame()->Documents().Count(), 0);
    // the window's own file opens again in it
    frame()->SetModified(true);
    ui->answers = {ID::NO};
    EXPECT_TRUE(window->OpenFile(saved).Ok());
    EXPECT_EQ(ui->shown.size(), 1u) << "the save question of the set replaced";
    EXPECT_FALSE(frame()->IsModified());
}

// A save onto the set's file that another window or program wrote since this window read or
// wrote it asks first; "Nie" leaves the file as the other one wrote it, and the set changed.
TEST_F(PITWindowFiles, ASaveOntoAFileChangedOnDiskAsksFirst)
{
    names = {{QStringLiteral("Zmieniony"), false}};
    window->FormulWindowmenu_SaveClick();
    const QString saved = fileName();
    const auto changedElsewhere = [&] {
        ASSERT_EQ(SafeWriteFile(saved, "zapisane gdzie indziej"), 0);
        frame()->Documents().FindByAlias(QStringLiteral("PIT37_18"))->SetFieldValue(QStringLiteral("12"), QString(),
                                                                                     QStringLiteral("AB"));
        frame()->SetModified(true);
        ui->shown.clear();
    };
    const auto asked = [&] {
        return ui->shown.size() == 1 && ui->shown[0].text.contains(QStringLiteral("zmienił się na dysku"))
               && ui->shown[0].text.contains(saved);
    };

    // written by another program after this window's save
    changedElsewhere();
    ui->answers = {ID::NO};
    window->FormulWindowmenu_SaveClick();
    EXPECT_TRUE(asked());
    EXPECT_EQ(readBytes(saved), QByteArray("zapisane gdzie indziej"));
    EXPECT_TRUE(frame()->IsModified());
    EXPECT_EQ(fileName(), saved);
    // and at the close question: "Tak" there, "Nie" here keeps the window
    ui->answers = {ID::YES, ID::NO};
    EXPECT_EQ(frame()->QuerySaveChanges(), ID::CANCEL);
    EXPECT_EQ(readBytes(saved), QByteArray("zapisane gdzie indziej"));
    ui->shown.clear();
    ui->answers = {ID::YES};
    window->FormulWindowmenu_SaveClick();
    EXPECT_TRUE(asked());
    EXPECT_NE(readBytes(saved), QByteArray("zapisane gdzie indziej"));
    EXPECT_FALSE(frame()->IsModified());
    // the file as this window wrote it: saved again without a word
    ui->shown.clear();
    frame()->SetModified(true);
    window->FormulWindowmenu_SaveClick();
    EXPECT_TRUE(ui->shown.empty()) << ui->shown.front().text.toStdString();

    // read by this window, then written by another one
    window->OpenFile(saved);
    changedElsewhere();
    ui->answers = {ID::NO};
    window->FormulWindowmenu_SaveClick();
    EXPECT_TRUE(asked());
    EXPECT_EQ(readBytes(saved), QByteArray("zapisane gdzie indziej"));
}

// What decides the question is the file's content: one only touched, or written again with the
// very bytes this window wrote, is replaced without a word; one whose bytes changed asks, even
// when its size and time of change are as they were.
TEST_F(PITWindowFiles, ASaveAsksOnlyWhenTheContentOnDiskChanged)
{
    names = {{QStringLiteral("Dotkniety"), false}};
    window->FormulWindowmenu_SaveClick();
    const QString saved = fileName();
    ASSERT_TRUE(QFileInfo(saved).isFile());
    struct Row {
        const char* what;
        std::function<void(const QByteArray& Written)> change;
        bool asks;
    };
    const Row rows[] = {
        {"touched",
         [&](const QByteArray&) {
             QFile f(saved);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
         },
         false},
        {"written again with the same bytes", [&](const QByteArray& Written) { ASSERT_EQ(SafeWriteFile(saved, Written), 0); },
         false},
        {"rewritten in place, size and time of change kept",
         [&](const QByteArray& Written) {
             const QByteArray path = QFile::encodeName(saved);
             struct stat was {};
             ASSERT_EQ(::stat(path.constData(), &was), 0);
             QByteArray other = Written;
             other[other.size() / 2] = char(other[other.size() / 2] ^ 0x20);
             QFile f(saved);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_EQ(f.write(other), other.size());
             f.close();
             // the time of change put back to the nanosecond, as a copy keeping times does
             const struct timespec times[2] = {was.st_atim, was.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
             struct stat now {};
             ASSERT_EQ(::stat(path.constData(), &now), 0);
             ASSERT_EQ(now.st_ino, was.st_ino);
             ASSERT_EQ(now.st_size, was.st_size);
             ASSERT_EQ(now.st_mtim.tv_sec, was.st_mtim.tv_sec);
             ASSERT_EQ(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
         },
         true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // each case from a file this window has just written
        frame()->SetModified(true);
        ui->answers = {ID::YES};
        window->FormulWindowmenu_SaveClick();
        ASSERT_FALSE(frame()->IsModified());
        const QByteArray written = readBytes(saved);
        r.change(written);
        ASSERT_FALSE(HasFatalFailure());
        const QByteArray before = readBytes(saved);
        frame()->Documents().FindByAlias(QStringLiteral("PIT37_18"))->SetFieldValue(QStringLiteral("12"), QString(),
                                                                                     QString::fromLatin1(r.asks ? "CD" : "EF"));
        frame()->SetModified(true);
        ui->shown.clear();
        ui->answers = {ID::NO};
        window->FormulWindowmenu_SaveClick();
        if (r.asks) {
            ASSERT_EQ(ui->shown.size(), 1u);
            EXPECT_TRUE(ui->shown[0].text.contains(QStringLiteral("zmienił się na dysku")));
            EXPECT_EQ(readBytes(saved), before);
            EXPECT_TRUE(frame()->IsModified());
            // "Tak" replaces it, and the window knows the file as it wrote it
            ui->shown.clear();
            ui->answers = {ID::YES};
            window->FormulWindowmenu_SaveClick();
            EXPECT_EQ(ui->shown.size(), 1u);
        } else {
            EXPECT_TRUE(ui->shown.empty()) << ui->shown.front().text.toStdString();
        }
        EXPECT_FALSE(frame()->IsModified());
        EXPECT_NE(readBytes(saved), before);
    }
}

} // namespace
