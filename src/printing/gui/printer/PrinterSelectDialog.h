// "Wybór drukarki": the choice of a printer when the current one cannot be used.
#pragma once

#include <QDialog>

class QComboBox;

class TPrinterSelectDialog : public QDialog {
public:
    explicit TPrinterSelectDialog(QWidget* Parent = nullptr);
    QComboBox* c_PrinterList;
    void done(int Result) override;
};

// True when a printer was chosen (it is then the current printer).
bool SelectPrinterDialog();
