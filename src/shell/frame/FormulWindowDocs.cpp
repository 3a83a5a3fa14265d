// The documents and tabs of the document frame.

#include "shell/frame/FormulWindowFrame.h"

#include "base/QelUtils.h"
#include "formmodel/FormulCalc.h"
#include "formmodel/FormulCalcManager.h"
#include "formmodel/FormulData.h"
#include "formmodel/FormulDocList.h"

#include <QTabBar>

namespace {

TFormulData* tabData(const QTabBar* Tabs, int Index)
{
    return static_cast<TFormulData*>(Tabs->tabData(Index).value<void*>());
}

} // namespace

int TFrame_FormulWindow::TabCount() const
{
    return m_tabControl->count();
}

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
    m_owned.push_back(std::make_unique<TFormulData>());
    TFormulData* doc = m_owned.back().get();
    doc->SetFormulWindow(this);
    m_documents->AddData(doc);
    doc->OnAfterActivate = m_formulData1->OnAfterActivate;
    doc->OnAfterDeactivate = m_formulData1->OnAfterDeactivate;
    doc->OnSaveParams = m_formulData1->OnSaveParams;
    doc->OnLoadParam = m_formulData1->OnLoadParam;
    if (Show) {
        const QSignalBlocker quiet(m_tabControl);
        const int index = m_tabControl->addTab(QString::number(m_tabControl->count() + 1));
        m_tabControl->setTabData(index, QVariant::fromValue(static_cast<void*>(doc)));
    }
    return doc;
}

void TFrame_FormulWindow::freeDocument(TFormulData* Data)
{
    const auto it = std::find_if(m_owned.begin(), m_owned.end(), [&](const auto& d) { return d.get() == Data; });
    if (it != m_owned.end())
        m_owned.erase(it);
}

bool TFrame_FormulWindow::CloseDocument(TFormulData* Data, bool WithAttachments)
{
    if (!Data || Data == m_formulData1.get())
        return false;
    const bool hadTab = tabOf(Data) >= 0;
    int selected = -1;
    bool barVisible = false;
    if (hadTab) {
        selected = m_tabControl->currentIndex();
        if (selected > 0) {
            const QSignalBlocker quiet(m_tabControl);
            m_tabControl->setCurrentIndex(0);
            TabControlChange();
        }
        barVisible = m_tabControl->isVisible();
    }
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
        Doc->SetActive(false);
        m_calcManager->DataDestroyed(Doc);
        for (int t = m_tabControl->count() - 1; t >= 0; --t)
            if (tabData(m_tabControl, t) == Doc) {
                const QSignalBlocker quiet(m_tabControl);
                m_tabControl->removeTab(t);
                removedTab = true;
            }
        if (CurrentData == Doc)
            CurrentData = nullptr;
        m_documents->RemoveData(Doc);
        freeDocument(Doc);
    };
    closeTree(Data);

    if (hadTab) {
        if (m_tabControl->count() == 0) {
            m_tabControl->setVisible(false);
            CurrentData = nullptr;
        } else {
            {
                const QSignalBlocker quiet(m_tabControl);
                m_tabControl->setCurrentIndex(std::min(selected, m_tabControl->count() - 1));
            }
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
    while (m_documents->Count() > 0)
        CloseDocument(m_documents->GetData(m_documents->Count() - 1), false);
    // Documents that never entered the list (a clashing ID) go as well.
    while (!m_owned.empty())
        CloseDocument(m_owned.back().get(), false);
    CurrentData = nullptr;
    m_formulData1->ClearVariables();
    m_formulData1->SetCaption(QString());
    if (m_tabControl->count() > 0) {
        m_tabControl->setVisible(!TabsWhenSeveral || m_tabControl->count() > 1);
        TabControlChange();
    }
}

void TFrame_FormulWindow::TabControlChange()
{
    if (m_destroying)
        return;
    const int index = m_tabControl->currentIndex();
    CurrentData = index >= 0 ? tabData(m_tabControl, index) : nullptr;
    RefreshDocumentCaptions();
    RestartMenuUpdate();
}

void TFrame_FormulWindow::UpdateTabCaptions()
{
    for (int i = 0; i < m_tabControl->count(); ++i) {
        TFormulData* doc = tabData(m_tabControl, i);
        m_tabControl->setTabText(i, doc && doc->Active() ? doc->GetShortCaption(true) : QString::number(i + 1));
    }
}

void TFrame_FormulWindow::ResolveDocumentLinks()
{
    for (int i = 0; i < m_documents->Count(); ++i) {
        TFormulData* doc = m_documents->GetData(i);
        if (doc->MainDataCount() == 0)
            for (int m = 0; m < doc->MainDataIDCount(); ++m)
                if (TFormulData* main = m_documents->FindByID(doc->GetMainDataID(m)); main && main != doc)
                    doc->AddMainData(main);
        for (int l = 0; l < doc->LinkedDataIDCount(); ++l)
            if (TFormulData* other = m_documents->FindByID(doc->GetLinkedDataID(l)); other && other != doc)
                doc->AddLinkedData(other);
    }
}

void TFrame_FormulWindow::AttachEngines()
{
    for (int i = 0; i < m_documents->Count(); ++i) {
        TFormulData* doc = m_documents->GetData(i);
        if (doc->GetAlias().isEmpty())
            continue;
        TCustomFormulCalc* calc = m_calcManager->CreateCalc(doc, true);
        calc->SetAliasSymbol(doc->GetAlias());
        calc->SetCalcManager(m_calcManager.get());
    }
}

void TFrame_FormulWindow::SetUpLoadedDocument(TFormulData* Data, bool Show)
{
    Data->SetModified(false);
    if (Show) {
        m_tabControl->setVisible(TabsWhenSeveral ? m_tabControl->count() > 1 : m_tabControl->count() > 0);
        TabControlChange();
        applyDocParams(Data);
    }
    Data->SetActive(true);
    m_calcManager->CreateCalc(Data, true);
}
