#pragma once

#include "pages/fieldframes/FieldFrame.h"

#include <QString>

#include <vector>

class QLabel;
class QScrollArea;
class QToolButton;

// One sub-field in the generated editor's order; InTab is false for one outside the
// document's tab chain (those come last, in link order).
struct TAutoFieldEntry {
    TFormulField* Field = nullptr;
    bool InTab = true;
};
// The sub-fields of Master in the order the generated editor shows them: a run of sub-fields
// that follow each other in the document's tab order comes in that order.
std::vector<TAutoFieldEntry> AutoFieldOrder(TFormulData* Data, TFormulField* Master);

// The generated controls: one entry per (sub-field, kind), reused when the layout is built
// again, so that a rebuild never doubles a control.
class TAddList {
public:
    struct TRAddList {
        QWidget* Control = nullptr;
        TFormulField* Field = nullptr;
        QString Kind;  // "TLabel", "TEdit", "TCheckBox", "TFrame_FieldToolbar"
    };
    int Add(QWidget* Control, TFormulField* Field, int Index, const QString& Kind);
    QWidget* FindControl(const TFormulField* Field, const QString& Kind) const;
    int IndexOf(const TFormulField* Field, const QString& Kind) const;
    int IndexOfControl(const QWidget* Control) const;
    void Remove(const QWidget* Control);
    int Count() const { return int(m_items.size()); }
    const TRAddList& At(int I) const { return m_items.at(size_t(I)); }

private:
    std::vector<TRAddList> m_items;
};

// The generic sub-field editor of a position with sub-fields and no special frame: a label,
// an edit (or a check box) and, where the field has buttons, a field toolbar per sub-field,
// stacked in a scrolling panel under "Podpola do poz." and the position's key.
class TFrame_AutoField : public TFrame_FormulField {
    Q_OBJECT

public:
    explicit TFrame_AutoField(QWidget* Parent = nullptr);
    ~TFrame_AutoField() override;

    TFormulField* GetActiveField() override;
    bool ExecHelp() override;
    void UpdateFieldToolbar() override;
    void UpdatePosition() override;
    void EditEnter(QWidget* Control) override;
    void FieldFrameCommand(int Code) override;
    void SetFocusToField() override;
    void b_NextClick();
    void Update();
    void SubToolbarClick(TFrame_FieldToolbar* Toolbar, int Button);

    const TAddList& AddList() const { return m_addList; }
    QLabel* l_Caption = nullptr;
    QToolButton* b_Next = nullptr;
    QToolButton* b_Close2 = nullptr;
    QFrame* P_Background = nullptr;
    QScrollArea* ScrollBox() const { return m_scrollBox; }
    QWidget* InnerPanel() const { return m_innerPanel; }

protected:
    void AfterCreate() override;
    void FitToText() override;
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void build();
    void arrange();
    void fit();
    void layoutChrome();
    // Folds, arranges and fits the layout; Place puts the frame under its field again.
    void relayout(bool Place);
    int captionHeight(int Width);
    QFont editFont() const;
    int editWidth(const QWidget* Edit) const;
    TFormulField* fieldOfControl(const QWidget* Control) const;

    TAddList m_addList;
    QScrollArea* m_scrollBox = nullptr;
    QWidget* m_innerPanel = nullptr;
    bool m_inResize = false;
    bool m_inUpdate = false;
    TFormulData* m_document = nullptr;
    bool m_noRebuild = false;
};
