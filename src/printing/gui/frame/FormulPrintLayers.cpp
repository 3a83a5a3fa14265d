// The print frame's choice of what of a form is drawn: the layers printed ("Warstwy", and
// "Do druku:" in the simplified view) and one drawing correction for pre-printed paper
// ("Korekty"). Both choices are kept in the current print profile.

#include "printing/gui/frame/FormulPrintFrame.h"

#include "formmodel/document/FormulData.h"
#include "pages/editing/CheckedComboBox.h"
#include "pages/view/FormulPanel.h"
#include "printing/CorrectionSets.h"
#include "printing/PrintSettingsText.h"
#include "printing/gui/frame/PrintCorrections.h"
#include "printing/gui/frame/PrintSettingMan.h"
#include "printing/gui/sheet/FormulPrinterSheet.h"
#include "base/gui/ControlBar.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QScopedValueRollback>
#include <QMainWindow>
#include <QToolBar>

namespace {

// Moves a layer choice from either of two check lists to the printer sheet and the settings
// manager, and offers the corrections that suit it. A change in one list rebuilds the sheet's
// active layers, is stored as text and copied to the other list; then the correction lists are
// refilled, because what they offer depends on the active layers. Two nesting counters stop this
// from feeding back on itself: m_layerLock silences the handlers, and m_fillingLayers marks that
// the lists are being filled.
const QString kNoCorrection = QStringLiteral("- bez korekty -");


}  // namespace

void TFrame_FormulPrint::buildLayerBars()
{
    auto* layers = new TQELToolBar(QStringLiteral("Warstwy"), ControlBar);
    layers->setObjectName(QStringLiteral("tb_Layers"));
    ControlBar->addToolBar(Qt::TopToolBarArea, layers);
    ControlBarManager->AddToolBar(layers);
    layers->addWidget(new QLabel(QStringLiteral("Warstwy: "), layers));
    c_Layers = new TQELCheckedComboBox(layers);
    c_Layers->setObjectName(QStringLiteral("c_Layers"));
    c_Layers->setMinimumWidth(160);
    layers->addWidget(c_Layers);
    // The lock is raised while code sets the check marks, so those changes are not taken for a
    // choice of the user's.
    c_Layers->OnChange = [this](TCheckedComboBox*) {
        if (m_layerLock == 0)
            c_LayersChange(c_Layers);
    };

    auto* corrects = new TQELToolBar(QStringLiteral("Korekty"), ControlBar);
    corrects->setObjectName(QStringLiteral("tb_Corrects"));
    ControlBar->addToolBar(Qt::TopToolBarArea, corrects);
    ControlBarManager->AddToolBar(corrects);
    l_Corrects = new QLabel(QStringLiteral("Korekty: "), corrects);
    l_Corrects->setObjectName(QStringLiteral("l_Corrects"));
    corrects->addWidget(l_Corrects);
    c_Corrects = new QComboBox(corrects);
    c_Corrects->setObjectName(QStringLiteral("c_Corrects"));
    c_Corrects->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c_Corrects->setMinimumContentsLength(16);
    corrects->addWidget(c_Corrects);
    // Disabled until FillCorrectionLists finds at least one correction to offer.
    c_Corrects->setEnabled(false);
    l_Corrects->setEnabled(false);
    // Qt emits activated for a user's choice only, not for setCurrentIndex, so filling the list
    // does not come back here.
    connect(c_Corrects, &QComboBox::activated, this, [this] { c_CorrectsClick(c_Corrects); });

    auto* easy = new TQELToolBar(QStringLiteral("Widok uproszczony"), ControlBar);
    easy->setObjectName(QStringLiteral("tb_EasyPanel"));
    ControlBar->addToolBar(Qt::TopToolBarArea, easy);
    ControlBarManager->AddToolBar(easy);
    QAction* toEasy = easy->addAction(QStringLiteral("Uproszczone >>"));
    toEasy->setObjectName(QStringLiteral("b_EasyPanel"));
    connect(toEasy, &QAction::triggered, this, [this] { SetEasyView(true); });
}

// ---- layers ---------------------------------------------------------------------------------------------

void TFrame_FormulPrint::FillLayerLists()
{
    {
        // Counters instead of flags: a nested fill puts back the outer level, and the rollback
        // also works when the block is left early.
        const QScopedValueRollback<int> filling(m_fillingLayers, m_fillingLayers + 1);
        const QScopedValueRollback<int> lock(m_layerLock, m_layerLock + 1);
        QStringList names;
        if (TFormulData* doc = FormulData()) {
            TLayerList& list = doc->Layers();
            for (int i = 0; i < list.Count(); ++i)
                names << list.GetLayerName(i);
        }
        // Without a document the names are empty, so both lists are cleared.
        c_Layers->SetItems(names);
        c_Layers2->SetItems(names);
        if (m_settingMan)
            ApplyLayerStates(m_settingMan->LayerStates);
    }
}

// Brings both lists to a stored state text and then runs at most one handler, since that handler
// updates the other list itself. An empty text checks every layer. If no mark differs, no handler
// runs and the sheet keeps its active layers.
void TFrame_FormulPrint::ApplyLayerStates(const QString& Text)
{
    TFormulData* doc = FormulData();
    if (!doc)
        return;
    TLayerList& list = doc->Layers();
    bool changed = false, changed2 = false;
    {
        const QScopedValueRollback<int> lock(m_layerLock, m_layerLock + 1);
        for (TQELCheckedComboBox* combo : {c_Layers, c_Layers2}) {
            const QStringList& items = combo->Items();
            for (int i = 0; i < items.size(); ++i) {
                // The lists hold names but the state text goes by layer number, hence the lookup.
                const bool on = Text.isEmpty() || LayerPrintedByStates(Text, list.FindLayer(items[i]));
                if (combo->GetChecked(i) == on)
                    continue;
                combo->SetChecked(i, on);
                (combo == c_Layers ? changed : changed2) = true;
            }
        }
    }
    // a check that changed runs its list's handler (not while the lists are filled)
    if (m_layerLock > 0 || m_fillingLayers > 0)
        return;
    // When both lists changed, c_Layers leads and c_Layers2 is set from it.
    if (changed)
        c_LayersChange(c_Layers);
    else if (changed2)
        c_Layers2Change();
}

QString TFrame_FormulPrint::GetLayerStates(const TQELCheckedComboBox* Combo) const
{
    TFormulData* doc = FormulData();
    if (!doc)
        return QString();
    TLayerList& list = doc->Layers();
    QVector<TLayerState> states;
    for (int i = 0; i < Combo->Items().size(); ++i)
        states.append({list.FindLayer(Combo->Items()[i]), Combo->GetChecked(i)});
    return LayerStatesText(states);
}

// Makes one list's marks the choice in force. The order matters: the sheet must have its new
// active layers before the corrections are looked up by them.
void TFrame_FormulPrint::applyLayersFrom(TQELCheckedComboBox* Combo, QObject* Sender)
{
    if (m_fillingLayers > 0)
        return;
    // Held to the end, so the SetChecked calls on the other list below do not start a second
    // round.
    const QScopedValueRollback<int> lock(m_layerLock, m_layerLock + 1);
    TFormulData* doc = FormulData();
    if (doc) {
        // only this document's layers: a number another form had leaves the set
        FormulPrinterSheet1->ClearActiveLayers();
        TLayerList& list = doc->Layers();
        for (int i = 0; i < Combo->Items().size(); ++i) {
            const int number = list.FindLayer(Combo->Items()[i]);
            if (Combo->GetChecked(i))
                FormulPrinterSheet1->AddActiveLayer(number);
            else
                FormulPrinterSheet1->RemoveActiveLayer(number);
        }
    }
    const QString states = GetLayerStates(Combo);
    if (m_settingMan)
        m_settingMan->LayerStates = states;
    FormulPrinterSheet1->ApplyActiveLayers();
    // the other list agrees
    TQELCheckedComboBox* other = Combo == c_Layers ? c_Layers2 : c_Layers;
    if (doc) {
        TLayerList& list = doc->Layers();
        for (int i = 0; i < other->Items().size(); ++i)
            other->SetChecked(i, states.isEmpty() || LayerPrintedByStates(states, list.FindLayer(other->Items()[i])));
    }
    // Filling only selects an entry, with signals blocked; the click handler called next is what
    // passes that correction to the sheet and the profile.
    FillCorrectionLists();
    c_CorrectsClick(Sender == c_Layers || Sender == c_Layers2 ? static_cast<QObject*>(c_Corrects) : this);
}

void TFrame_FormulPrint::c_LayersChange(QObject* Sender)
{
    applyLayersFrom(c_Layers, Sender);
}

void TFrame_FormulPrint::c_Layers2Change()
{
    // Tested here as well as in applyLayersFrom, so that the panel fields are not refreshed during
    // a fill either.
    if (m_fillingLayers > 0)
        return;
    applyLayersFrom(c_Layers2, c_Layers2);
    FormulPrinterSheet1->RefreshPanelFields();
}

// ---- corrections ------------------------------------------------------------------------------------------

void TFrame_FormulPrint::LoadCorrections()
{
    TFormulData* doc = FormulData();
    if (!doc) {
        // Clears the corrections of an earlier form.
        FormulPrinterSheet1->SetCorrectionsText({});
        return;
    }
    const QString project = doc->GetVariable(QStringLiteral("ProjectFileName")).toString();
    FormulPrinterSheet1->SetCorrectionsText(LoadCorrectionsText(project, CorrectionFolders, doc->GetCorrectList()));
}

// Rebuilds c_Corrects for the active layers and copies it entry by entry to c_Corrects2, so one
// index means the same correction in both.
void TFrame_FormulPrint::FillCorrectionLists()
{
    const QSignalBlocker b1(c_Corrects), b2(c_Corrects2);
    c_Corrects->clear();
    c_Corrects2->clear();
    TFormulData* doc = FormulData();
    if (doc) {
        TLayersCorrects& corrects = FormulPrinterSheet1->LayersCorrects();
        c_Corrects->addItem(kNoCorrection, 0);
        // Item data is the correction's index plus one, leaving 0 for no correction: index 2 is
        // kept as 3, and GetSelectedCorrection takes the one off again.
        for (int index : OfferedCorrections(corrects, FormulPrinterSheet1->ActiveLayers()))
            c_Corrects->addItem(corrects.GetCaption(index), index + 1);
        // The choice is remembered per set of active layers, so another set can bring back another
        // correction.
        const QString chosen =
            m_settingMan ? m_settingMan->CorrectionChoice(FormulPrinterSheet1->GetActiveLayersText()) : QString();
        const int at = chosen.isEmpty() ? -1 : corrects.IndexOf(chosen);
        // A remembered correction may be unknown, or known but not offered for these layers; both
        // give -1 and fall back to the first entry.
        const int item = at < 0 ? -1 : c_Corrects->findData(at + 1);
        c_Corrects->setCurrentIndex(item < 0 ? 0 : item);
        for (int i = 0; i < c_Corrects->count(); ++i)
            c_Corrects2->addItem(c_Corrects->itemText(i), c_Corrects->itemData(i));
        c_Corrects2->setCurrentIndex(c_Corrects->currentIndex());
    }
    // The first entry is the one for no correction, so a count of 1 leaves nothing to choose.
    const bool some = c_Corrects->count() > 1;
    for (QWidget* w : {static_cast<QWidget*>(c_Corrects), static_cast<QWidget*>(l_Corrects),
                       static_cast<QWidget*>(c_Corrects2), static_cast<QWidget*>(l_Corrects2)})
        w->setEnabled(some);
}

// Gives the name behind the current entry, or an empty string for no selection, no correction or
// an index past the sheet's corrections.
QString TFrame_FormulPrint::GetSelectedCorrection() const
{
    const int tag = c_Corrects->currentIndex() < 0 ? 0 : c_Corrects->currentData().toInt();
    if (tag <= 0)
        return QString();
    TLayersCorrects& corrects = FormulPrinterSheet1->LayersCorrects();
    return tag - 1 < corrects.Count() ? corrects.GetName(tag - 1) : QString();
}

// Takes the choice from c_Corrects whoever calls, so a caller must have set that list first.
void TFrame_FormulPrint::c_CorrectsClick(QObject* Sender)
{
    Q_UNUSED(Sender);
    {
        const QSignalBlocker block(c_Corrects2);
        c_Corrects2->setCurrentIndex(c_Corrects->currentIndex());
    }
    FormulPrinterSheet1->SetCorrectsName(GetSelectedCorrection());
    // The name is read back from the sheet and filed under the current active layers, the same key
    // FillCorrectionLists looks it up by.
    if (m_settingMan && FormulData())
        m_settingMan->SetCorrectionChoice(FormulPrinterSheet1->CorrectsName(), FormulPrinterSheet1->GetActiveLayersText());
}
