// The documents editor: the document viewer made editable. The field under the mouse is
// framed; a click opens the field's in-place editor over it; closing the editor stores the typed
// text into the document's value (numbers and dates read, errors kept with the value) and
// repaints every element whose value changed.
#pragma once

#include "layoutlib/print/editors/FieldEditors.h"
#include "layoutlib/print/viewers/DocumentViewer.h"

#include "layoutlib/model/Kvd2Documents.h"

#include <QPointer>

namespace formqel {

class TKVD2CustomFieldData;
class TKVD2FieldDefinition;
class TKVD2Formuls;

// A typed number made readable for the number reader: blanks and the thousands character
// dropped, the decimal character turned into ".".
QString NormaliseNumberText(const QString& Text, const QString& ThousandChar, const QString& DecimalChar);

class TKVD2VCLCustomDocumentsEditor : public TKVD2VCLCustomDocumentViewer {
public:
    explicit TKVD2VCLCustomDocumentsEditor(QWidget* Parent = nullptr);
    ~TKVD2VCLCustomDocumentsEditor() override;

    bool EditorEnable() const { return FEditorEnable; }
    // Off: the open editor stores its value and closes.
    void SetEditorEnable(bool V);
    TKVD2VCLCustomEdit* Editor() const { return FEditor; }
    TKVD2FieldDefinition* EditFieldDef() const { return FEditFieldDef.get(); }
    TKVD2VCLCustomPagePanel* EditPagePanel() const { return FEditPagePanel; }
    // Decimal numbers follow the system's decimal separator instead of the field's.
    bool EditingSystemSettings = false;

    std::function<void(TKVD2CustomFieldData* Value, TKVD2Formuls* Formuls)> OnCalculate;
    std::function<void(TKVD2VCLCustomPagePanel* Panel, TKVD2FieldDefinition* Field)> OnEditClose;
    std::function<void(TKVD2VCLCustomPagePanel* Panel, TKVD2FieldDefinition* Field, bool& CanClose)> OnEditCloseQuery;
    std::function<void(TKVD2VCLCustomPagePanel* Panel, TKVD2FieldDefinition* Field)> OnEditOpen;
    std::function<void(TKVD2VCLCustomPagePanel* Panel, TKVD2CustomFieldData* Value, bool& CanOpen)> OnEditOpenQuery;
    std::function<void(const std::vector<TKVD2BasicGraph*>& Elements)> OnElementsUpdate;
    std::function<void(TKVD2CustomFieldData* Value, QWidget*& Control)> OnGetControl;

    virtual bool OpenEdit(TKVD2VCLCustomPagePanel* Panel, TKVD2FieldDefinition* Field, bool ByMouse);
    virtual bool CloseEdit();
    bool CloseQueryEdit();
    bool OpenEditQuery(TKVD2VCLCustomPagePanel* Panel, TKVD2CustomFieldData* Value, bool ByMouse);
    virtual void StoreEditorValue();
    virtual void UpdateEditorPosition(TKVD2VCLCustomPagePanel* Panel);
    virtual void UpdateEditorValue();
    void UpdateControlForEdit();
    void UpdatePanelsPosition() override;
    void RepaintModifiedElements() override;
    // Drops every mouse frame (the pointer left the pages).
    void ClearMouseFrames();

protected:
    // Lays the open editor over R (0.01 mm on Panel); Fit: the editor then fits its own page.
    void PlaceEditor(TKVD2VCLCustomPagePanel* Panel, const TRect& R, bool Fit);
    // The editor's bevels: that many pixels around the field.
    int FEditorFrame = 2;
    void DoMouseClick(const QPoint& ClickPoint, bool& Used) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FrameFieldsAt(const QPoint& ViewportPoint);
    TKVD2CustomFieldData* ValueOf(TKVD2VCLCustomPagePanel* Panel, TKVD2FieldDefinition* Field);
    bool FEditorEnable = true;
    QPointer<TKVD2VCLCustomEdit> FEditor;
    KRef<TKVD2FieldDefinition> FEditFieldDef;
    QPointer<TKVD2VCLCustomPagePanel> FEditPagePanel;
    QPointer<QWidget> FControlForEditor;
    bool FStoring = false;
};

}  // namespace formqel
