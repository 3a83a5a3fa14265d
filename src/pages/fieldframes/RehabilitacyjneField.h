#pragma once

#include "pages/fieldframes/FieldFrame.h"
#include "taxforms/other/RehabRules.h"

#include <array>

class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;

// The rehabilitation relief of PIT/O position 15 or 16: medicines month by month on one tab,
// the other expenses on the second; every entry is a sub-field of the position (800 or 820
// on), the deductible part of each is shown beside it and the relief goes to the total
// field (215 or 216).
class TFrame_RehabilitacyjneField_2012 : public TFrame_FormulField {
    Q_OBJECT

public:
    explicit TFrame_RehabilitacyjneField_2012(QWidget* Parent = nullptr);
    ~TFrame_RehabilitacyjneField_2012() override;

    void LoadValues() override;
    bool StoreValues() override;
    bool UpdateValues() override;
    TFormulField* GetActiveField() override;
    void SetFocusToField() override;
    void RecalcTotal();
    void b_DalejClick();
    void SpeedButton4Click();
    int Base() const { return m_base; }

    QLabel* Panel2 = nullptr;
    QLineEdit* e_Razem = nullptr;
    QLineEdit* e_RazemMax = nullptr;
    QLineEdit* e_LekiLim = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    std::array<QLineEdit*, Rehab::Count> AmountEdits{};
    std::array<QLineEdit*, Rehab::Count> DeductEdits{};  // nullptr for the other expenses
    QToolButton* b_Dalej = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    bool DecemberHookOn() const { return m_decemberHook; }

protected:
    void BeforeCreate() override;
    void AfterCreate() override;

private:
    void firstLoad();
    Currency amountOf(int N) const;
    QString formatAmount(Currency A) const;
    int m_base = 0;
    int m_position = 0;
    bool m_loaded = false;
    bool m_decemberHook = false;
    QObject m_hookOwner;
};
