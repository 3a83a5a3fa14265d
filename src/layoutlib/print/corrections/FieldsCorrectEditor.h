// The field-position correction editor: the pages of one document with the form's fields, where
// the user picks a field (from the list or by clicking it) and moves or resizes it in 0.1 mm so
// that printing lands in the boxes of a pre-printed sheet. Corrected fields show as aqua
// rectangles; the field being corrected blinks lime and green, or aqua and blue once moved.
#pragma once

#include "layoutlib/model/Kvd2Base.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;

namespace formqel {

class TKVD2CustomFieldsCorrect;
class TKVD2CustomFieldCorrect;
class TKVD2FieldDefinition;
class TKVD2FormulData;
class TKVD2FormulDesign;

// Colours as the editor shows them.
inline const QRgb CorrectLime = 0x00FF00, CorrectGreen = 0x008000, CorrectAqua = 0x00FFFF, CorrectBlue = 0x0000FF;

// The pages of the document, fitted to the width, one under the other.
class TKVD2VCLFieldsCorrectPositionEditor : public QWidget {
public:
    explicit TKVD2VCLFieldsCorrectPositionEditor(QWidget* Parent = nullptr);
    ~TKVD2VCLFieldsCorrectPositionEditor() override;

    void SetDocument(TKVD2FormulData* Document);
    // The set being edited; one reference is held.
    TKVD2CustomFieldsCorrect* FieldsCorrect() const { return FFieldsCorrect; }
    void SetFieldsCorrect(TKVD2CustomFieldsCorrect* Correct);

    // Fields with at least one element on a page.
    struct TFieldPlace {
        TKVD2FieldDefinition* Field = nullptr;
        int Page = -1;     // index among the pages shown
        TRect Rect;        // the field's elements on its page, 0.01 mm
    };
    const std::vector<TFieldPlace>& Fields() const { return FFields; }

    TKVD2FieldDefinition* EditField() const { return FEditField; }
    bool OpenEdit(TKVD2FieldDefinition* Field);
    bool CloseEdit();
    // The rectangle the field prints in: its correction's when it has one.
    TRect FieldRect(TKVD2FieldDefinition* Field) const;
    TRect OriginalRect(TKVD2FieldDefinition* Field) const;
    TKVD2CustomFieldCorrect* FieldCorrect(TKVD2FieldDefinition* Field) const;
    // The open field's panel colour now (it blinks) and where it is on the widget.
    QRgb EditColor() const { return FEditColor; }
    QRect EditPanelRect() const;
    // Where a place of a page (0.01 mm) is on the widget, and back.
    QPoint ToWidget(int Page, const QPoint& At) const;
    // The corrected fields are drawn again (the caller's timer decides when).
    void UpdateFieldsCorrect();
    void UpdateEditorPosition();
    int Repaints() const { return FRepaints; }

    std::function<void()> OnEditOpen, OnEditClose;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;

private:
    struct Page {
        int ID = 0;
        TRect Rect;
        QImage Image;
    };
    void Layout();
    int FieldAt(const QPoint& At) const;
    double PixPerUnit() const;
    TKVD2FormulData* FDocument = nullptr;
    TKVD2CustomFieldsCorrect* FFieldsCorrect = nullptr;
    std::vector<Page> FPages;
    std::vector<TFieldPlace> FFields;
    std::vector<int> FPageTops;
    TKVD2FieldDefinition* FEditField = nullptr;
    int FHover = -1;
    QRgb FEditColor = CorrectLime;
    QTimer* FBlinkTimer = nullptr;
    int FRepaints = 0;
};

class TKVD2VCLCustomFieldsCorrectFrame : public QWidget {
public:
    explicit TKVD2VCLCustomFieldsCorrectFrame(QWidget* Parent = nullptr);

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
    // Shows the document's pages and fills the field list.
    void Init(TKVD2FormulData* Document);
    // Positions changed since the last save.
    bool Modified = false;
    // The close query: with unsaved changes the user is asked.
    bool CloseQuery();
    std::function<void(TKVD2VCLCustomFieldsCorrectFrame*)> OnSaveCorrect;

    void UpdateControls();

private:
    void PositionChanged();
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
