/*
 * Lets the user pick the main document an attachment goes to and the free slot it takes there.
 * SelectMainData gathers the documents that have aliases, hands them with the first attachment to
 * the dialog, and reads the choice back once it is accepted. Inside, a new attachment or candidate
 * list rebuilds the main list, a change of its current row refills the slot list, and checking a
 * slot unchecks the others. The dialog only borrows the document pointers, so the documents must
 * outlive it.
 */
#include "shell/frame/SelectMainDataForm.h"

#include "base/gui/WindowRoutines.h"
#include "formmodel/document/FormulAliases.h"
#include "formmodel/document/FormulData.h"
#include "shell/frame/FormulWindowFrame.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The slot list keeps a slot number under this role. The main list keeps a document pointer under
// the same role value, which does not clash because the two lists are read separately.
constexpr int kSlotRole = Qt::UserRole;
const QString kTaken = QStringLiteral("JUŻ ZAŁĄCZONY -> ");

// Undoes the cast RebuildMainList makes: the variant holds a bare void*, which does not know its
// type, so both sides must agree on TFormulData*.
TFormulData* documentOf(const QListWidgetItem* Item)
{
    return Item ? static_cast<TFormulData*>(Item->data(Qt::UserRole).value<void*>()) : nullptr;
}

} // namespace

TForm_SelectMainData::TForm_SelectMainData(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("Form_SelectMainData"));
    setWindowTitle(QStringLiteral("Form_SelectMainData"));
    setMinimumWidth(230);
    auto* layout = new QVBoxLayout(this);
    Label2 = new QLabel(QStringLiteral("Wybierz formularz główny:"), this);
    MainDataListBox = new QListWidget(this);
    MainDataListBox->setObjectName(QStringLiteral("MainDataListBox"));
    MainDataListBox->setMaximumHeight(110);
    Label2->setBuddy(MainDataListBox);
    PanelInfo1 = new QLabel(QStringLiteral("Brak formularzy, do których można dodać załącznik."), this);
    PanelInfo1->setObjectName(QStringLiteral("PanelInfo1"));
    PanelInfo1->setWordWrap(true);
    PanelInfo1->setAlignment(Qt::AlignCenter);
    PanelInfo1->setFrameShape(QFrame::StyledPanel);
    PanelInfo1->setMinimumHeight(48);
    PanelInfo1->hide();
    AliasPanel = new QWidget(this);
    AliasPanel->setObjectName(QStringLiteral("AliasPanel"));
    auto* aliasLayout = new QVBoxLayout(AliasPanel);
    aliasLayout->setContentsMargins(0, 0, 0, 0);
    Label1 = new QLabel(QStringLiteral("Załącz jako:"), AliasPanel);
    AliasListBox = new QListWidget(AliasPanel);
    AliasListBox->setObjectName(QStringLiteral("AliasListBox"));
    Label1->setBuddy(AliasListBox);
    aliasLayout->addWidget(Label1);
    aliasLayout->addWidget(AliasListBox);
    layout->addWidget(Label2);
    layout->addWidget(MainDataListBox);
    layout->addWidget(PanelInfo1);
    layout->addWidget(AliasPanel);
    auto* buttons = new QDialogButtonBox(this);
    BitBtn1 = buttons->addButton(QStringLiteral("Dołącz"), QDialogButtonBox::AcceptRole);
    BitBtn2 = buttons->addButton(QStringLiteral("Nie dołączaj"), QDialogButtonBox::RejectRole);
    BitBtn1->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(MainDataListBox, &QListWidget::currentRowChanged, this, [this] { MainDataListBoxClick(); });
    // itemChanged also fires for a new text, new flags or an uncheck; only an item left checked
    // goes on, and nothing does while m_checking marks the list's own updates.
    connect(AliasListBox, &QListWidget::itemChanged, this, [this](QListWidgetItem* Item) {
        if (!m_checking && Item->checkState() == Qt::Checked)
            AliasListBoxClickCheck(AliasListBox->row(Item));
    });
}

void TForm_SelectMainData::SetCandidates(const std::vector<TFormulData*>& Documents)
{
    m_candidates = Documents;
    RebuildMainList();
}

// Setting the same attachment again returns early, so the rows and slots already chosen stay.
void TForm_SelectMainData::SetAttachment(TFormulData* Data)
{
    if (Data == m_attachment)
        return;
    m_attachment = Data;
    RebuildMainList();
}

void TForm_SelectMainData::RebuildMainList()
{
    {
        // Without the block, clearing and filling could run MainDataListBoxClick on a half-built
        // list.
        const QSignalBlocker block(MainDataListBox);
        MainDataListBox->clear();
        AliasListBox->clear();
        if (m_attachment)
            for (TFormulData* candidate : m_candidates)
                if (candidate->GetAliases().HasSymbol(m_attachment->FormSymbol)) {
                    auto* item = new QListWidgetItem(candidate->GetCaption(true), MainDataListBox);
                    item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(candidate)));
                }
    }
    PanelInfo1->setVisible(MainDataListBox->count() == 0);
    // A single candidate is chosen for the user. The signal is blocked and the handler called by
    // hand, so the slots are filled exactly once.
    if (MainDataListBox->count() == 1) {
        const QSignalBlocker block(MainDataListBox);
        MainDataListBox->setCurrentRow(0);
        MainDataListBoxClick();
    }
}

TFormulData* TForm_SelectMainData::SelectedMainData() const
{
    return MainDataListBox->currentRow() >= 0 ? documentOf(MainDataListBox->currentItem()) : nullptr;
}

// Refills the slot list for the current document; without an attachment or a current document it
// returns before touching the list.
void TForm_SelectMainData::MainDataListBoxClick()
{
    TFormulData* main = SelectedMainData();
    if (!m_attachment || !main)
        return;
    m_checking = true;
    AliasListBox->clear();
    m_aliasNames.clear();
    TAliases& aliases = main->GetAliases();
    if (aliases.HasSymbol(m_attachment->FormSymbol)) {
        aliases.GetAliasesOfSymbol(m_attachment->FormSymbol, &m_aliasNames);
        QListWidgetItem* lastFree = nullptr;
        int free = 0;
        for (int i = 0; i < m_aliasNames.size(); ++i) {
            const QString& alias = m_aliasNames.at(i);
            auto* item = new QListWidgetItem(AliasListBox);
            if (main->FindSubData(alias, false)) {
                item->setText(kTaken + aliases.GetDescription(alias));
                // New items are checkable by default. Taking all flags away greys the taken slot
                // and is also how CheckedAlias and AliasListBoxClickCheck know to pass it over.
                item->setFlags(Qt::NoItemFlags);
            } else {
                item->setText(aliases.GetDescription(alias));
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
                // Numbers start at 1 because an item without one reads back as 0. With aliases A,
                // B, C and B taken, A gets 1 and C gets 3; CheckedAlias turns 3 into
                // m_aliasNames.at(2), which is C.
                item->setData(kSlotRole, i + 1);
                lastFree = item;
                ++free;
            }
        }
        // With one free slot there is nothing to choose, so it comes checked; with several the
        // user has to check one.
        if (free == 1)
            lastFree->setCheckState(Qt::Checked);
    }
    m_checking = false;
}

void TForm_SelectMainData::AliasListBoxClickCheck(int Item)
{
    m_checking = true;
    // Taken slots are skipped: setting a check state on them would give them a check box.
    for (int i = 0; i < AliasListBox->count(); ++i)
        if (i != Item && (AliasListBox->item(i)->flags() & Qt::ItemIsUserCheckable))
            AliasListBox->item(i)->setCheckState(Qt::Unchecked);
    m_checking = false;
}

QString TForm_SelectMainData::CheckedAlias() const
{
    QString alias;
    for (int i = 0; i < AliasListBox->count(); ++i) {
        const QListWidgetItem* item = AliasListBox->item(i);
        const int slot = item->data(kSlotRole).toInt();
        if ((item->flags() & Qt::ItemIsUserCheckable) && item->checkState() == Qt::Checked && slot > 0 &&
            slot <= m_aliasNames.size())
            alias = m_aliasNames.at(slot - 1);
    }
    return alias;
}

void TForm_SelectMainData::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // the window can only be widened
    setMaximumHeight(height());
}

TFormulData* SelectMainData(TFrame_FormulWindow* Frame, const std::vector<TFormulData*>& Attachments, QString& Alias)
{
    // Cleared before anything can fail, so the early returns and a refused dialog leave the caller
    // an empty alias.
    Alias.clear();
    if (!Frame || Attachments.empty())
        return nullptr;
    std::vector<TFormulData*> candidates;
    TFormulDataList& documents = Frame->Documents();
    for (int i = 0; i < documents.Count(); ++i)
        if (TFormulData* d = documents.GetData(i); d && d->HasAliases())
            candidates.push_back(d);
    TForm_SelectMainData form(Frame->window());
    form.SetCandidates(candidates);
    form.SetAttachment(Attachments.front());
    if (RunDialog(form) != QDialog::Accepted)
        return nullptr;
    // Accepting does not require a checked slot: the result can be a document with an empty Alias,
    // so a caller has to look at both.
    Alias = form.CheckedAlias();
    return form.SelectedMainData();
}
