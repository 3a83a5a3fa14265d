/*
 * Lets the user read and edit the notes of a document: a target list on top, a memo below, and
 * text moving between the memo and the field or document that owns the note. The memo's modified
 * flag ties the steps together: LoadNote clears it, typing sets it, and SaveNote writes back when
 * it is set. SetField saves the old target before it loads the new one, and l_FieldsClick turns a
 * choice in the list into such a switch. SetDocument has to fill the list first, because LoadNote
 * looks up the chosen field there.
 */
#include "shell/help/Notes.h"

#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/gui/WindowRoutines.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

const QString kPlacementSection = QStringLiteral("NotesForm");
// Rows 0 and 1 of the target list are fixed and fields start at row 2. fillFields must add the
// items in this order, since the delegate, LoadNote and l_FieldsClick go by row number.
constexpr int kAllNotesItem = 0;
constexpr int kDocumentItem = 1;

// The field is kept as an untyped pointer in the item's data. Rows 0 and 1 carry no data, so they
// come back as null.
TFormulField* itemField(const QComboBox* Box, int Index)
{
    return static_cast<TFormulField*>(Box->itemData(Index).value<void*>());
}

// Targets that hold a note are bold and underlined (yellow while selected).
class TNoteTargetDelegate : public QStyledItemDelegate {
public:
    TNoteTargetDelegate(QComboBox* Box, TFormulData* const& Document)
        : QStyledItemDelegate(Box), m_box(Box), m_document(Document) {}

protected:
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override
    {
        QStyledItemDelegate::initStyleOption(Option, Index);
        bool noted = false;
        if (Index.row() == kDocumentItem)
            noted = m_document && !m_document->Note().isEmpty();
        else if (TFormulField* f = itemField(m_box, Index.row()))
            noted = !f->Note().isEmpty();
        if (!noted)
            return;
        Option->font.setBold(true);
        Option->font.setUnderline(true);
        if (Option->state & QStyle::State_Selected)
            Option->palette.setColor(QPalette::HighlightedText, Qt::yellow);
    }

private:
    QComboBox* m_box;
    // A reference to the form's own pointer, not a copy: the delegate is made while the document
    // is still null and so follows a later SetDocument.
    TFormulData* const& m_document;
};

} // namespace

TForm_Notes::TForm_Notes(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("Form_Notes"));
    setWindowTitle(QStringLiteral("Notatka"));
    setWindowFlag(Qt::Tool, true);
    resize(377, 355);
    setMinimumSize(350, 160);

    l_Field = new QLabel(QStringLiteral("Notatka do:"), this);
    l_Fields = new QComboBox(this);
    l_Fields->setObjectName(QStringLiteral("l_Fields"));
    l_Fields->setMaxVisibleItems(20);
    // a drop-down list of 20 rows, not a list over the whole screen
    l_Fields->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    l_Fields->setItemDelegate(new TNoteTargetDelegate(l_Fields, m_document));
    QObject::connect(l_Fields, &QComboBox::activated, this, [this](int Index) { l_FieldsClick(Index); });
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->installEventFilter(this);
    QObject::connect(Memo, &QPlainTextEdit::textChanged, this, [this] { updateClearButton(); });
    OKBtn = new QPushButton(QStringLiteral("&Zapamiętaj"), this);
    CancelBtn = new QPushButton(QStringLiteral("&Anuluj"), this);
    b_zeruj = new QPushButton(QStringLiteral("&Wyczyść"), this);
    // Push buttons in a dialog are auto-default, so Enter pressed in the target list could
    // otherwise press one of them.
    for (QPushButton* b : {OKBtn, CancelBtn, b_zeruj})
        b->setAutoDefault(false);
    QObject::connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    QObject::connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    QObject::connect(b_zeruj, &QPushButton::clicked, this, [this] { b_zerujClick(); });

    auto* top = new QHBoxLayout;
    top->addWidget(l_Field);
    top->addWidget(l_Fields, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(b_zeruj);
    bottom->addStretch();
    bottom->addWidget(OKBtn);
    bottom->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Memo, 1);
    layout->addLayout(bottom);
    RestoreWindowPlace(this, kPlacementSection, false);
    Memo->setFocus();
    updateClearButton();
}

TForm_Notes::~TForm_Notes() = default;

void TForm_Notes::fillFields()
{
    // Clearing and filling move the current item; the box stays silent meanwhile. Without a
    // document the list is left empty, without even the two fixed items.
    const QSignalBlocker quiet(l_Fields);
    l_Fields->clear();
    if (!m_document)
        return;
    l_Fields->addItem(QStringLiteral("Wszystkie notatki"));
    l_Fields->addItem(QStringLiteral("Do dokumentu"));
    TFieldLabelList fields;
    m_document->GetFieldList(fields);
    for (const auto& [label, field] : fields)
        l_Fields->addItem(NoteTargetCaption(field), QVariant::fromValue(static_cast<void*>(field)));
}

QString NoteTargetCaption(const TFormulField* Field)
{
    // the position as the form prints it; a box of a position by its number, as the form counts them
    const QString position = Field->ExtSymbol().isEmpty() ? Field->Symbol() : Field->ExtSymbol();
    if (Field->DataType() == fdt_CheckBox && !Field->SubSymbol().isEmpty())
        return QStringLiteral("%1, kwadrat %2").arg(position, Field->SubSymbol());
    return position;
}

void TForm_Notes::SetDocument(TFormulData* Document)
{
    if (Document == m_document)
        return;
    m_document = Document;
    // The field pointers come from the document, so a new document drops the chosen field and
    // rebuilds the list.
    m_field = nullptr;
    fillFields();
}

void TForm_Notes::SetAllNotes(bool Value)
{
    m_allNotes = Value;
    // Two independent reasons lock the memo. Working it out from both keeps one setter from
    // unlocking what the other has locked.
    Memo->setReadOnly(m_allNotes || m_readOnly);
    updateClearButton();
}

void TForm_Notes::SetReadOnly(bool Value)
{
    m_readOnly = Value;
    Memo->setReadOnly(m_allNotes || m_readOnly);
    updateClearButton();
}

void TForm_Notes::SetField(TFormulField* Field)
{
    // m_field starts as null, so without m_targetLoaded a first call with a null Field would
    // return here and the note would not be loaded.
    if (Field == m_field && m_targetLoaded)
        return;
    // Must come before m_field changes: SaveNote writes to the current target, and the old text
    // would otherwise land in the new field's note.
    SaveNote();
    m_field = Field;
    LoadNote();
    m_targetLoaded = true;
    updateClearButton();
}

// A chosen field comes first, then all notes joined, then the document's own note; with no
// document the memo ends up empty. Edits still in the memo are overwritten, so save them before
// calling this.
void TForm_Notes::LoadNote()
{
    QString text;
    if (m_field) {
        text = m_field->Note();
    } else if (m_allNotes) {
        if (m_document && !m_document->Note().isEmpty())
            text = QStringLiteral("Do dokumentu: ") + m_document->Note();
        for (int i = kDocumentItem + 1; i < l_Fields->count(); ++i)
            if (TFormulField* f = itemField(l_Fields, i); f && !f->Note().isEmpty()) {
                // The break goes between notes, not before the first: document note "A" and note
                // "B" of a field with key 5 give "Do dokumentu: A" and, on the next line, "Do
                // poz.5: B".
                if (!text.isEmpty())
                    text += QStringLiteral("\r\n");
                text += QStringLiteral("Do poz.%1: ").arg(f->GetKey()) + f->Note();
            }
    } else if (m_document) {
        text = m_document->Note();
    }
    {
        const QSignalBlocker quiet(Memo);
        Memo->setPlainText(text);
        Memo->document()->setModified(false);
    }
    // Starts from row 0 or 1, which a field found in the list replaces. In an empty list no index
    // fits, and -1 leaves the box without a current item.
    int index = m_allNotes ? kAllNotesItem : kDocumentItem;
    for (int i = kDocumentItem + 1; m_field && i < l_Fields->count(); ++i)
        if (itemField(l_Fields, i) == m_field)
            index = i;
    const QSignalBlocker quiet(l_Fields);
    l_Fields->setCurrentIndex(index < l_Fields->count() ? index : -1);
    Memo->setReadOnly(m_allNotes || m_readOnly);
    updateClearButton();
}

void TForm_Notes::SaveNote()
{
    // The joined text of all notes belongs to no single target, so it is not written back.
    if (!Memo->document()->isModified() || m_readOnly || (m_allNotes && !m_field))
        return;
    // The memo gives line ends as \n while notes are stored with \r\n, so "a\nb" becomes "a\r\nb".
    // Done before the comparison, or an unchanged note of several lines would look different.
    const QString text = Memo->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (m_field) {
        if (m_field->Note() != text) {
            m_field->SetNote(text);
            // a note is part of the document's data: the set asks to be saved
            if (m_document)
                m_document->SetModified(true);
        }
    } else if (m_document) {
        m_document->SetNote(text);
    }
    Memo->document()->setModified(false);
}

void TForm_Notes::l_FieldsClick(int Index)
{
    if (Index == kDocumentItem)
        SaveNote();
    // Has to run while m_allNotes still has its old value: once it is true with no field chosen,
    // SaveNote returns early and an edited document note would be lost. For a field row, SetField
    // does the saving.
    if (Index == kAllNotesItem)
        SaveNote();
    m_allNotes = Index == kAllNotesItem;
    TFormulField* field = Index > kDocumentItem ? itemField(l_Fields, Index) : nullptr;
    SetField(field);
    // Between the document and all notes m_field stays null, so SetField returns early and the
    // text must be loaded here.
    if (!m_field)
        LoadNote();
}

void TForm_Notes::OKBtnClick()
{
    SaveNote();
    m_closing = true;
    StoreWindowPlace(this, kPlacementSection, false);
    QDialog::done(Accepted);
}

void TForm_Notes::CancelBtnClick()
{
    Memo->document()->setModified(false);
    m_closing = true;
    StoreWindowPlace(this, kPlacementSection, false);
    QDialog::done(Rejected);
}

void TForm_Notes::b_zerujClick()
{
    Memo->clear();
    // clear() resets the modified flag; unless it is set again, SaveNote would skip the emptied
    // memo and the old note would stay.
    Memo->document()->setModified(true);
}

void TForm_Notes::updateClearButton()
{
    b_zeruj->setEnabled(!Memo->toPlainText().isEmpty() && !m_allNotes && !m_readOnly);
}

void TForm_Notes::done(int Result)
{
    // the close box and Esc: a changed note is not dropped without asking
    if (!m_closing && Memo->document()->isModified() && !Memo->isReadOnly()) {
        // Cancel is the default button, so a hasty Enter keeps the window open with its text.
        const int answer = ShowMessageBox(QStringLiteral("Czy zapisać zmienioną notatkę ?"), QStringLiteral("Uwaga !"),
                                          MB::YESNOCANCEL | MB::ICONQUESTION | MB::DEFBUTTON3);
        if (answer == ID::CANCEL)
            return;
        if (answer == ID::YES) {
            // Saves and closes with Accepted by itself; going on would close the dialog a second
            // time.
            OKBtnClick();
            return;
        }
        Result = Rejected;
    }
    StoreWindowPlace(this, kPlacementSection, false);
    QDialog::done(Result);
}

bool TForm_Notes::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == Memo && Event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(Event);
        const bool passes = key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The hint is for a memo locked by the view of all notes, not by SetReadOnly. Keys without
        // text, such as the arrows, still scroll, and Escape can still close the window.
        if (Memo->isReadOnly() && !m_readOnly && !passes && !key->text().isEmpty()) {
            ShowMessageBox(QStringLiteral("Aby edytować notatkę w \"Notatka do\" wybierz konkretne pole lub cały formularz."),
                           QStringLiteral("UWAGA !"), MB::OK | MB::ICONINFORMATION);
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}
