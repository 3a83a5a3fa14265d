#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TFormulData;
class TFormulField;

// "Notatka": the note of one field or of the whole document, one target at a time; the first
// item of the target list shows all notes of the document together, read-only. Choosing
// another target keeps the note just written.
class TForm_Notes : public QDialog {
public:
    explicit TForm_Notes(QWidget* Parent = nullptr);
    ~TForm_Notes() override;

    // Call in this order before showing the window.
    void SetDocument(TFormulData* Document);
    void SetAllNotes(bool Value);
    void SetField(TFormulField* Field);
    void SetReadOnly(bool Value);

    TFormulField* Field() const { return m_field; }
    bool AllNotes() const { return m_allNotes; }
    void LoadNote();
    // The memo's text becomes the note of the target when it was changed.
    void SaveNote();

    void l_FieldsClick(int Index);
    void OKBtnClick();
    void CancelBtnClick();
    void b_zerujClick();

    QLabel* l_Field = nullptr;
    QComboBox* l_Fields = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* b_zeruj = nullptr;

protected:
    void done(int Result) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void fillFields();
    void updateClearButton();

    TFormulField* m_field = nullptr;
    TFormulData* m_document = nullptr;
    bool m_targetLoaded = false;
    bool m_allNotes = false;
    bool m_readOnly = false;
    bool m_closing = false;
};

// How the notes window lists a field as a note's target: its position ("37"), a box of a
// position with its number ("6, kwadrat 2"); never the field's internal key.
QString NoteTargetCaption(const TFormulField* Field);
