#pragma once

#include "pages/fieldframes/FieldFrame.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

// The options of a payment slip: 900 "1" transfer, "2" payment; 901 "0" three-letter
// abbreviations, "1" the full amount in words. A box that is off writes nothing.
struct TKwotaUSPOptions {
    bool Przelew = false, Wplata = false, Rodz1 = false, Rodz2 = false;
};
TKwotaUSPOptions LoadKwotaUSP(const QString& Text900, const QString& Text901);
// The texts to write to 900 and 901; empty: leave the field as it is.
void StoreKwotaUSP(const TKwotaUSPOptions& O, QString& Text900, QString& Text901);
// The two boxes of a pair exclude each other: the one clicked on wins.
enum class TKwotaUSPBox { Przelew, Wplata, Rodz1, Rodz2 };
void ApplyKwotaUSPClick(TKwotaUSPOptions& O, TKwotaUSPBox Clicked);

// The amount of a payment slip (field 5) with the kind of payment and the wording of the
// amount in words.
class TFrame_KwotaUSPField : public TFrame_FormulField {
    Q_OBJECT

public:
    explicit TFrame_KwotaUSPField(QWidget* Parent = nullptr);

    void LoadValues() override;
    bool StoreValues() override;
    TFormulField* GetActiveField() override;
    void SetFocusToField() override;
    void b_DalejClick();

    QLabel* Label1 = nullptr;
    QLineEdit* e_Kwota = nullptr;
    QCheckBox* c_Przelew = nullptr;
    QCheckBox* c_Wplata = nullptr;
    QCheckBox* c_rodz1 = nullptr;
    QCheckBox* c_rodz2 = nullptr;
    QToolButton* b_Dalej = nullptr;

protected:
    void BeforeCreate() override { SetNoAutoClick(true); }

private:
    void boxClick(QCheckBox* Sender, TKwotaUSPBox Box);
    TKwotaUSPOptions options() const;
};
