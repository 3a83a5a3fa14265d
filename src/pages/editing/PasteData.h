#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

// "Wklej dane": the user picks which lines of copied document data to paste and may paste
// them by position, into consecutive fields from a chosen one.
class TForm_PasteData : public QDialog {
public:
    explicit TForm_PasteData(QWidget* Parent = nullptr);

    // The field keys the data may go to, one a line.
    void SetFieldList(const QString& Text);
    // Selects the field key Text; none when it is not in the list.
    void SetStartField(const QString& Text);
    // The copied data lines, one a line.
    void SetTextLines(const QString& Text);
    bool GetNoNumFields() const;
    // The selected field key; empty when none is selected.
    QString GetStartField() const;
    // The selected data lines in list order, each ended by CR LF; empty when none.
    QString GetSelectedText() const;

    void c_NoNumFieldsClick();
    void b_SelAllClick();
    void OKBtnClick();

    QLabel* Label1 = nullptr;
    QListWidget* lb_Text = nullptr;
    QCheckBox* c_NoNumFields = nullptr;
    QLabel* l_Field = nullptr;
    QComboBox* lb_Field = nullptr;
    QPushButton* b_SelAll = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};
