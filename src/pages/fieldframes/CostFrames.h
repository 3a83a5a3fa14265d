#pragma once

#include "pages/fieldframes/CostRules.h"
#include "pages/fieldframes/FieldFrame.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

// The employment-cost frame: one amount and the boxes that choose the sub-field it goes to
// (N+400 to N+403), the named tickets (N+404) and the unlimited costs (N+405), and the
// separation-allowance flag (890 + who). The PIT/ZG classes add the income (N+100) and
// write to their base position's sub-fields B+400 to B+405 and the flag 891.
class TFrame_KosztySPField : public TFrame_FormulField {
    Q_OBJECT

public:
    // BasePos 0: the frame of PIT-36 and PIT-37; 30 or 40: the PIT/ZG employment frames
    // (Second: the one whose income is given less allowances).
    explicit TFrame_KosztySPField(int BasePos = 0, bool Second = false, QWidget* Parent = nullptr);

    void SetField(TFormulField* Field) override;
    void LoadValues() override;
    bool StoreValues() override;
    TFormulField* GetActiveField() override;
    void SetFocusToField() override;
    void c_DojazdClick(QObject* Sender);
    void c_DodatekClick(QObject* Sender);
    void b_DalejClick();
    int Who() const { return m_who; }
    // The first of the six sub-fields (N+400 or B+400).
    int SubBase() const;
    // Whether the frame of BasePos shows everything the sub-fields of Field hold: with two
    // amounts in them the position opens in the generic sub-field editor, which shows each.
    static bool ShowsSubFields(TFormulField* Field, TCustomFormulCalc* Calc, int BasePos);
    int FlagField() const { return m_basePos ? 891 : 890 + m_who; }

    QLabel* l_Caption = nullptr;
    QLabel* l_KosztySP = nullptr;
    QLineEdit* e_KosztySP = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* e_PrzychodSP = nullptr;
    QLabel* Label2 = nullptr;
    QCheckBox* c_WieleSP = nullptr;
    QCheckBox* c_Dojazd = nullptr;
    QCheckBox* c_Dodatek = nullptr;
    QLabel* l_KosztBiletow = nullptr;
    QLineEdit* e_KosztBiletow = nullptr;
    QLabel* l_KosztyBezLim = nullptr;
    QLineEdit* e_KosztyBezLim = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* b_Dalej = nullptr;

protected:
    void BeforeCreate() override { SetNoAutoClick(true); }
    void FrameResize() override;

private:
    TKosztySPValues values() const;
    void showValues(const TKosztySPValues& V);
    int m_who = 1;
    int m_basePos = 0;
    bool m_inFrameResize = false;
};

// The frame of the costs of personally performed activities: per row of article 13 an amount
// and a raised-limit box choosing between its two sub-fields (N+400 to N+405), and the row of
// points 2, 4, 6 and 8 (N+406). The PIT/ZG class (ZG) adds the income (115) and writes to
// 459 to 465.
class TFrame_KosztyDzialOsobField : public TFrame_FormulField {
    Q_OBJECT

public:
    explicit TFrame_KosztyDzialOsobField(bool ZG = false, QWidget* Parent = nullptr);

    void SetField(TFormulField* Field) override;
    void LoadValues() override;
    bool StoreValues() override;
    TFormulField* GetActiveField() override;
    void SetFocusToField() override;
    void b_DalejClick();
    int SubBase() const;
    // Whether the frame shows everything the sub-fields of Field hold (no row holds both of its
    // amounts; else the generic sub-field editor shows each).
    static bool ShowsSubFields(TFormulField* Field, TCustomFormulCalc* Calc, bool ZG);

    QLabel* l_Caption = nullptr;
    QLineEdit* e_przychod = nullptr;
    QLineEdit* e_Koszty_bo = nullptr;
    QLineEdit* e_Koszty_pkt5 = nullptr;
    QLineEdit* e_Koszty_pkt7 = nullptr;
    QLineEdit* e_koszty_pkt9 = nullptr;
    QCheckBox* c_Wiele_pkt5 = nullptr;
    QCheckBox* c_wiele_pkt7 = nullptr;
    QCheckBox* c_wiele_pkt9 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* b_Dalej = nullptr;

protected:
    void BeforeCreate() override { SetNoAutoClick(true); }

private:
    TDzialOsobValues values() const;
    QLineEdit* rowEdit(int Row) const;
    QCheckBox* rowBox(int Row) const;
    int m_who = 1;
    bool m_zg = false;
};
