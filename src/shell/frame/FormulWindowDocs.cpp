// The documents and tabs of the document frame.

#include "shell/frame/FormulWindowFrame.h"

#include "base/QelUtils.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "pages/fieldframes/FieldFrames.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/document/FormulDocList.h"
#include "pages/editing/FormulEditor.h"
#include "pages/errors/FormulErrPanel.h"
#include "pages/view/FormulScrollBox.h"
#include "printing/gui/window/FormulPrintForm.h"
#include "base/FormUtils.h"

#include "base/ApliParams.h"

#include <QStackedLayout>
#include <QStatusBar>
#include <QTreeWidget>

namespace {

// Keeps the tabs, page views and edit managers in step with the documents of the set. A tab
// carries a bare pointer to its document, and the view and edit manager are made when the document
// is first selected or asked for; until then only its starting scale is kept. TabControlChange is
// the central step: it stores the pending edit, switches the current document, view and manager,
// and renews the dependent panels. While the display is held, that renewal waits for the last
// release. Dropping a document has to clear its tab, view, manager and current pointers together,
// since none of them owns it.
TFormulData* tabData(const TDocumentTabBar* Tabs, int Index)
{
    return static_cast<TFormulData*>(Tabs->tabData(Index).value<void*>());
}

} // namespace

int TFrame_FormulWindow::TabCount() const
{
    return m_tabControl->count();
}

// An index out of range, such as the -1 that means no tab, gives nullptr.
TFormulData* TFrame_FormulWindow::TabDocument(int Index) const
{
    return Index >= 0 && Index < m_tabControl->count() ? tabData(m_tabControl, Index) : nullptr;
}

int TFrame_FormulWindow::SelectedTab() const
{
    return m_tabControl->currentIndex();
}

int TFrame_FormulWindow::tabOf(const TFormulData* Data) const
{
    for (int i = 0; i < m_tabControl->count(); ++i)
        if (tabData(m_tabControl, i) == Data)
            return i;
    return -1;
}

// The tabs come first, in the order the user sees, then the documents that have no tab, in set
// order. Each document appears once.
std::vector<TFormulData*> TFrame_FormulWindow::DocumentsInSaveOrder() const
{
    std::vector<TFormulData*> order;
    for (int i = 0; i < m_tabControl->count(); ++i)
        if (TFormulData* doc = tabData(m_tabControl, i); doc && std::find(order.begin(), order.end(), doc) == order.end())
            order.push_back(doc);
    for (int i = 0; i < m_documents->Count(); ++i)
        if (TFormulData* doc = m_documents->GetData(i); std::find(order.begin(), order.end(), doc) == order.end())
            order.push_back(doc);
    return order;
}

TFormulData* TFrame_FormulWindow::NewDocumentTab(bool Show)
{
    return m_set->NewDocument(Show);
}

void TFrame_FormulWindow::addDocumentTab(TFormulData* Data)
{
    // The tab alone stands for the document until it is first selected: a file of a thousand
    // returns opens without a thousand page views and edit managers.
    m_viewScales.insert(Data, beginScale());
    // Adding the first tab makes it current and would signal the change before the tab has its
    // document pointer. The caller therefore has to run TabControlChange itself afterwards, as
    // showLoadedDocument does.
    const QSignalBlocker quiet(m_tabControl);
    const int index = m_tabControl->addTab(QString::number(m_tabControl->count() + 1));
    m_tabControl->setTabData(index, QVariant::fromValue(static_cast<void*>(Data)));
}

void TFrame_FormulWindow::makeDocumentView(TFormulData* doc)
{
    // The waiting scale is taken out of the map, for from now on the view itself holds it.
    const double scale = m_viewScales.contains(doc) ? m_viewScales.take(doc) : beginScale();
    // The frame's own view serves as the pattern: margins, page numbering, frame and handlers are
    // copied from it, so later changes to the pattern do not reach views already made.
    const TFormulScrollBox* t = FormulWindow1();
    auto* view = new TFormulScrollBox(m_windowPanel);
    view->setVisible(false);
    view->SetColCount(m_colCount);
    view->SetTopMarg(t->TopMarg());
    view->SetLeftMarg(t->LeftMarg());
    view->SetPageNumberCaption(t->PageNumberCaption());
    view->SetPageNumberTemplate(t->PageNumberTemplate());
    view->setFrameShape(t->frameShape());
    view->setFocusPolicy(t->focusPolicy());
    view->OnResize = t->OnResize;
    view->OnScroll = t->OnScroll;
    view->OnChangeControlFrame = t->OnChangeControlFrame;
    view->SetScale(scale);
    view->SetFormulData(doc);
    m_views->addWidget(view);
    m_docViews.emplace_back(doc, view);
    auto* manager = new TFormulEditManager(this);
    manager->SetFormulData(doc);
    manager->SetFormulScrollBox(view);
    manager->EnterTab = false;
    manager->OnChangeValue = [this](TFormulEditManager* M) { EditManagerChangeValue(M); };
    bindEditManager(manager);
    // The manager's signature has no room for the view, so the handler captures it. This holds
    // because freeView deletes the manager before the view.
    manager->OnBeforeOpenEditor = [this, view](TFormulEditManager* M, TFormulPanel*, TFormulField* F,
                                               const QRect& R, QWidget*& Control) {
        OnBeforeOpenEditor(M, view, F, R, Control);
    };
    m_docManagers.emplace_back(doc, manager);
}

// Never makes a view. Use it where a document that has not been opened yet should stay without
// one.
TFormulScrollBox* TFrame_FormulWindow::DocumentViewIfMade(const TFormulData* Data) const
{
    for (const auto& [doc, view] : m_docViews)
        if (doc == Data)
            return view;
    return nullptr;
}

// Makes the view and its edit manager on first use. Only a document with a tab can get them; for
// others the result is nullptr.
TFormulScrollBox* TFrame_FormulWindow::DocumentView(const TFormulData* Data)
{
    if (TFormulScrollBox* view = DocumentViewIfMade(Data))
        return view;
    const int tab = tabOf(Data);
    if (tab < 0)
        return nullptr;
    makeDocumentView(TabDocument(tab));
    return DocumentViewIfMade(Data);
}

TFormulEditManager* TFrame_FormulWindow::DocumentEditManager(const TFormulData* Data)
{
    // Called for its effect: the manager is made together with the view, so the search below finds
    // it even at the first request.
    DocumentView(Data);
    for (const auto& [doc, manager] : m_docManagers)
        if (doc == Data)
            return manager;
    return nullptr;
}

// Asks the managers from the newest to the oldest and stops at the first that refuses. Those asked
// before it have already ended their editing.
bool TFrame_FormulWindow::StopEditing()
{
    for (auto it = m_docManagers.rbegin(); it != m_docManagers.rend(); ++it)
        if (!it->second->StopEdit())
            return false;
    return true;
}

void TFrame_FormulWindow::EditManagerChangeValue(TFormulEditManager* Manager)
{
    TFormulData* data = Manager ? Manager->FormulData() : nullptr;
    if (!data) {
        StartUndoTimer();
        return;
    }
    ValuesStored(data, Manager->GetCurrentField(), true);
}

// Recalculates after a change of values. With Data the work goes to that document's engine,
// starting from Sender; without Data everything is recalculated. A document without an engine ends
// here, though the undo timer has been started by then.
void TFrame_FormulWindow::ValuesStored(TFormulData* Data, TFormulField* Sender, bool History)
{
    if (History)
        StartUndoTimer();
    TCustomFormulCalc* calc = Data ? m_calcManager->CalcOfData(Data) : nullptr;
    if (Data && !calc)
        return;
    {
        // The inner block closes the calculation round and takes away the wait cursor before the
        // error list and captions are renewed.
        const TCalcRound round(*m_calcManager);
        TWaitCursor wait;
        if (calc) {
            calc->ResetCache();
            calc->Recalc(Sender, {.ReportChecks = CalcAllErrors, .Full = true});
        } else {
            m_calcManager->Recalculate(nullptr, {.ReportChecks = CalcAllErrors, .Full = true});
        }
    }
    checksMended();
    ErrPanel()->RefreshErrors();
    RefreshDocumentCaptions();
}

void TFrame_FormulWindow::OnBeforeOpenEditor(TFormulEditManager* Manager, TFormulScrollBox* View, TFormulField* Field,
                                              const QRect& R, QWidget*& Control)
{
    TFormulData* data = Field ? Field->Document() : nullptr;
    TCustomFormulCalc* calc = data ? m_calcManager->CalcOfData(data) : nullptr;
    // Control is replaced only when a special frame exists for the field; otherwise the caller's
    // choice stays.
    if (QWidget* frame = RequestFieldFrame(this, View, Manager, Field, R, calc))
        Control = frame;
}

// Takes a document's view and manager out of the frame. The manager goes first because it works on
// the view, and each current pointer is cleared before its object is deleted. A document that was
// never selected has just a waiting scale to remove.
void TFrame_FormulWindow::freeView(TFormulData* Data)
{
    m_viewScales.remove(Data);
    const auto m = std::find_if(m_docManagers.begin(), m_docManagers.end(), [&](const auto& v) { return v.first == Data; });
    if (m != m_docManagers.end()) {
        if (CurrentEditManager == m->second)
            CurrentEditManager = nullptr;
        delete m->second;
        m_docManagers.erase(m);
    }
    const auto it = std::find_if(m_docViews.begin(), m_docViews.end(), [&](const auto& v) { return v.first == Data; });
    if (it == m_docViews.end())
        return;
    TFormulScrollBox* view = it->second;
    m_docViews.erase(it);
    if (CurrentView == view)
        CurrentView = nullptr;
    delete view;
}

// Picks the scale for a new view. The document setting is asked first; if it gives 0, as for the
// choice 3 that showLoadedDocument handles, the general setting decides.
double TFrame_FormulWindow::beginScale()
{
    TApliParams* settings = ApliParams();
    const auto param = [&](const char* Name) { return settings->GetParam(QString::fromLatin1(Name)).toDouble(); };
    double scale = 0;
    switch (settings->GetParam(QStringLiteral("BeginDocScaleId")).toInt()) {
    case 0: scale = TFormulScrollBox::Fit; break;
    case 1: scale = param("BeginDocScale"); break;
    case 2: scale = param("LastScale"); break;
    default: break;
    }
    if (scale == 0) {
        switch (settings->GetParam(QStringLiteral("BeginScaleId")).toInt()) {
        case 0: scale = TFormulScrollBox::Fit; break;
        case 1: scale = param("BeginScale"); break;
        default: break;
        }
    }
    // Fit is a marker and not a percentage, so it must pass unclamped. Other values are limited:
    // 1500 becomes 1000 and 5 becomes 10.
    return scale == TFormulScrollBox::Fit ? scale : std::clamp(scale, 10.0, 1000.0);
}

// The frame's own m_formulData1 can't be closed. The result tells whether a document with a tab
// was among those closed, not whether closing succeeded.
bool TFrame_FormulWindow::CloseDocument(TFormulData* Data, bool WithAttachments)
{
    if (!Data || Data == m_formulData1)
        return false;
    const bool hadTab = tabOf(Data) >= 0;
    int selected = -1;
    bool barVisible = false;
    if (hadTab) {
        selected = m_tabControl->currentIndex();
        if (selected > 0) {
            const QSignalBlocker quiet(m_tabControl);
            // Going to the first tab before anything is dropped lets TabControlChange store a
            // value still being typed while its document exists.
            m_tabControl->setCurrentIndex(0);
            TabControlChange();
        }
        barVisible = m_tabControl->isVisible();
    }
    // An attachment is closed together with its whole set, so the work starts again from its main
    // document.
    if (WithAttachments && Data->MainDataCount() > 0) {
        TFormulData* top = Data;
        std::vector<TFormulData*> seen;
        while (top->MainDataCount() > 0 && std::find(seen.begin(), seen.end(), top) == seen.end()) {
            seen.push_back(top);
            top = top->GetMainData(0);
        }
        return CloseDocument(top, true);
    }

    bool removedTab = false;
    std::function<void(TFormulData*)> closeTree = [&](TFormulData* Doc) {
        if (WithAttachments)
            for (int i = Doc->SubDataCount() - 1; i >= 0; --i)
                if (i < Doc->SubDataCount())
                    closeTree(Doc->GetSubData(i));
        // Must be asked before the document is dropped, because its tab is gone afterwards.
        removedTab = tabOf(Doc) >= 0 || removedTab;
        // the program's own print window keeps a document it shows
        TForm_FormulPrint* printWindow = PrintFormWindow();
        if (printWindow && printWindow->GetFormulData() == Doc)
            if (std::unique_ptr<TFormulData> kept = m_set->ReleaseDocument(Doc)) {
                // Ownership passes to the print window, so the document must not be dropped as
                // well. If the set has nothing to release, the normal drop below follows.
                printWindow->AdoptDocument(std::move(kept));
                return;
            }
        m_set->DropDocument(Doc);
    };
    closeTree(Data);

    if (hadTab) {
        if (m_tabControl->count() == 0) {
            m_tabControl->setVisible(false);
            CurrentData = nullptr;
        } else {
            {
                const QSignalBlocker quiet(m_tabControl);
                // The old position is kept where possible. With tabs 0 to 3, the last one selected
                // and one closed, min(3, 2) selects the new last tab.
                m_tabControl->setCurrentIndex(std::min(selected, m_tabControl->count() - 1));
            }
            // A bar that was hidden before the closing, for instance by holdDocumentDisplay, is
            // left hidden.
            if (barVisible)
                m_tabControl->setVisible(TabsWhenSeveral ? m_tabControl->count() > 1 : true);
            TabControlChange();
        }
    }
    return removedTab;
}

void TFrame_FormulWindow::CloseAllDocuments()
{
    m_tabControl->setVisible(false);
    if (m_tree) {
        m_tree->clear();
        m_treePanel->setVisible(false);
    }
    // The qualified name calls the base class version directly, even if the set's class overrides
    // it.
    m_set->TDocumentSet::CloseAllDocuments();
    CurrentData = nullptr;
    // Tabs may be left after the set has closed its documents; then the bar returns and the
    // selected tab becomes current again.
    if (m_tabControl->count() > 0) {
        showTabBarForDocuments();
        TabControlChange();
    }
}

// Has to be called by hand after each tab change made under a signal blocker, or the current
// pointers stay on the old document.
void TFrame_FormulWindow::TabControlChange()
{
    if (m_destroying)
        return;
    // a value typed in the document being left is kept
    if (CurrentEditManager)
        CurrentEditManager->StoreIfModified();
    const int index = m_tabControl->currentIndex();
    CurrentData = index >= 0 ? tabData(m_tabControl, index) : nullptr;
    // the document's view and edit manager are made when it is first selected
    CurrentView = CurrentData ? DocumentView(CurrentData) : nullptr;
    CurrentEditManager = DocumentEditManager(CurrentData);
    if (CurrentView) {
        m_views->setCurrentWidget(CurrentView);
        CurrentView->setVisible(true);
        // The column count may have changed while this view was not the current one, so it catches
        // up here. A fitted scale depends on the columns and is worked out again before the panels
        // are arranged.
        if (CurrentView->ColCount() != m_colCount) {
            CurrentView->SetColCount(m_colCount);
            if (CurrentView->Scale() == TFormulScrollBox::Fit)
                CurrentView->Rescale(0);
            CurrentView->ArrangePanels();
        }
    }
    // The view has been switched by now; only the costly renewal of captions, lists and panels is
    // put off to releaseDocumentDisplay.
    if (m_displayHeld > 0)
        return;
    RefreshDocumentCaptions();
    FillPagesCombo();
    FillFieldsCombo();
    followCurrentDocument();
}

void TFrame_FormulWindow::followCurrentDocument()
{
    SyncScaleCombo();
    UpdateMiniatures();
    SelectTreeNode(CurrentView);
    // The panel is given the document only when it differs, so going back to the same tab does not
    // set it again.
    if (ErrPanel()->FormulData() != CurrentData)
        ErrPanel()->SetFormulData(CurrentData);
    ErrPanel()->RefreshDelayed();
    RestartMenuUpdate();
}

// Holds can be nested, and only the outermost hides the tab bar. Every hold needs its own release,
// or the captions, lists and panels stop being renewed.
void TFrame_FormulWindow::holdDocumentDisplay()
{
    if (m_displayHeld++ > 0)
        return;
    // isHidden tells whether the bar itself was hidden, so a bar in a window that is not shown yet
    // still counts as wanted.
    if (!m_tabControl->isHidden()) {
        m_tabControl->setVisible(false);
        m_tabBarDeferred = true;
    }
}

void TFrame_FormulWindow::releaseDocumentDisplay()
{
    // The count falls first, even during destruction. It must be 0 before the calls below, since
    // they skip their work while the display is held.
    if (--m_displayHeld > 0 || m_destroying)
        return;
    RefreshDocumentCaptions();
    UpdateTabCaptions();
    if (m_tabBarDeferred) {
        m_tabBarDeferred = false;
        showTabBarForDocuments();
    }
    followCurrentDocument();
}

void TFrame_FormulWindow::showTabBarForDocuments()
{
    // While held, the wish to show the bar is only noted. Later, with TabsWhenSeveral, one tab
    // keeps the bar hidden and two show it.
    if (m_displayHeld > 0)
        m_tabBarDeferred = true;
    else
        m_tabControl->setVisible(TabsWhenSeveral ? m_tabControl->count() > 1 : m_tabControl->count() > 0);
}

void TFrame_FormulWindow::UpdateTabCaptions()
{
    for (int i = 0; i < m_tabControl->count(); ++i) {
        TFormulData* doc = tabData(m_tabControl, i);
        // A document that is not active shows its place instead of a caption, counted from 1.
        m_tabControl->setTabText(i, doc && doc->Active() ? doc->GetShortCaption(true) : QString::number(i + 1));
    }
    if (m_displayHeld > 0)
        return;
    FillPagesCombo();
    FillFieldsCombo();
    FillDocumentTree();
}

void TFrame_FormulWindow::ResolveDocumentLinks()
{
    m_set->ResolveDocumentLinks();
}

void TFrame_FormulWindow::AttachEngines()
{
    m_set->AttachEngines();
}

void TFrame_FormulWindow::SetUpLoadedDocument(TFormulData* Data, bool Show)
{
    m_set->SetUpLoadedDocument(Data, Show);
}

// Run after a document has been loaded into the frame. Selecting comes first, so the view may
// already exist; if not, the scale is left in m_viewScales for makeDocumentView to pick up.
void TFrame_FormulWindow::showLoadedDocument(TFormulData* Data)
{
    showTabBarForDocuments();
    TabControlChange();
    TFormulScrollBox* view = DocumentViewIfMade(Data);
    // a document with a tab has its view or the scale to make it with
    if ((view || m_viewScales.contains(Data)) && ApliParams()->GetParam(QStringLiteral("BeginDocScaleId")).toInt() == 3) {
        // the last scale of the form, taken now: the view may be made later
        const QString key = LastDocScaleKey(Data->FormSymbol);
        const double stored = ApliParams()->GetParam(key).toDouble();
        if (stored != 0) {
            const double scale = stored == TFormulScrollBox::Fit ? stored : std::clamp(stored, 10.0, 1000.0);
            if (view)
                view->SetScale(scale);
            else
                m_viewScales.insert(Data, scale);
        } else {
            // Nothing is stored for this form yet, so the scale in use now becomes its first
            // remembered one.
            ApliParams()->SetParam(key, view ? view->Scale() : m_viewScales.value(Data, beginScale()));
        }
    }
    applyDocParams(Data);
}

// Removes every reference the frame holds to Doc. The tabs are walked from the last to the first,
// so that a removal does not shift those still to be checked.
void TFrame_FormulWindow::documentDropped(TFormulData* Doc)
{
    for (int t = m_tabControl->count() - 1; t >= 0; --t)
        if (tabData(m_tabControl, t) == Doc) {
            const QSignalBlocker quiet(m_tabControl);
            m_tabControl->removeTab(t);
        }
    if (CurrentData == Doc)
        CurrentData = nullptr;
    // the miniatures never show a document that is gone
    if (m_iconWindow && m_iconWindow->FormulData() == Doc)
        m_iconWindow->SetFormulData(nullptr);
    if (m_errPanel && m_errPanel->FormulData() == Doc)
        m_errPanel->SetFormulData(nullptr);
    freeView(Doc);
}

namespace {

// Runs of equal captions (already sorted) get "[n] " in front, n counting from 1.
void numberRuns(std::vector<std::pair<QString, TFormulData*>>& Sorted)
{
    // The runs are found by comparing neighbours, which is why the list must be sorted. Captions
    // A, A, B become [1] A, [2] A, B; a caption that occurs once stays as it is.
    for (size_t i = 0; i < Sorted.size();) {
        size_t end = i + 1;
        while (end < Sorted.size() && Sorted[end].first == Sorted[i].first)
            ++end;
        if (end - i > 1)
            for (size_t k = i; k < end; ++k)
                Sorted[k].first = QStringLiteral("[%1] ").arg(k - i + 1) + Sorted[k].first;
        i = end;
    }
}

} // namespace

void TFrame_FormulWindow::RefreshDocumentCaptions()
{
    const int count = m_documents->Count();
    for (int i = 0; i < count; ++i) {
        TFormulData* d = m_documents->GetData(i);
        // Starting from the stored variables each time drops the numbers added by the previous
        // run, which would otherwise pile up in front of the caption.
        d->SetUserCaption(d->GetVariable(QStringLiteral("UserCaption")).toString());
        d->SetShortUserCaption(d->GetVariable(QStringLiteral("ShortUserCaption")).toString());
        if (TCustomFormulCalc* calc = m_calcManager->CalcOfData(d)) {
            // A description from the engine, when not empty, takes precedence over the stored
            // caption.
            const QString description = calc->GetDescription();
            if (!description.isEmpty())
                d->SetUserCaption(description);
        }
    }
    // four passes: short and full captions of the main documents, then of all documents
    for (int pass = 0; pass < 4; ++pass) {
        // Passes 0 and 2 handle short captions, 1 and 3 full ones. The first two leave out pure
        // attachments; an attachment with attachments of its own counts as a main document.
        const bool shortCaption = pass % 2 == 0;
        const bool mainOnly = pass < 2;
        std::vector<std::pair<QString, TFormulData*>> list;
        for (int i = 0; i < count; ++i) {
            TFormulData* d = m_documents->GetData(i);
            if (mainOnly && d->MainDataCount() > 0 && d->SubDataCount() == 0)
                continue;
            list.emplace_back(shortCaption ? d->GetShortCaption(true) : d->GetCaption(true), d);
        }
        // equal captions keep the document order, so the first of them is number 1
        std::stable_sort(list.begin(), list.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
        numberRuns(list);
        for (const auto& [text, d] : list)
            shortCaption ? d->SetShortUserCaption(text) : d->SetUserCaption(text);
    }
    QString status;
    if (CurrentData) {
        status = CurrentData->GetCaption(true);
        if (CurrentData->MainDataCount() > 0) {
            QStringList mains;
            for (int i = 0; i < CurrentData->MainDataCount(); ++i)
                mains << CurrentData->GetMainData(i)->GetCaption(true);
            status += QStringLiteral(" do: ") + mains.join(QStringLiteral(", "));
        }
    }
    if (m_statusBar)
        m_statusBar->showMessage(status);
}

// Puts each return directly before its attachments. With tabs B, C, A, where A has the aliases C,
// B, moving A gives A, B, C and placing C next gives A, C, B.
void TFrame_FormulWindow::ArrangeTabs()
{
    const QSignalBlocker quiet(m_tabControl);
    TFormulData* selected = CurrentData;
    for (int i = 0; i < m_tabControl->count(); ++i) {
        TFormulData* d = tabData(m_tabControl, i);
        if (!d || d->SubDataCount() == 0)
            continue;
        QStringList aliases;
        // Only aliases with a document attached are listed, in table order. Attachments outside
        // this list are not moved.
        if (d->HasAliases())
            for (int k = 0; k < d->GetAliases().Count(); ++k)
                if (const QString alias = d->GetAliases().GetAlias(k); d->FindSubData(alias, false))
                    aliases << alias;
        const auto isSub = [&](int Tab) {
            TFormulData* sub = tabData(m_tabControl, Tab);
            return sub && d->IndexOfSubData(sub) >= 0;
        };
        // the return goes before the first of its attachments
        for (int a = 0; a < i; ++a)
            if (isSub(a)) {
                m_tabControl->moveTab(i, a);
                i = a;
                break;
            }
        // then its attachments follow it in the order of its alias table; placing them one by
        // one keeps the places already given from shifting
        int next = i + 1;
        for (const QString& alias : aliases)
            for (int a = next; a < m_tabControl->count(); ++a)
                if (isSub(a) && tabData(m_tabControl, a)->GetAlias() == alias) {
                    m_tabControl->moveTab(a, next++);
                    break;
                }
    }
    // Signals are blocked while tabs move, so the tab of the current document is looked up again
    // and selected at its new place.
    if (const int at = tabOf(selected); at >= 0)
        m_tabControl->setCurrentIndex(at);
}

// Views not made yet need nothing here, as they bind their fields when they are made.
void TFrame_FormulWindow::RebindFields()
{
    for (int i = 0; i < m_tabControl->count(); ++i)
        if (TFormulScrollBox* view = DocumentViewIfMade(tabData(m_tabControl, i)))
            view->UpdateFields();
}

// Finds the document by its engine. The view is made if it does not exist yet, so a mere query can
// create one; a null Sender gives nullptr.
QObject* TFrame_FormulWindow::GetFormulWindowOfCalc(TCustomFormulCalc* Sender)
{
    for (int i = 0; Sender && i < m_tabControl->count(); ++i)
        if (TFormulData* d = tabData(m_tabControl, i); d && m_calcManager->CalcOfData(d) == Sender)
            return DocumentView(d);
    return nullptr;
}
