// The print frame's field-position corrections: the user's own corrections of every form read
// from and stored at the host, the correction chosen for the document shown, and the commands
// that make, copy, edit and delete corrections.

#include "layoutlib/print/frame/PrinterFrameControls.h"

#include "layoutlib/model/Kvd2Base.h"
#include "layoutlib/model/Kvd2Classes.h"
#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/print/viewers/PrintDocumentViewer.h"

namespace formqel {

namespace {

// Item text for printing without a correction. It is a UTF-8 literal, so it must go through
// QString::fromUtf8, as Updatecb_CorrectFieldList does, to keep its Polish letters.
const char* const NoCorrectionItem = " - Bez korekty rozmieszczenia pól formularza - ";

// Builds the key under which the host keeps the corrections of one form version: symbol "ABC" and
// version "2" give "FieldsCorrects_ABC_2". Loading and saving both take their key from here, so
// changing the pattern would cut users off from the corrections they have already stored.
QString correctionsDataID(const QString& Symbol, const QString& Version)
{
    return QStringLiteral("FieldsCorrects_") + Symbol + QLatin1Char('_') + Version;
}

// Recognises an element by the class registered for its name, not by the name itself. A name with
// no registered class gives false.
bool isFieldsCorrectElement(pugi::xml_node Node)
{
    const TRegisteredClasses* cls = GraphicsRegister().ClassByKeyName(NodeName(Node));
    return cls && cls->ClassName == QLatin1String("TKVD2FieldsCorrect");
}

}  // namespace

// Asks the host, one form definition at a time, for the stored corrections and puts them in two
// lists: the process-wide one and this window's own. A failure is noted in CorrectionErrors and
// affects only the form concerned, so the remaining forms still load. Without a host handler or
// forms the window is simply left with no user corrections and no errors.
void TKVD2VCLCustomPrinterFrame::LoadUserFieldsCorrect()
{
    // The previous load is undone first, because the code below only adds to the lists.
    ClearLoadedUserFieldsCorrect();
    CorrectionErrors.clear();
    if (!OnDataTransfer || !FFormuls)
        return;
    for (int i = 0; i < FFormuls->FormulDefCount(); ++i) {
        TKVD2FormulDefinition* def = FFormuls->FormulDefinition(i);
        TKVD2FormulDesign* design = def ? def->FormulDesign() : nullptr;
        if (!design)
            continue;
        QByteArray data;
        OnDataTransfer(correctionsDataID(def->Symbol, def->Version), data, dtt_FormulFieldsCorrect, dta_Load);
        // Empty data means nothing is stored for this form, which is not an error.
        // SaveUserFieldsCorrect sends the same empty value once the last correction is gone.
        if (data.isEmpty())
            continue;
        const auto fail = [&](const QString& Why) {
            CorrectionErrors << QStringLiteral("Nie można odczytać zapisanych korekt pól formularza %1 (wersja %2): %3 "
                                               "Korekty tego formularza pominięto.")
                                    .arg(def->Symbol, def->Version, Why);
        };
        // the whole text is read first: a text that does not read leaves the form without
        // user corrections and the window opens all the same
        const bool hexOk = data.size() % 2 == 0 &&
                           std::all_of(data.begin(), data.end(), [](char c) { return std::isxdigit(uchar(c)); });
        if (!hexOk) {
            fail(QStringLiteral("zapis nie jest tekstem szesnastkowym."));
            continue;
        }
        TKVD2XMLParser parser;
        try {
            // The stored text is a run of sibling elements joined by line breaks, with no common
            // parent. XML allows a single top element, so the text is wrapped in a root before
            // parsing.
            parser.CheckXML(QStringLiteral("<?xml version=\"1.0\"?><root>\n") + HexUTF8ToStr(data) +
                            QStringLiteral("\n</root>"));
        } catch (const std::exception& e) {
            fail(QStringLiteral("błąd w tekście XML (%1).").arg(QString::fromUtf8(e.what())));
            continue;
        }
        const pugi::xml_node root = parser.DocumentElement();
        for (pugi::xml_node n : root.children()) {
            // Line breaks and other text between the elements also appear as child nodes and are
            // passed over.
            if (n.type() != pugi::node_element)
                continue;
            if (!isFieldsCorrectElement(n)) {
                fail(QStringLiteral("nieznany element \"%1\".").arg(NodeName(n)));
                continue;
            }
            const QString id = NodeAttr(n, "ID");
            TKVD2CustomFieldsCorrect* c =
                id.isEmpty() ? nullptr : GetGlobalFieldsCorrectList().FieldsCorrectByID(id);
            KRef<TKVD2CustomFieldsCorrect> hold;
            // A correction already in the process-wide list is emptied and refilled in place, so
            // everyone holding that object sees the reloaded content. The symbol and version must
            // match as well as the ID; otherwise a new object is made and the other form's
            // correction stays untouched.
            if (c && c->FormulSymbol() == def->Symbol && c->FormulVersion() == def->Version) {
                hold = KRef<TKVD2CustomFieldsCorrect>(c);
                c->Clear();
            } else {
                // The reference takes hold of the new object before it goes into a list, and keeps
                // it alive until its content has been read.
                hold = KRef<TKVD2CustomFieldsCorrect>(new TKVD2FieldsCorrect(design));
                GetGlobalFieldsCorrectList().Add(hold.get());
            }
            // The same object may come up twice, for instance when two stored elements carry one
            // ID, so it is added only if it is not there yet.
            if (FLoadedUserFieldsCorrectList->IndexOf(hold.get()) < 0)
                FLoadedUserFieldsCorrectList->Add(hold.get());
            hold->LoadFromNode(parser, n);
        }
    }
}

// Empties this window's list and takes out of the process-wide list the corrections that no one
// else holds. The reference count is compared while a correction is still in both lists, so the
// window's own list has to be cleared last.
void TKVD2VCLCustomPrinterFrame::ClearLoadedUserFieldsCorrect()
{
    if (!FLoadedUserFieldsCorrectList)
        return;
    TKVD2FieldsCorrectList& global = GetGlobalFieldsCorrectList();
    for (int i = 0; i < FLoadedUserFieldsCorrectList->Count(); ++i) {
        TKVD2CustomFieldsCorrect* c = FLoadedUserFieldsCorrectList->GetItem(i);
        // still held by another print window: it stays in the process-wide list
        if (c && c->RefCount() <= 2)
            global.Remove(c);
    }
    FLoadedUserFieldsCorrectList->Clear();
}

// Writes the complete set of corrections of one form version, replacing nothing piecemeal: the set
// is collected from the process-wide list, so corrections that came from another print window are
// kept too. Callers must therefore bring that list up to date before calling.
void TKVD2VCLCustomPrinterFrame::SaveUserFieldsCorrect(const QString& Symbol, const QString& Version)
{
    if (!OnDataTransfer)
        return;
    QStringList texts;
    const TKVD2FieldsCorrectList& global = GetGlobalFieldsCorrectList();
    for (int i = 0; i < global.Count(); ++i) {
        auto* c = dynamic_cast<TKVD2FieldsCorrect*>(global.GetItem(i));
        if (c && c->FormulSymbol() == Symbol && c->FormulVersion() == Version)
            texts << c->SaveToText();
    }
    // The line break between the texts is what LoadUserFieldsCorrect finds between the elements
    // inside its root. With no corrections left, empty data goes to the host instead of an encoded
    // empty text.
    QByteArray data = texts.isEmpty() ? QByteArray() : StrToHexUTF8(texts.join(QLatin1Char('\n')));
    OnDataTransfer(correctionsDataID(Symbol, Version), data, dtt_FormulFieldsCorrect, dta_Save);
}

// Finds the form design whose corrections can be offered. A shown document decides by itself; when
// all documents are shown, the design must be common to them all. Null means there is no single
// design to choose for.
TKVD2FormulDesign* TKVD2VCLCustomPrinterFrame::CorrectionDesign() const
{
    if (!FFormuls)
        return nullptr;
    if (TKVD2FormulData* doc = ShownDocument())
        return doc->FormulDesign();
    // all documents: the design they share, if they share one
    TKVD2FormulDesign* design = nullptr;
    for (int d = 0; d < FFormuls->FormulDataCount(); ++d) {
        TKVD2FormulData* doc = FFormuls->FormulData(d);
        TKVD2FormulDesign* own = doc ? doc->FormulDesign() : nullptr;
        // The first document only sets the value to compare with, hence d > 0. Designs A, A, B
        // give null at the third document, while A, A, A give A. A document without a design
        // counts as different from one that has it.
        if (d > 0 && own != design)
            return nullptr;
        design = own;
    }
    return design;
}

// Gives the ID of the correction chosen for the shown document, or an empty string when none is
// chosen or no document can answer for the view.
QString TKVD2VCLCustomPrinterFrame::FieldsCorrectID() const
{
    TKVD2FormulData* doc = ShownDocument();
    // With all documents shown and one design between them, the first document answers for the
    // rest.
    if (!doc && FFormuls && CorrectionDesign() && FFormuls->FormulDataCount() > 0)
        doc = FFormuls->FormulData(0);
    return doc ? FViewer->BasicPagesSetup().FieldCorrectIDByDataID(doc->DocID()) : QString();
}

// Turns the chosen ID into a correction. The user's own corrections are searched before those of
// the design, so on equal IDs the user's one wins. With UserOnly the design is not searched, which
// lets EditFieldsCorrect tell the two kinds apart.
TKVD2CustomFieldsCorrect* TKVD2VCLCustomPrinterFrame::CurrentFieldsCorrect(bool UserOnly) const
{
    const QString id = FieldsCorrectID();
    if (id.isEmpty())
        return nullptr;
    if (TKVD2CustomFieldsCorrect* c = FLoadedUserFieldsCorrectList->FieldsCorrectByID(id))
        return c;
    TKVD2FormulDesign* design = CorrectionDesign();
    return UserOnly || !design ? nullptr : design->FieldsCorrectByID(id);
}

// Records the choice of a correction; an empty ID means printing without one. Nothing is repainted
// here, so callers refresh the frame and the viewer themselves.
void TKVD2VCLCustomPrinterFrame::SetDocumentCorrection(TKVD2FormulData* Document, const QString& ID)
{
    if (!Document || !FFormuls)
        return;
    // every document of the same form takes the choice
    TPagesSetup& basic = FViewer->BasicPagesSetup();
    for (int d = 0; d < FFormuls->FormulDataCount(); ++d) {
        TKVD2FormulData* doc = FFormuls->FormulData(d);
        if (doc && doc->FormulDefinition() == Document->FormulDefinition()) {
            // The choice goes into both the viewer's basic setup and FNewPagesSetup, so the two do
            // not disagree. FieldsCorrectID reads it back from the first.
            basic.SetFieldCorrectIDByDataID(doc->DocID(), ID);
            FNewPagesSetup.SetFieldCorrectIDByDataID(doc->DocID(), ID);
        }
    }
}

// Refills the correction list for the current design, then lets UpdateCorrectionMenus select the
// right item. The item data carries the meaning: an ID for a correction, an empty string for no
// correction, and no data at all for a plain note.
void TKVD2VCLCustomPrinterFrame::Updatecb_CorrectFieldList()
{
    // The old value is put back at the end rather than false, so a caller that has already raised
    // the flag keeps it raised.
    const bool guard = IsUpdateFrame;
    IsUpdateFrame = true;
    QComboBox* list = C->cb_CorrectFieldList;
    list->clear();
    if (TKVD2FormulDesign* design = CorrectionDesign()) {
        for (int i = 0; i < design->FieldsCorrectCount(); ++i)
            if (TKVD2CustomFieldsCorrect* c = design->FieldsCorrect(i))
                list->addItem(c->Title, c->GetID());
        if (list->count() > 0) {
            // The data is an empty but valid string. ChooseFieldsCorrect accepts it as a choice,
            // whereas the note added below has no data and is ignored there.
            list->addItem(QString::fromUtf8(NoCorrectionItem), QString());
        } else {
            list->addItem(QStringLiteral("Dla wybranego formularza brak dostępnych korekt pól."));
            list->setCurrentIndex(0);
        }
        list->setToolTip(QString());
    } else if (FFormuls) {
        list->addItem(QStringLiteral("Zaznaczono \"Wszystkie\" - wskaż formularz do korekty."));
        list->setToolTip(QStringLiteral("Wybór korekty nie jest możliwy w zakładce \"wszystkie\""));
    }
    IsUpdateFrame = guard;
    UpdateCorrectionMenus();
}

// Brings the list's selection and the state of the correction commands in line with the chosen
// correction. It runs after each refill of the list and before the "Korekta pól" submenu opens,
// whose items copy the states set here.
void TKVD2VCLCustomPrinterFrame::UpdateCorrectionMenus()
{
    // The commands are created by BuildCorrectionMenus; until then there is nothing to update.
    if (!C->m_FieldCorrectNew)
        return;
    const bool guard = IsUpdateFrame;
    IsUpdateFrame = true;
    TKVD2FormulDesign* design = CorrectionDesign();
    // True when several documents of differing designs are shown together, so the user has to pick
    // a form before picking a correction.
    const bool point = FFormulDataIndex < 0 && !design && FFormuls && FFormuls->FormulDataCount() > 1;
    C->m_FieldCorrectInfo1->menuAction()->setVisible(point);
    C->m_FieldCorrectSelect->setEnabled(!point);
    bool create = FFormulDataIndex >= 0 || design;
    bool copy = false, edit = false;
    const QString id = design ? FieldsCorrectID() : QString();
    QComboBox* list = C->cb_CorrectFieldList;
    // The ID can be missing from the list, and then findData also gives -1. Copying is allowed
    // only when the chosen correction is really there.
    const int item = id.isEmpty() ? -1 : list->findData(id);
    if (item >= 0) {
        list->setCurrentIndex(item);
        create = copy = true;
        // Only a correction from the user's own list can be edited; one that belongs to the design
        // can just be copied.
        edit = FLoadedUserFieldsCorrectList->FieldsCorrectByID(id) != nullptr;
    } else if (id.isEmpty() && list->findData(QString()) >= 0) {
        // No correction is chosen, so the list shows no selection. The search for an empty ID
        // succeeds only where the no-correction item exists, which leaves the note of a form
        // without corrections selected.
        list->setCurrentIndex(-1);
    }
    C->m_FieldCorrectNew->setEnabled(create);
    C->m_FieldCorrectDuplicate->setEnabled(copy);
    C->m_FieldCorrectEdit->setEnabled(edit);
    // Deleting depends on the whole process-wide list, because its menu also offers corrections of
    // forms other than the one shown.
    C->m_FieldCorrectDelete->setEnabled(GetGlobalFieldsCorrectList().Count() > 0);
    IsUpdateFrame = guard;
}

// Handles the user's pick from the list. With a document shown the pick is recorded and repainted;
// with all documents shown it is undone and the user is led to the menu for pointing at a form.
void TKVD2VCLCustomPrinterFrame::ChooseFieldsCorrect(int Item)
{
    QComboBox* list = C->cb_CorrectFieldList;
    TKVD2FormulData* doc = ShownDocument();
    if (!doc) {
        // all documents: the user is to point at a form first
        const bool guard = IsUpdateFrame;
        IsUpdateFrame = true;
        list->setCurrentIndex(-1);
        IsUpdateFrame = guard;
        // Remembers that the user was about to choose a correction. FillCorrectionTabsMenu reads
        // this after the tab change and returns the user to the list instead of the menu.
        MialBycWyborKorekty = true;
        const QPointer<TKVD2VCLCustomPrinterFrame> self(this);
        // The menu is opened from the event loop, after the list has finished handling the pick.
        // It appears just under the button, shifted 100 pixels to the left.
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->C->CorrectFieldListMenu->popup(
                        self->C->b_CorrectFieldListMenu->mapToGlobal(QPoint(-100, self->C->b_CorrectFieldListMenu->height())));
            },
            Qt::QueuedConnection);
        return;
    }
    const QVariant id = list->itemData(Item);
    if (!id.isValid())
        return;  // the note of a form without corrections
    SetDocumentCorrection(doc, id.toString());
    UpdateFrame();
    RepaintViewer(true);
}

// Prepares a new correction for the shown document, either blank or copied from the current one,
// and hands it to the editor. It joins no list and is not stored here; that is the work of
// DoSaveCorrect.
void TKVD2VCLCustomPrinterFrame::NewFieldsCorrect(bool FromCurrent)
{
    TKVD2FormulData* doc = ShownDocument();
    TKVD2FormulDefinition* def = doc ? doc->FormulDefinition() : nullptr;
    TKVD2FormulDesign* design = def ? def->FormulDesign() : nullptr;
    if (!design || !OnEditFieldsCorrect)
        return;
    KRef<TKVD2CustomFieldsCorrect> c(new TKVD2FieldsCorrect(design));
    if (FromCurrent)
        if (TKVD2CustomFieldsCorrect* current = CurrentFieldsCorrect(false))
            current->AssignTo(c.get());
    // The ID and the title are set after the copying, so the new correction has its own whatever
    // AssignTo brought over.
    c->SetIDText(NewUniqueID());
    const auto used = [this](const QString& Title) {
        for (int i = 0; i < FLoadedUserFieldsCorrectList->Count(); ++i)
            if (FLoadedUserFieldsCorrectList->GetItem(i)->Title.compare(Title, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    const QString caption = def->ShortCaption.isEmpty() ? def->Caption : def->ShortCaption;
    QString title = QStringLiteral("%1 - korekta użytkownika.").arg(caption);
    // Numbering starts at 2, since the title without a number counts as the first. If the plain
    // title and "(2)" are both taken, the result ends in "(3)". Case is ignored in the comparison.
    for (int n = 2; used(title); ++n)
        title = QStringLiteral("%1 - korekta użytkownika (%2).").arg(caption).arg(n);
    c->Title = title;
    OnEditFieldsCorrect(c.get(), doc);
}

void TKVD2VCLCustomPrinterFrame::EditFieldsCorrect()
{
    TKVD2FormulData* doc = ShownDocument();
    if (!doc || !OnEditFieldsCorrect)
        return;
    if (TKVD2CustomFieldsCorrect* own = CurrentFieldsCorrect(true)) {
        // Keeps the correction alive until the editor call returns, even if the lists let go of it
        // meanwhile.
        KRef<TKVD2CustomFieldsCorrect> hold(own);
        OnEditFieldsCorrect(own, doc);
    } else if (CurrentFieldsCorrect(false)) {
        // a correction of the layout is never changed: the user edits a copy of it
        NewFieldsCorrect(true);
    }
}

// Takes over an edited correction: lists it, stores its form's set, chooses it for the shown
// document and refreshes the view. A correction without a form symbol is refused, as the symbol is
// part of the storage key.
void TKVD2VCLCustomPrinterFrame::DoSaveCorrect(TKVD2CustomFieldsCorrect* Correct)
{
    if (!Correct || Correct->FormulSymbol().isEmpty())
        return;
    // This must come before saving, because SaveUserFieldsCorrect collects its texts from the
    // process-wide list.
    if (GetGlobalFieldsCorrectList().IndexOf(Correct) < 0)
        GetGlobalFieldsCorrectList().Add(Correct);
    if (FLoadedUserFieldsCorrectList->IndexOf(Correct) < 0)
        FLoadedUserFieldsCorrectList->Add(Correct);
    SaveUserFieldsCorrect(Correct->FormulSymbol(), Correct->FormulVersion());
    // The choice is recorded before the list is refilled, so that the refill can select the saved
    // correction by its ID.
    SetDocumentCorrection(ShownDocument(), Correct->GetID());
    Updatecb_CorrectFieldList();
    RepaintViewer(true);
    UpdateFrame();
}

// Removes a correction from both lists and stores what remains of its form's set. An ID that is
// not found changes nothing.
void TKVD2VCLCustomPrinterFrame::DeleteFieldsCorrect(const QString& ID)
{
    TKVD2FieldsCorrectList& global = GetGlobalFieldsCorrectList();
    // The reference keeps the object usable after both lists have dropped it; its symbol and
    // version are still needed for saving.
    KRef<TKVD2CustomFieldsCorrect> c(global.FieldsCorrectByID(ID));
    if (!c)
        return;
    // If the shown document uses this correction, the choice is cleared first, so no document of
    // that form keeps pointing at a deleted ID.
    if (TKVD2FormulData* doc = ShownDocument(); doc && FieldsCorrectID() == ID)
        SetDocumentCorrection(doc, QString());
    FLoadedUserFieldsCorrectList->Remove(c.get());
    global.Remove(c.get());
    SaveUserFieldsCorrect(c->FormulSymbol(), c->FormulVersion());
    Updatecb_CorrectFieldList();
    UpdateFrame();
    RepaintViewer(true);
}

// Rebuilds the menu each time it is about to open, so it follows the current list. The correction
// in use is ticked, but only while a single document is shown.
void TKVD2VCLCustomPrinterFrame::FillCorrectionDeleteMenu(QMenu* Menu)
{
    Menu->clear();
    const TKVD2FieldsCorrectList& global = GetGlobalFieldsCorrectList();
    const QString current = ShownDocument() ? FieldsCorrectID() : QString();
    for (int i = 0; i < global.Count(); ++i) {
        TKVD2CustomFieldsCorrect* c = global.GetItem(i);
        QAction* a = Menu->addAction(c->Title);
        a->setCheckable(true);
        a->setChecked(!current.isEmpty() && c->GetID() == current);
        // The action keeps the ID and not a pointer. DeleteFieldsCorrect looks it up again, so a
        // correction that has gone in the meantime does no harm.
        const QString id = c->GetID();
        connect(a, &QAction::triggered, this, Posted([id](auto* F) { F->DeleteFieldsCorrect(id); }));
    }
    if (global.Count() == 0)
        Menu->addAction(QStringLiteral("- Brak korekt do usunięcia -"))->setEnabled(false);
}

// Offers one item per document tab. Popup tells where the user came from: true leads back to the
// correction menu or list, false to the print menu.
void TKVD2VCLCustomPrinterFrame::FillCorrectionTabsMenu(QMenu* Menu, bool Popup)
{
    Menu->clear();
    const QPointer<TKVD2VCLCustomPrinterFrame> self(this);
    for (int t = 0; t < C->tc_Document->count(); ++t) {
        const QVariant doc = C->tc_Document->tabData(t);
        if (!doc.isValid())
            continue;  // "Wszystkie"
        QAction* a = Menu->addAction(C->tc_Document->tabText(t));
        connect(a, &QAction::triggered, this, [self, t, Popup] {
            if (!self)
                return;
            self->C->tc_Document->setCurrentIndex(t);
            // The flag is read and cleared at once, so it serves one tab pick and cannot affect a
            // later one.
            const bool choose = self->MialBycWyborKorekty;
            self->MialBycWyborKorekty = false;
            // The next step waits for the event loop, when the tab change and the closing of this
            // menu are over.
            QMetaObject::invokeMethod(
                self.data(),
                [self, choose, Popup] {
                    if (!self)
                        return;
                    if (Popup && choose) {
                        self->C->m_FieldCorrectSelect->trigger();
                    } else if (Popup) {
                        QToolButton* b = self->C->b_CorrectFieldListMenu;
                        self->C->CorrectFieldListMenu->popup(b->mapToGlobal(QPoint(-100, b->height())));
                    } else {
                        self->C->b_PrintMenu->click();
                    }
                },
                Qt::QueuedConnection);
        });
    }
}

// Creates the button's correction menu and a second set of the same commands under Page. The
// second set only passes clicks on to the first, so the logic and the enabled states live in one
// place.
void TKVD2VCLCustomPrinterFrame::BuildCorrectionMenus(QMenu* Page)
{
    const auto named = [](QAction* A, const char* Name) {
        A->setObjectName(QString::fromLatin1(Name));
        return A;
    };
    QMenu* m = C->CorrectFieldListMenu = new QMenu(this);
    m->setObjectName(QStringLiteral("CorrectFieldListMenu"));
    C->m_FieldCorrectInfo1 = m->addMenu(QStringLiteral("Wskaż formularz dla korekty"));
    C->m_FieldCorrectInfo1->setObjectName(QStringLiteral("m_FieldCorrectInfo1"));
    C->m_FieldCorrectInfo1->menuAction()->setVisible(false);
    m->setDefaultAction(C->m_FieldCorrectInfo1->menuAction());
    connect(C->m_FieldCorrectInfo1, &QMenu::aboutToShow, this, [this] { FillCorrectionTabsMenu(C->m_FieldCorrectInfo1, true); });
    // This action is left out of the button's menu. It is added to the "Korekta pól" submenu
    // further down, and FillCorrectionTabsMenu triggers it after a tab pick.
    C->m_FieldCorrectSelect = named(new QAction(QStringLiteral("Wybierz korektę pól formularza"), this), "m_FieldCorrectSelect");
    connect(C->m_FieldCorrectSelect, &QAction::triggered, this, [this] {
        FocusMarked(C->cb_CorrectFieldList);
    });
    C->m_FieldCorrectNew = named(m->addAction(QStringLiteral("Twórz nową korektę")), "m_FieldCorrectNew");
    C->m_FieldCorrectDuplicate =
        named(m->addAction(QStringLiteral("Twórz nową korektę na podstawie wybranej")), "m_FieldCorrectDuplicate");
    C->m_FieldCorrectEdit = named(m->addAction(QStringLiteral("Edytuj korektę")), "m_FieldCorrectEdit");
    m->addSeparator();
    C->m_FieldCorrectDelete = m->addMenu(QStringLiteral("Usuń korektę"));
    C->m_FieldCorrectDelete->setObjectName(QStringLiteral("m_FieldCorrectDelete"));
    connect(C->m_FieldCorrectDelete, &QMenu::aboutToShow, this, [this] { FillCorrectionDeleteMenu(C->m_FieldCorrectDelete); });
    connect(C->m_FieldCorrectNew, &QAction::triggered, this, Posted([](auto* F) { F->NewFieldsCorrect(false); }));
    connect(C->m_FieldCorrectDuplicate, &QAction::triggered, this, Posted([](auto* F) { F->NewFieldsCorrect(true); }));
    connect(C->m_FieldCorrectEdit, &QAction::triggered, this, Posted([](auto* F) { F->EditFieldsCorrect(); }));
    connect(C->b_CorrectFieldListMenu, &QToolButton::clicked, this, [this] {
        // Opening the menu from its button drops any choice left pending, so a later tab pick
        // reopens this menu rather than jumping to the list.
        MialBycWyborKorekty = false;
        C->CorrectFieldListMenu->popup(C->b_CorrectFieldListMenu->mapToGlobal(QPoint(-100, C->b_CorrectFieldListMenu->height())));
    });
    // Qt sends activated only for the user's own picks, not for changes of the index made in code.
    connect(C->cb_CorrectFieldList, &QComboBox::activated, this, [this](int Item) {
        if (!IsUpdateFrame)
            ChooseFieldsCorrect(Item);
    });

    // "Strona" / "Korekta pól": the same commands
    QMenu* fields = Page->addMenu(QStringLiteral("Korekta pól"));
    fields->setObjectName(QStringLiteral("m_CorrectFields"));
    QMenu* point = fields->addMenu(QStringLiteral("Wskaż formularz dla korekty"));
    point->setObjectName(QStringLiteral("m2_FieldCorrectInfo1"));
    connect(point, &QMenu::aboutToShow, this, [this, point] { FillCorrectionTabsMenu(point, false); });
    fields->addAction(C->m_FieldCorrectSelect);
    const auto twin = [&](QAction* Of, const char* Name) {
        QAction* a = named(fields->addAction(Of->text()), Name);
        // Triggering a disabled action does nothing in Qt, so a twin cannot run a command that its
        // original does not allow.
        connect(a, &QAction::triggered, Of, &QAction::trigger);
        return a;
    };
    QAction* n2 = twin(C->m_FieldCorrectNew, "m2_FieldCorrectNew");
    QAction* d2 = twin(C->m_FieldCorrectDuplicate, "m2_FieldCorrectDuplicate");
    QAction* e2 = twin(C->m_FieldCorrectEdit, "m2_FieldCorrectEdit");
    fields->addSeparator();
    QMenu* del2 = fields->addMenu(QStringLiteral("Usuń korektę"));
    del2->setObjectName(QStringLiteral("m2_FieldCorrectDelete"));
    connect(del2, &QMenu::aboutToShow, this, [this, del2] { FillCorrectionDeleteMenu(del2); });
    connect(fields, &QMenu::aboutToShow, this, [this, fields, point, n2, d2, e2, del2] {
        MialBycWyborKorekty = false;
        // The originals are refreshed first, because the lines below copy their states to the
        // twins, which do not follow them by themselves.
        UpdateCorrectionMenus();
        point->menuAction()->setVisible(C->m_FieldCorrectInfo1->menuAction()->isVisible());
        n2->setEnabled(C->m_FieldCorrectNew->isEnabled());
        d2->setEnabled(C->m_FieldCorrectDuplicate->isEnabled());
        e2->setEnabled(C->m_FieldCorrectEdit->isEnabled());
        del2->setEnabled(C->m_FieldCorrectDelete->isEnabled());
        Q_UNUSED(fields);
    });
}

}  // namespace formqel
