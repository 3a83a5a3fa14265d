// The dialog that names a user print profile and chooses its printer among the basic profiles.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace formqel {

class TKVD2VCLProfileEditorForm : public QDialog {
public:
    explicit TKVD2VCLProfileEditorForm(QWidget* Parent = nullptr);

    QLineEdit* e_ProfileName = nullptr;
    QComboBox* c_Printers = nullptr;
    QPushButton *b_OK = nullptr, *b_Cancel = nullptr;

    // "Akceptuj": a profile needs a name and a printer; otherwise the user is told and the
    // dialog stays open.
    void b_OKClick();
};

}  // namespace formqel
