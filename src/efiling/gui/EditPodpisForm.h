#pragma once

#include "base/Currency.h"

#include <QDialog>

#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class THtmlLabel;

// How one return is sent: with a qualified signature, or without one with last year's
// income amount (the secret of that way of sending: it stays in this dialog and the one
// sending that reads it).
class TEditPodpis_Form : public QDialog {
    Q_OBJECT
public:
    explicit TEditPodpis_Form(QWidget* Parent = nullptr);

    void SetJointReturn(bool Value);
    bool JointReturn() const { return m_jointReturn; }
    // After the dialog: true when "Wyślij bez podpisu" closed it.
    bool UnsignedChosen() const { return m_unsignedChosen; }
    // The amount typed (valid when UnsignedChosen).
    Currency DataKwota() const { return m_amount; }

    // The amount as typed in Polish: blanks (and non-breaking spaces) between digit groups,
    // "," or "." before at most two decimals; never negative. Empty when it is not one.
    static std::optional<Currency> ParseAmount(const QString& Text);

    QGroupBox* GroupBox1;
    QPushButton* b_WyslijZPodpisem;
    QLabel* l_UPL1;
    QGroupBox* GroupBox2;
    QLabel* Label1;
    QLineEdit* e_Kwota;
    QLabel* QELHTLabel1;
    QPushButton* BitBtn1;
    THtmlLabel* HtmlLabel1;
    QLabel* l_UPL2;
    QPushButton* BitBtn3;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void BitBtn1Click();
    bool m_jointReturn = false;
    bool m_unsignedChosen = false;
    Currency m_amount;
};
