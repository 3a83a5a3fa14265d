#pragma once

#include "pages/fieldframes/FieldFrame.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

// The reliefs whose amount the program computes or the user types: two boxes that exclude
// each other choose, a mode field keeps the choice ("1" the user's amount, "2" the
// program's), one edit takes the user's amount.
enum class TReliefKind {
    Prorodzinna,  // PIT/O 35 and 36: 235/236, mode 335
    Abolicyjna,   // PIT-36L 52: 252, mode 352
    DochZagr,     // PIT-36 166 and 167: the position itself, mode 366/367
};
struct TReliefMode {
    bool Own = false;   // c_samodzielnie
    bool Auto = false;  // c_mies / c_auto
};
// An empty mode means the user's amount in the first two frames and the program's in the third.
TReliefMode LoadReliefMode(TReliefKind Kind, const QString& Mode);
// "1", "2", or empty (the mode field is not written).
QString StoreReliefMode(const TReliefMode& M);
// The clicked box wins when it is on.
void ApplyReliefClick(TReliefMode& M, bool OwnClicked);
int ReliefAmountField(TReliefKind Kind, int Position);
int ReliefModeField(TReliefKind Kind, int Position);

class TFrame_ReliefMode : public TFrame_FormulField {
    Q_OBJECT

public:
    explicit TFrame_ReliefMode(TReliefKind Kind, QWidget* Parent = nullptr);

    void LoadValues() override;
    bool StoreValues() override;
    TFormulField* GetActiveField() override;
    void EditEnter(QWidget* Control) override;
    void SetFocusToField() override;
    void c_samodzielnieClick();
    void c_autoClick();
    void SpeedButton4Click();
    bool IsSpouse() const { return m_spouse; }
    TFormulField* AmountField() const { return m_amountField; }
    TFormulField* ModeField() const { return m_modeField; }

    QLabel* Panel2 = nullptr;
    QCheckBox* c_auto = nullptr;  // c_mies in the PIT/O and PIT-36L frames
    QCheckBox* c_samodzielnie = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label18 = nullptr;
    QLineEdit* e_kw1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* e_kw2 = nullptr;  // not in the PIT-36 frame
    QToolButton* b_help2 = nullptr;
    QToolButton* SpeedButton4 = nullptr;

protected:
    void BeforeCreate() override { SetNoAutoClick(true); }

private:
    void setAmountTabStop();
    TReliefKind m_kind;
    TFormulField* m_amountField = nullptr;
    TFormulField* m_modeField = nullptr;
    bool m_spouse = false;
    bool m_inLoad = false;
    bool m_inStore = false;
};

// The mortgage-interest relief of PIT/D position 30: the inputs from which the unit computes
// it and an amount of the user's own that overrides the result.
class TFrame_UlgaOdsetkowaField : public TFrame_FormulField {
    Q_OBJECT

public:
    explicit TFrame_UlgaOdsetkowaField(QWidget* Parent = nullptr);

    void SetField(TFormulField* Field) override;
    void LoadValues() override;
    bool StoreValues() override;
    TFormulField* GetActiveField() override;
    void UpdateFieldToolbar() override;
    void SetFocusToField() override;
    void b_DalejClick();

    QLabel* l_Caption = nullptr;
    QLineEdit* e_RokZakonczeniaInwestycji = nullptr;
    QLineEdit* e_A = nullptr;
    QLineEdit* e_B = nullptr;
    QLineEdit* e_C = nullptr;
    QLineEdit* e_D = nullptr;
    QLineEdit* e_Wynik = nullptr;
    QLineEdit* e_KwotaWpisana = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* b_Dalej = nullptr;
    bool OwnAmountCleared() const { return m_ownAmountCleared; }

private:
    struct TRow {
        QLineEdit* Edit;
        int Field;
    };
    std::vector<TRow> rows() const;
    bool m_ownAmountCleared = false;
};
