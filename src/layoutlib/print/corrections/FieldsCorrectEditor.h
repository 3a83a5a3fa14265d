// The field-position correction editor: the pages of one document with the form's fields, where
// the user picks a field (from the list or by clicking it) and moves or resizes it in 0.1 mm so
// that printing lands in the boxes of a pre-printed sheet. It is the documents editor turned
// into a position editor: the field being corrected is its in-place editor, laid over the new
// place and blinking lime and green (aqua and blue once moved), and every corrected field is an
// aqua rectangle put into the pages (never saved with them).
#pragma once

#include "layoutlib/print/viewers/DocumentsEditor.h"

#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/model/Kvd2Graphics.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace formqel {

class TKVD2CustomFieldsCorrect;
class TKVD2CustomFieldCorrect;
class TKVD2FieldDefinition;
class TKVD2FormulData;

// Colours as the editor shows them.
inline const QRgb CorrectLime = 0x00FF00, CorrectGreen = 0x008000, CorrectAqua = 0x00FFFF, CorrectBlue = 0x0000FF;

// A corrected field's new place on its page: an aqua highlight through which the page shows
// (under the mouse, a field's yellow frame).
class TKVD2CorrectFieldRectangle : public TKVD2FieldRectangle {
public:
    using TKVD2FieldRectangle::TKVD2FieldRectangle;
    KVD2_GRAPH_CLASS(TKVD2CorrectFieldRectangle)
    void Paint(TPaintParams* pp) override;
};

class TKVD2VCLCustomFieldsCorrectPositionEditor : public TKVD2VCLCustomDocumentsEditor {
public:
    explicit TKVD2VCLCustomFieldsCorrectPositionEditor(QWidget* Parent = nullptr);
    ~TKVD2VCLCustomFieldsCorrectPositionEditor() override;

    // The set being edited; one reference is held.
    TKVD2CustomFieldsCorrect* FieldsCorrect() const { return FFieldsCorrect; }
    void SetFieldsCorrect(TKVD2CustomFieldsCorrect* Correct);
    TKVD2FieldDefinition* EditField() const { return FEditField; }
    TKVD2VCLCustomPagePanel* EditPanel() const { return FEditPanel; }

    // Without a panel, the first page holding one of the field's elements.
    bool OpenEdit(TKVD2VCLCustomPagePanel* Panel, TKVD2FieldDefinition* Field, bool ByMouse) override;
    bool CloseEdit() override;
    // The open field's editor over its new place, lime while it has none, aqua once moved.
    void UpdateEditorPosition(TKVD2VCLCustomPagePanel* Panel) override;
    void UpdatePanels() override;
    // The corrected fields' rectangles in the pages made to match the set.
    void UpdateFieldsCorrect();

    TKVD2CustomFieldCorrect* FieldCorrect(TKVD2FieldDefinition* Field) const;
    // The field's own place on Panel (the bounds of its elements, 0.01 mm); empty when the page
    // does not show it.
    TRect OriginalRect(TKVD2FieldDefinition* Field, TKVD2VCLCustomPagePanel* Panel) const;
    // Where the field prints: its correction's rectangle, else its own place.
    TRect FieldRect(TKVD2FieldDefinition* Field, TKVD2VCLCustomPagePanel* Panel) const;
    // The open field's colour now (it blinks); white without one.
    QRgb EditColor() const;
    // How many times the corrected fields were put into the pages again.
    int Repaints() const { return FRepaints; }

private:
    void Blink();
    QTimer* FBlinkTimer = nullptr;
    TKVD2FieldDefinition* FEditField = nullptr;
    QPointer<TKVD2VCLCustomPagePanel> FEditPanel;
    TKVD2CustomFieldsCorrect* FFieldsCorrect = nullptr;
    int FRepaints = 0;
};

class TKVD2VCLFieldsCorrectPositionEditor : public TKVD2VCLCustomFieldsCorrectPositionEditor {
public:
    using TKVD2VCLCustomFieldsCorrectPositionEditor::TKVD2VCLCustomFieldsCorrectPositionEditor;
};

class TKVD2VCLCustomFieldsCorrectFrame : public QWidget {
public:
    explicit TKVD2VCLCustomFieldsCorrectFrame(QWidget* Parent = nullptr);
    ~TKVD2VCLCustomFieldsCorrectFrame() override;

    // The document shown, owned by the frame.
    TKVD2VCLFormuls Formuls;
    TKVD2VCLFieldsCorrectPositionEditor* FieldsCorrectPositionEditor = nullptr;
    QLabel* l_FormulName = nullptr;
    QLineEdit* e_CorrectName = nullptr;
    QComboBox* cb_FieldCaption = nullptr;
    QSpinBox *e_LeftPosition = nullptr, *e_TopPosition = nullptr, *e_Width = nullptr, *e_Height = nullptr;
    QToolButton *b_FieldOK = nullptr, *b_Restore = nullptr;
    QPushButton *b_ok = nullptr, *b_Cancel = nullptr;
    QTimer* Timer1 = nullptr;

    TKVD2CustomFieldsCorrect* FieldsCorrect() const { return FieldsCorrectPositionEditor->FieldsCorrect(); }
    void SetFieldsCorrect(TKVD2CustomFieldsCorrect* Correct);
    // Document shown through a definition of its own read again from its layout text (the
    // pages show the document's values), so that the rectangles put into the pages here never
    // reach the document's other windows.
    void LoadDocument(TKVD2FormulData* Document);
    // Fills the field list and shows the pages of Formuls.
    void Init();
    void Init(TKVD2FormulData* Document)
    {
        LoadDocument(Document);
        Init();
    }
    // Positions changed since the last save.
    bool Modified = false;
    // The close query: with unsaved changes the user is asked.
    bool CloseQuery();
    std::function<void(TKVD2VCLCustomFieldsCorrectFrame*)> OnSaveCorrect;

    void UpdateControls();

private:
    QWidget* BuildSidePanel();
    void BuildPositionControls(QWidget* Right, QVBoxLayout* Column);
    void ConnectControls();
    void PositionChanged();
    KRef<TKVD2FormulData> FSource;
    bool IsUpdateFrame = false;
    QList<QWidget*> FFieldControls;
};

class TFieldsCorrectPositionForm : public QDialog {
public:
    explicit TFieldsCorrectPositionForm(QWidget* Parent = nullptr);
    TKVD2VCLCustomFieldsCorrectFrame* FieldsCorrectFrame = nullptr;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void reject() override;
};

}  // namespace formqel
