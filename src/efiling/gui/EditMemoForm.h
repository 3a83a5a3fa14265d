#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// The memo editor the definitions' scripts open (EDYTUJMEMO): a text with "Akceptuj" and
// "Anuluj"; the caption is the script's.
class TEditMemo_Form : public QDialog {
    Q_OBJECT
public:
    explicit TEditMemo_Form(QWidget* Parent = nullptr);

    QPlainTextEdit* Memo;
    QPushButton* BitBtn1;  // "Akceptuj"
    QPushButton* BitBtn2;  // "Anuluj"

    // Runs the editor (through RunDialog) owned by Owner; true with Text the edited text when
    // accepted, else Text unchanged.
    static bool Edit(QWidget* Owner, const QString& Caption, QString& Text);
};
