// The print frame's profiles: the list (the PDF profile, one per printer of the system, the
// user's own), switching between them, the stored list and the profile commands.

#include "layoutlib/print/frame/PrinterFrameControls.h"
#include "layoutlib/print/frame/ProfileEditor.h"

#include "base/PrintServer.h"
#include "layoutlib/model/Kvd2Base.h"
#include "layoutlib/model/Kvd2Classes.h"
#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/print/LibUi.h"
#include "layoutlib/print/PdfSetupDialog.h"
#include "layoutlib/print/frame/PagesOrder.h"
#include "layoutlib/print/viewers/PrintDocumentViewer.h"

#include <QPrinterInfo>
#include <optional>

#include <algorithm>
#include <memory>

namespace formqel {

namespace {

// Profile lines read from a stored list pass through this check. The comparison is exact, so a
// line without a CN item, whose class comes out empty, fails it too.
bool knownPrinterClass(const QString& Name)
{
    return Name == QLatin1String(SystemPrinterClass) || Name == QLatin1String(PdfPrinterClass);
}

}  // namespace

QStringList TKVD2VCLCustomPrinterFrame::ProfileNames() const
{
    QStringList names;
    for (const TRProfileInfo& p : FProfileList)
        names << p.Name;
    return names;
}

// The pointer leads into FProfileList itself, so it dies with any insert, erase or rebuild of the
// list; UpdatePrinters does such a rebuild. An index outside the list, -1 included, gives null.
const TRProfileInfo* TKVD2VCLCustomPrinterFrame::GetProfileInfo(int Index) const
{
    return Index >= 0 && Index < int(FProfileList.size()) ? &FProfileList[size_t(Index)] : nullptr;
}

// The search goes from the front and the first match wins, so after the list has been rebuilt this
// is how a profile is found again: identifiers last, positions do not.
int TKVD2VCLCustomPrinterFrame::ProfileIndexByID(const QString& ID) const
{
    for (size_t i = 0; i < FProfileList.size(); ++i)
        if (FProfileList[i].ID == ID)
            return int(i);
    return -1;
}

// Empty when no profile is current. SaveProfileData then stores nothing, and UpdatePrinters takes
// it as having no earlier choice to return to.
QString TKVD2VCLCustomPrinterFrame::ProfileID() const
{
    const TRProfileInfo* p = GetProfileInfo(FProfileIndex);
    return p ? p->ID : QString();
}

// An identifier not in the list leaves the current profile as it is.
void TKVD2VCLCustomPrinterFrame::SetProfileID(const QString& ID)
{
    const int at = ProfileIndexByID(ID);
    if (at >= 0)
        SetProfileIndex(at);
}

// Hidden profiles are listed too, so a row of the box is the same number as an index in
// FProfileList, which SelectProfileItem relies on. IsUpdateFrame is raised because clearing and
// filling move the box's current row; the earlier value is put back, not false, so that the call
// can be nested in another update.
void TKVD2VCLCustomPrinterFrame::FillPrinterList()
{
    const bool guard = IsUpdateFrame;
    IsUpdateFrame = true;
    C->c_Printers->clear();
    C->c_Printers->addItems(ProfileNames());
    IsUpdateFrame = guard;
    SelectProfileItem();
}

void TKVD2VCLCustomPrinterFrame::SelectProfileItem()
{
    const bool guard = IsUpdateFrame;
    IsUpdateFrame = true;
    // An index of -1 passes straight through and shows no selection. An index beyond the rows, as
    // when the list has grown and the box is not yet refilled, also shows none.
    C->c_Printers->setCurrentIndex(FProfileIndex < C->c_Printers->count() ? FProfileIndex : -1);
    IsUpdateFrame = guard;
}

// Wraps a command for a menu action. The queued call lets the action's signal finish before the
// command runs, so a command may open a dialog or rebuild the list without the menu still being in
// the middle of its handler. The frame may be destroyed while the call waits, hence the second
// look at self inside.
std::function<void()> TKVD2VCLCustomPrinterFrame::Posted(std::function<void(TKVD2VCLCustomPrinterFrame*)> Command)
{
    const QPointer<TKVD2VCLCustomPrinterFrame> self(this);
    return [self, Command] {
        QMetaObject::invokeMethod(
            self.data(),
            [self, Command] {
                if (self)
                    self->Guarded([&] { Command(self.data()); });
            },
            Qt::QueuedConnection);
    };
}

// Going from one system printer to another keeps the same printer object and changes only its ID;
// a new one is made when the viewer's printer is of another kind. Setting up a printer can throw
// EPrintServerSilent, so callers run this inside a try block.
void TKVD2VCLCustomPrinterFrame::UsePrinterOf(const TRProfileInfo& Profile)
{
    if (Profile.PrinterClass == QLatin1String(PdfPrinterClass)) {
        FViewer->SetPrinter(FPdfPrinter.Get());
    } else if (!dynamic_cast<TTARVIKLIBPrinter*>(FViewer->Printer())) {
        auto* printer = new TTARVIKLIBPrinter();
        FSystemPrinter.Reset(printer);
        FViewer->SetPrinter(printer);
    }
    FViewer->Printer()->SetID(Profile.PrinterID);
}

// Answers whether printing may go on. True at once when the printer's ID is the one the profile
// names, and for PDF. If the profile names A and the printer reports B, the user is asked whether
// to print on B; if the printer reports no ID at all, the user is told and the answer is false.
bool TKVD2VCLCustomPrinterFrame::ProfilePrinterTold()
{
    const TRProfileInfo* profile = GetProfileInfo(FProfileIndex);
    TTARVIKLIBCustomPrinter* printer = FViewer->Printer();
    if (!profile || profile->PrinterClass != QLatin1String(SystemPrinterClass) || profile->PrinterID.isEmpty() || !printer ||
        printer->IsPdf() || printer->ID() == profile->PrinterID)
        return true;
    const QString gone = QStringLiteral("Drukarki \"%1\" z profilu \"%2\" nie ma w systemie.").arg(profile->PrinterID, profile->Name);
    if (printer->ID().isEmpty()) {
        ShowLibMessageBox(gone + QStringLiteral(" Nie ma też drukarki domyślnej, która by ją zastąpiła: wybierz inną drukarkę. "
                                                "Nic nie wydrukowano."),
                          QStringLiteral("UWAGA!"), MB_ICONEXCLAMATION);
        return false;
    }
    return ShowLibMessageBox(gone + QStringLiteral(" Wydruk pójdzie na drukarkę domyślną \"%1\". Drukować?").arg(printer->ID()),
                             QStringLiteral("UWAGA!"), MB_YESNOBUTTONS | MB_ICONQUESTION) == ID_YESANSWER;
}

// Asking for the current index does nothing, so a caller that needs a reload at the same position
// sets FProfileIndex to -1 first, as UpdatePrinters does. Pages, default page texts and loaded
// setups of the profile left are dropped before the new printer and data come in.
void TKVD2VCLCustomPrinterFrame::SetProfileIndex(int Index)
{
    if (Index == FProfileIndex || Index < 0 || Index >= int(FProfileList.size()))
        return;
    FProfileIndex = Index;
    // A copy, not a reference, so the name of the printer is still at hand for the message below
    // whatever happens to the list meanwhile.
    const TRProfileInfo profile = FProfileList[size_t(Index)];
    SayPrintServerSilent(QString());
    try {
        FPagesToPrint.clear();
        ClearWorking();
        FDefPagesText[0].clear();
        FDefPagesText[1].clear();
        FViewer->ClearBasicPagesSetup();
        FLoadedSetups.clear();
        UsePrinterOf(profile);
        LoadProfileData();
        // a list built for the printer set up above was built from the profile left
        FPagesToPrint.clear();
        ClearWorking();
        ArrangeOrderPages(false);
        RefillVisiblePages();
    } catch (const EPrintServerSilent&) {
        // the profile's printer cannot be set up without the server: the PDF profile, and why
        if (Index != 0) {
            // The nested call does the whole switch and the final refresh, hence the return after
            // it. It cannot recurse further, since index 0 is excluded by the test above. The
            // message has to come after it, because each switch starts by clearing the message.
            SetProfileIndex(0);
            SayPrintServerSilent(PrintServerBusyText(profile.PrinterID));
            return;
        }
    } catch (const std::exception& e) {
        ShowLibMessageBox(QString::fromStdString(e.what()), QStringLiteral("Błąd !"), MB_ICONHAND);
    }
    SelectProfileItem();
    UpdateFrame();
    RepaintViewer(true);
}

// Reads lines of the form ID=item,item. For "P1=NAME=Biuro,HD=1" the first equals sign splits off
// P1, and each item is split at its own first equals sign, giving NAME and HD. A profile already
// listed takes only its Hide flag from the line; an unknown one is added with its name, class and
// printer. The wanted selection is only handed back, as the list is not complete until the end.
void TKVD2VCLCustomPrinterFrame::ApplyProfileList(const QString& Text, QString* SelectID)
{
    std::vector<TRProfileInfo> added;
    for (QString line : Text.split(QLatin1Char('\n'))) {
        // ProfileListData ends its lines with CR and LF, and the split is at LF alone, so trimming
        // also takes off the CR.
        line = line.trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString id = line.left(eq);
        if (id == QLatin1String("SelectID")) {
            if (SelectID)
                *SelectID = line.mid(eq + 1);
            continue;
        }
        QHash<QString, QString> items;
        for (const QString& item : SplitCommaText(line.mid(eq + 1))) {
            const qsizetype at = item.indexOf(QLatin1Char('='));
            // The first of two items with the same key counts, and an item without a key is
            // skipped.
            if (at > 0 && !items.contains(item.left(at)))
                items.insert(item.left(at), item.mid(at + 1));
        }
        const bool hide = items.value(QStringLiteral("HD")) == QLatin1String("1");
        const int known = ProfileIndexByID(id);
        if (known >= 0) {
            FProfileList[size_t(known)].Hide = hide;
            continue;
        }
        // Profiles gathered in this pass are not in FProfileList yet, so ProfileIndexByID cannot
        // see them; a repeated identifier has to be looked for here, and its first line is kept.
        const auto again = std::find_if(added.begin(), added.end(), [&](const TRProfileInfo& p) { return p.ID == id; });
        const QString cls = items.value(QStringLiteral("CN"));
        // a class of printer the library does not have: the line is dropped
        if (again != added.end() || !knownPrinterClass(cls))
            continue;
        TRProfileInfo p;
        p.ID = id;
        // A PDF profile gets the fixed PDF identifier whatever PID the line carries.
        p.PrinterID = cls == QLatin1String(PdfPrinterClass) ? QString::fromLatin1(PdfProfileID)
                                                             : items.value(QStringLiteral("PID"));
        p.PrinterClass = cls;
        p.Hide = hide;
        p.Name = items.value(QStringLiteral("NAME"));
        added.push_back(p);
    }
    // Only the newcomers are sorted, and they go to the end, so indices already in use,
    // FProfileIndex among them, still point to the same profiles.
    std::stable_sort(added.begin(), added.end(),
                     [](const TRProfileInfo& A, const TRProfileInfo& B) { return A.Name.compare(B.Name, Qt::CaseInsensitive) < 0; });
    FProfileList.insert(FProfileList.end(), added.begin(), added.end());
}

// The box is refilled before the selection: the selected profile may be one just added, and
// without its row SelectProfileItem would show nothing.
void TKVD2VCLCustomPrinterFrame::SetProfileListData(const QByteArray& Data)
{
    QString select;
    ApplyProfileList(HexUTF8ToStr(Data), &select);
    FillPrinterList();
    if (!select.isEmpty())
        SetProfileID(select);
}

// The counterpart of ApplyProfileList. A simple profile writes at most its Hide flag, for example
// "HP=HD=1" or just "HP=", since its name and printer come from the system; the user's own
// profiles write all their items. An identifier occurring twice is written once.
QByteArray TKVD2VCLCustomPrinterFrame::ProfileListData() const
{
    QStringList lines;
    QSet<QString> written;
    for (const TRProfileInfo& p : FProfileList) {
        if (written.contains(p.ID))
            continue;
        written.insert(p.ID);
        QStringList items;
        if (p.Hide)
            items << QStringLiteral("HD=1");
        if (!p.Simple)
            items << commaItem(QStringLiteral("NAME=") + p.Name) << commaItem(QStringLiteral("CN=") + p.PrinterClass)
                  << commaItem(QStringLiteral("PID=") + p.PrinterID);
        lines << p.ID + QLatin1Char('=') + items.join(QLatin1Char(','));
    }
    lines << QStringLiteral("SelectID=") + ProfileID();
    return StrToHexUTF8(lines.join(QLatin1String("\r\n")));
}

void TKVD2VCLCustomPrinterFrame::UpdatePrinters()
{
    // a print server that hangs answers nothing for minutes: the window waits a few seconds
    // and opens with the PDF profile, saying why no printer is listed
    struct TPrinters {
        QStringList Names;
        QString Default;
    };
    const std::optional<TPrinters> printers =
        AskPrintServer<TPrinters>([] { return TPrinters{QPrinterInfo::availablePrinterNames(), QPrinterInfo::defaultPrinterName()}; });
    // Set before the two calls below, as both read it: SayPrintServerSilent to decide whether the
    // label shows, the other UpdatePrinters to settle on the PDF profile.
    FPrintersUnread = !printers;
    SayPrintServerSilent(QString());
    if (!printers) {
        UpdatePrinters({}, [] { return QString(); });
        return;
    }
    const QString fallback = printers->Default;
    UpdatePrinters(printers->Names, [fallback] { return fallback; });
}

// Rebuilds the list from nothing: the PDF profile, the printers by name, what the host has stored,
// then the user's profiles the stored list did not bring. For a profile found in both, the stored
// version wins, so a change to the list must be saved before this is called or it is lost.
void TKVD2VCLCustomPrinterFrame::UpdatePrinters(QStringList Printers, const std::function<QString()>& DefaultPrinter)
{
    // Taken before the list is cleared, because ProfileID looks the current index up in the list.
    const QString remembered = ProfileID();
    // the user's profiles made here stay even when nothing is stored at a host
    std::vector<TRProfileInfo> users;
    std::copy_if(FProfileList.begin(), FProfileList.end(), std::back_inserter(users),
                 [](const TRProfileInfo& p) { return !p.Simple; });
    FProfileList.clear();
    // The PDF profile must stay at index 0: SetProfileIndex falls back to that index when the
    // print server is silent, and NewProfile skips the first row of its box for the same reason.
    FProfileList.push_back({QString::fromUtf8(PdfProfileName), QString::fromLatin1(PdfProfileID),
                            QString::fromLatin1(PdfProfileID), QString::fromLatin1(PdfPrinterClass), true, false});
    Printers.sort(Qt::CaseInsensitive);
    // A printer's name serves as its profile's identifier too, which is why the default printer's
    // name can be looked up with ProfileIndexByID below.
    for (const QString& name : Printers)
        FProfileList.push_back({name, name, name, QString::fromLatin1(SystemPrinterClass), true, false});
    QByteArray list;
    if (OnDataTransfer)
        OnDataTransfer(QStringLiteral("ProfileList"), list, dtt_PrinterProfile, dta_Load);
    QString select;
    if (!list.isEmpty())
        ApplyProfileList(HexUTF8ToStr(list), &select);
    for (const TRProfileInfo& p : users)
        if (ProfileIndexByID(p.ID) < 0)
            FProfileList.push_back(p);
    // the stored choice, else the profile current until now, else on a first start the default
    // printer's, else the first
    int at = select.isEmpty() ? -1 : ProfileIndexByID(select);
    if (at < 0)
        at = ProfileIndexByID(remembered);
    if (at < 0 && remembered.isEmpty() && list.isEmpty())
        at = ProfileIndexByID(DefaultPrinter());
    if (at < 0 || FPrintersUnread)
        at = 0;  // without the server, no printer's profile can be set up
    // The same profile may only have moved, say from index 3 to 2 after a printer was removed;
    // then the index is corrected and the settings on screen are left alone. Otherwise the index
    // becomes -1, because the old number could equal the new one while meaning another profile,
    // and SetProfileIndex would then do nothing.
    if (!remembered.isEmpty() && FProfileList[size_t(at)].ID == remembered) {
        FProfileIndex = at;
    } else {
        FProfileIndex = -1;
        SetProfileIndex(at);
    }
    // Needed even after SetProfileIndex, which selected a row while the box still held the old
    // list.
    FillPrinterList();
    RepaintViewer(false);
}

// Stores two records: the settings under the current profile's identifier, and the whole list with
// the selection. The profile meant must therefore be current already when this is called.
void TKVD2VCLCustomPrinterFrame::SaveProfileData()
{
    const QString id = ProfileID();
    if (id.isEmpty() || !OnDataTransfer)
        return;
    QByteArray data = ProfileData();
    OnDataTransfer(id, data, dtt_PrinterProfile, dta_Save);
    QByteArray list = ProfileListData();
    OnDataTransfer(QStringLiteral("ProfileList"), list, dtt_PrinterProfile, dta_Save);
}

// Offers only the simple profiles, as a user's profile is built on one of them, and keeps their
// identifiers as item data. The caller owns the editor. A combo box selects its first row once it
// is filled, so the selection is taken off again.
TKVD2VCLProfileEditorForm* TKVD2VCLCustomPrinterFrame::CreateProfileEditor()
{
    auto* editor = new TKVD2VCLProfileEditorForm(window());
    for (size_t i = 0; i < FProfileList.size(); ++i)
        if (FProfileList[i].Simple)
            editor->c_Printers->addItem(FProfileList[i].Name, FProfileList[i].ID);
    editor->c_Printers->setCurrentIndex(-1);
    return editor;
}

void TKVD2VCLCustomPrinterFrame::NewProfile()
{
    // pages typed and not yet taken are part of what the new profile starts from
    CommitPagesEdit();
    const TRProfileInfo* current = GetProfileInfo(FProfileIndex);
    std::unique_ptr<TKVD2VCLProfileEditorForm> editor(CreateProfileEditor());
    editor->setWindowTitle(QStringLiteral("Tworzenie nowego profilu drukowania"));
    // the current profile's printer, never the PDF profile, is proposed
    for (int i = 1; current && i < editor->c_Printers->count(); ++i) {
        const TRProfileInfo* p = GetProfileInfo(ProfileIndexByID(editor->c_Printers->itemData(i).toString()));
        if (p && p->PrinterID == current->PrinterID) {
            editor->c_Printers->setCurrentIndex(i);
            break;
        }
    }
    const QString printer = editor->c_Printers->currentIndex() >= 0 ? editor->c_Printers->currentText() : QString();
    const auto used = [this](const QString& Name) {
        return std::any_of(FProfileList.begin(), FProfileList.end(),
                           [&](const TRProfileInfo& p) { return p.Name.compare(Name, Qt::CaseInsensitive) == 0; });
    };
    // For a printer HP the proposals run "Nowy HP", "Nowy(1) HP", "Nowy(2) HP" until one is free,
    // ignoring case. With no printer proposed the last part is empty.
    QString name = QStringLiteral("Nowy %1").arg(printer);
    for (int n = 1; used(name); ++n)
        name = QStringLiteral("Nowy(%1) %2").arg(n).arg(printer);
    editor->e_ProfileName->setText(name);
    if (LibDialogRunner()(*editor) != QDialog::Accepted)
        return;
    // With no printer chosen in the editor the lookup finds nothing and no profile is made. The
    // fields are copied from basic before push_back, which may move the list and leave the pointer
    // dangling.
    const TRProfileInfo* basic = GetProfileInfo(ProfileIndexByID(editor->c_Printers->currentData().toString()));
    if (!basic)
        return;
    TRProfileInfo p;
    p.Name = editor->e_ProfileName->text().trimmed();
    p.ID = NewUniqueID();
    p.PrinterID = basic->PrinterID;
    p.PrinterClass = basic->PrinterClass;
    FProfileList.push_back(p);
    FillPrinterList();
    // The order matters: the box needs the new row before it can be selected, the new profile must
    // be current before its settings are saved under its identifier, and the save must precede
    // UpdatePrinters, which reads the stored list back.
    TakeOverSettings(int(FProfileList.size()) - 1);
    SaveProfileData();
    SaveFormulPrintSetups(true);
    UpdatePrinters();
    UpdateFrame();
}

// Used in place of SetProfileIndex, which would clear the pages and load stored data.
void TKVD2VCLCustomPrinterFrame::TakeOverSettings(int Index)
{
    // nothing is stored under the new identifier: the options, the pages typed, the copies and
    // the sheets' setups shown stay as they are, on the new profile's printer
    const int copies = C->e_CopiesCount->value();
    const bool collate = C->c_Collate->isChecked();
    FProfileIndex = Index;
    const TRProfileInfo profile = FProfileList[size_t(Index)];
    FLastLoadProfileID = profile.ID;
    for (int d = 0; FFormuls && d < FFormuls->FormulDataCount(); ++d)
        if (TKVD2FormulData* doc = FFormuls->FormulData(d))
            for (const QString& mode : {QStringLiteral("#"), QStringLiteral("#DM#")})
                FLoadedSetups.insert(profile.ID + mode + doc->FormulDefSymbol);
    SayPrintServerSilent(QString());
    try {
        UsePrinterOf(profile);
    } catch (const EPrintServerSilent& e) {
        // Unlike in SetProfileIndex there is no move to the PDF profile: the new profile stays
        // current and the label says why its printer is not set up.
        SayPrintServerSilent(e.Text());
    } catch (const std::exception& e) {
        ShowLibMessageBox(QString::fromStdString(e.what()), QStringLiteral("Błąd !"), MB_ICONHAND);
    }
    C->e_CopiesCount->setValue(copies);
    C->c_Collate->setChecked(collate);
    ClearWorking();
    SelectProfileItem();
    RepaintViewer(true);
}

// Simple profiles mirror the system and cannot be edited. Here the search for the printer starts
// at row 0, so a profile printing to PDF finds its row as well.
void TKVD2VCLCustomPrinterFrame::EditProfile()
{
    const TRProfileInfo* current = GetProfileInfo(FProfileIndex);
    if (!current || current->Simple)
        return;
    std::unique_ptr<TKVD2VCLProfileEditorForm> editor(CreateProfileEditor());
    editor->setWindowTitle(QStringLiteral("Edycja profilu drukowania"));
    for (int i = 0; i < editor->c_Printers->count(); ++i) {
        const TRProfileInfo* p = GetProfileInfo(ProfileIndexByID(editor->c_Printers->itemData(i).toString()));
        if (p && p->PrinterID == current->PrinterID) {
            editor->c_Printers->setCurrentIndex(i);
            break;
        }
    }
    editor->e_ProfileName->setText(current->Name);
    if (LibDialogRunner()(*editor) != QDialog::Accepted)
        return;
    const TRProfileInfo* basic = GetProfileInfo(ProfileIndexByID(editor->c_Printers->currentData().toString()));
    if (!basic)
        return;
    TRProfileInfo& profile = FProfileList[size_t(FProfileIndex)];
    profile.Name = editor->e_ProfileName->text().trimmed();
    profile.PrinterID = basic->PrinterID;
    profile.PrinterClass = basic->PrinterClass;
    SaveProfileData();
    UpdatePrinters();
    // UpdatePrinters has rebuilt the list, so the reference above is no longer valid and the
    // profile is fetched again by the corrected index. As the identifier has not changed,
    // UpdatePrinters did not touch the printer, and the newly chosen one is set up here.
    const TRProfileInfo& now = FProfileList[size_t(FProfileIndex)];
    try {
        UsePrinterOf(now);
    } catch (const std::exception& e) {
        ShowLibMessageBox(QString::fromStdString(e.what()), QStringLiteral("Błąd !"), MB_ICONHAND);
    }
    if (!FViewer->Printer()->IsPdf()) {
        // The box takes 1 to 10 copies: a printer reporting 0 shows 1, one reporting 25 shows 10.
        C->e_CopiesCount->setValue(std::clamp(FViewer->Printer()->Copies(), 1, 10));
        C->c_Collate->setChecked(FViewer->Printer()->Collate());
    }
    UpdateFrame();
    RepaintViewer(false);
}

void TKVD2VCLCustomPrinterFrame::DeleteProfile(const QString& ID)
{
    const int at = ProfileIndexByID(ID);
    if (at < 0 || FProfileList[size_t(at)].Simple)
        return;
    // the current profile is kept by its identifier: deleting one listed before it moves it up
    // the list, and its settings must not be stored under its neighbour's identifier
    QString keep = ProfileID();
    if (at == FProfileIndex) {
        const int next = at > 0 ? at - 1 : at + 1;
        keep = FProfileList[size_t(next)].ID;
        // The switch comes before the erase, while both indices are still valid.
        SetProfileIndex(next);  // loads the neighbour's own settings
    }
    FProfileList.erase(FProfileList.begin() + at);
    // With profile 4 current and profile 2 erased, the current one is now at 3; the lookup by
    // identifier finds it there.
    FProfileIndex = ProfileIndexByID(keep);
    FillPrinterList();
    // Saved first, since UpdatePrinters would otherwise read the deleted profile back from the
    // stored list.
    SaveProfileData();
    UpdatePrinters();
    UpdateFrame();
}

// Resets both page modes in turn, each with its own save. Dual mode goes first, so the frame is
// left in the ordinary mode.
void TKVD2VCLCustomPrinterFrame::ResetProfile()
{
    CommitPagesEdit();
    for (const bool dual : {true, false}) {
        FDualPagesMode = dual;
        FViewer->DualPagesMode = dual;
        FViewer->ClearBasicPagesSetup();
        FPagesToPrint.clear();
        ClearWorking();
        SetProfileData(QByteArray());
        SaveProfileData();
        // Set again so that the rest of the pass works in its own mode whatever SetProfileData
        // left there.
        FDualPagesMode = dual;
        FViewer->DualPagesMode = dual;
        TKVD2FormulData* shown = FFormulDataIndex >= 0 ? ShownDocument() : nullptr;
        for (int d = 0; FFormuls && d < FFormuls->FormulDataCount(); ++d) {
            TKVD2FormulData* doc = FFormuls->FormulData(d);
            TKVD2FormulDefinition* def = doc ? doc->FormulDefinition() : nullptr;
            // With a single document shown only its setup is reset; with none singled out, those
            // of all documents that have a definition.
            if (!def || (shown && doc != shown))
                continue;
            if (OnDataTransfer) {
                QByteArray none;
                const QString id = ProfileID() + (dual ? QStringLiteral("#DM#") : QStringLiteral("#")) + doc->FormulDefSymbol;
                OnDataTransfer(id, none, dtt_FormulPrintSetup, dta_Delete);
            }
            DefPagesText(def).clear();
        }
        FPagesToPrint.clear();
        ClearWorking();
        FLoadedSetups.clear();
        NewPagesSetup(true);
    }
    FLoadedSetups.clear();
    ArrangeOrderPages(true);
    RefillVisiblePages();
    UpdateFrame();
    RepaintViewer(true);
}

// An empty text takes back a one-time message, but the label stays, with the standard wording, as
// long as the printers have not been read.
void TKVD2VCLCustomPrinterFrame::SayPrintServerSilent(const QString& Text)
{
    C->l_PrintersUnread->setText(Text.isEmpty() ? PrintServerSilentText() : Text);
    C->l_PrintersUnread->setVisible(FPrintersUnread || !Text.isEmpty());
}

void TKVD2VCLCustomPrinterFrame::PrinterSetup()
{
    TTARVIKLIBCustomPrinter* printer = FViewer->Printer();
    if (printer->Printing())
        return;
    // The copies and collation on screen go into the printer before the dialog opens, and come
    // back from it once the dialog is accepted, so the two agree on both sides.
    printer->SetCopies(C->e_CopiesCount->value());
    printer->SetCollate(C->c_Collate->isChecked());
    bool ok = false;
    try {
        if (auto* pdf = dynamic_cast<TTARVIKLIBPDFPrinter*>(printer))
            ok = pdf->SetupDialogExecute(window());
        else if (auto* system = dynamic_cast<TTARVIKLIBPrinter*>(printer))
            ok = system->SetupDialogExecute(window());
    } catch (const EPrintServerSilent& e) {
        SayPrintServerSilent(e.Text());
        return;
    }
    if (!ok)
        return;
    // A user's profile simply takes the printer chosen in the dialog. A simple profile is tied to
    // its printer, so choosing another one means moving to that printer's own profile.
    if (FProfileIndex >= 0 && !FProfileList[size_t(FProfileIndex)].Simple) {
        FProfileList[size_t(FProfileIndex)].PrinterID = printer->ID();
    } else if (const int at = ProfileIndexByID(printer->ID()); at >= 0 && at != FProfileIndex) {
        // another printer chosen in the dialog: its basic profile, with the settings just made
        const QByteArray made = printer->PrinterData();
        SetProfileIndex(at);
        if (FViewer->Printer()->ID() == printer->ID())
            FViewer->Printer()->SetPrinterData(made);
    }
    SelectProfileItem();
    if (!FViewer->Printer()->IsPdf()) {
        C->e_CopiesCount->setValue(std::clamp(FViewer->Printer()->Copies(), 1, 10));
        C->c_Collate->setChecked(FViewer->Printer()->Collate());
    }
    UpdateFrame();
    RepaintViewer(false);
    SaveProfileData();
}

// Runs each time either delete menu is about to open, so the entries follow the list without being
// updated elsewhere.
void TKVD2VCLCustomPrinterFrame::FillProfileDeleteMenu(QMenu* Menu)
{
    Menu->clear();
    bool any = false;
    for (const TRProfileInfo& p : FProfileList) {
        if (p.Simple)
            continue;
        any = true;
        QAction* a = Menu->addAction(p.Name);
        a->setCheckable(true);
        a->setChecked(p.ID == ProfileID());
        // The action keeps a copy of the identifier, because the list may be rebuilt before it is
        // triggered and neither p nor an index would hold then.
        const QString id = p.ID;
        connect(a, &QAction::triggered, this, Posted([id](auto* F) { F->DeleteProfile(id); }));
    }
    if (!any)
        Menu->addAction(QStringLiteral("- Brak profili do usunięcia -"))->setEnabled(false);
}

// Makes the button's own menu and adds the same commands to the menu passed in. Menu commands go
// through Posted, while the setup button calls PrinterSetup directly under Guarded.
void TKVD2VCLCustomPrinterFrame::BuildProfileMenus(QMenu* Profile)
{
    C->ProfileMenu = new QMenu(this);
    C->ProfileMenu->setObjectName(QStringLiteral("ProfileMenu"));
    C->m_ProfileNew = menuItem(C->ProfileMenu, QStringLiteral("Nowy profil drukowania"), "m_ProfileNew");
    C->m_ProfileEdit = menuItem(C->ProfileMenu, QStringLiteral("Edytuj aktualny profil"), "m_ProfileEdit");
    C->m_ProfileDelete = C->ProfileMenu->addMenu(QStringLiteral("Usuń profil"));
    C->m_ProfileDelete->setObjectName(QStringLiteral("m_ProfileDelete"));
    C->ProfileMenu->addSeparator();
    C->m_ProfileReset = menuItem(C->ProfileMenu, QStringLiteral("Resetuj ustawienia aktualnego profilu i formularzy"),
                             "Resetujustawieniaaktualnegoprofilu1");
    connect(C->m_ProfileNew, &QAction::triggered, this, Posted([](auto* F) { F->NewProfile(); }));
    connect(C->m_ProfileEdit, &QAction::triggered, this, Posted([](auto* F) { F->EditProfile(); }));
    connect(C->m_ProfileReset, &QAction::triggered, this, Posted([](auto* F) { F->ResetProfile(); }));
    connect(C->m_ProfileDelete, &QMenu::aboutToShow, this, [this] { FillProfileDeleteMenu(C->m_ProfileDelete); });
    connect(C->b_ProfileMenu, &QToolButton::clicked, this, [this] {
        C->ProfileMenu->popup(C->b_ProfileMenu->mapToGlobal(QPoint(-100, C->b_ProfileMenu->height())));
    });
    connect(C->b_printerSetup, &QPushButton::clicked, this, [this] { Guarded([this] { PrinterSetup(); }); });

    C->m2_ProfileEdit = menuItem(Profile, QStringLiteral("Edytuj wybrany profil"), "m2_ProfileEdit");
    connect(C->m2_ProfileEdit, &QAction::triggered, this, Posted([](auto* F) { F->EditProfile(); }));
    C->m_PrinterSetup = menuItem(Profile, QStringLiteral("Ustawienia drukarki wybranego profilu"), "m_PrinterSetup");
    connect(C->m_PrinterSetup, &QAction::triggered, this, Posted([](auto* F) { F->PrinterSetup(); }));
    C->m2_ProfileDelete = Profile->addMenu(QStringLiteral("Usuń profil"));
    C->m2_ProfileDelete->setObjectName(QStringLiteral("m2_ProfileDelete"));
    connect(C->m2_ProfileDelete, &QMenu::aboutToShow, this, [this] { FillProfileDeleteMenu(C->m2_ProfileDelete); });
}

}  // namespace formqel
