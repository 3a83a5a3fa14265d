#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class TSpinFloatEdit;

// Asks for a zoom in percent (10 to 1000, one decimal), under the control that asked.
class TForm_Scale : public QDialog {
public:
    explicit TForm_Scale(QWidget* Parent = nullptr);
    // Places the dialog's top left corner under Below (screen coordinates), moved left or up
    // as far as the screen needs; nothing for a control without a parent.
    void PlaceUnder(const QWidget* Below);

    QLabel* Label1;
    TSpinFloatEdit* e_Scale;
    QPushButton* BitBtn1;  // OK
    QPushButton* BitBtn2;  // "Anuluj"

protected:
    // Enter in the scale's box takes the value and closes the dialog as OK does (the box
    // itself keeps Enter to itself).
    bool eventFilter(QObject* Watched, QEvent* Event) override;
};

// The dialog with Scale, under Combo (may be null); on OK Scale takes the value: true.
bool AskScale(double& Scale, QComboBox* Combo);
// "Dodaj skalę", starting from 0, under Button.
bool AskNewScale(double& Scale, QWidget* Button);
