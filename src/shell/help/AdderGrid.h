#pragma once

#include "shell/help/AdderText.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class TFormulEditor;
class TFormulField;

// "Sumator kwot dla pola": the items that make up an amount field, up to 99 rows of
// description and amount (an amount may be an expression), with the running total. The
// rows are kept in the field as its adder text; the opener stores the total into the field.
class TForm_AdderGrid : public QDialog {
public:
    explicit TForm_AdderGrid(QWidget* Parent = nullptr);
    ~TForm_AdderGrid() override;

    void SetEditor(TFormulEditor* Editor);
    // The caption names the field; its adder text is loaded.
    void SetField(TFormulField* Field);
    TFormulField* Field() const { return m_field; }
    // The document's name in the printout's heading.
    void SetPrintTitle(const QString& Text) { m_printTitle = Text; }
    // Read-only also when the editor is, or when the field holds more items than the rows.
    void SetReadOnly(bool Value);
    bool ReadOnly() const { return m_readOnly; }
    // The total of the rows (after OK).
    long double Sum = 0;
    // The field's decimals, for the total.
    int Decimals = 2;

    // Fills the rows from an adder text; false when it holds more items than the rows (the
    // window is then read-only and the field's text stays as it was).
    bool LoadText(const QString& Text);
    QString BuildText() const;
    const QString& LoadedText() const { return m_loadedText; }
    void RecalcSum();
    // A text that does not evaluate is told to the user: false.
    bool CheckAmount(const QString& Text);
    // An amount being typed into a row: the total follows it at once.
    void AmountTyped(int Row, const QString& Text);
    // The total as the window shows it.
    QString FormatAmount(long double Value) const;
    // The printout: a page for the help window.
    QString PrintPage() const;

    void OKBtnClick();
    void CancelBtnClick();
    void b_zerujClick();
    void b_PrintClick();

    QTableWidget* tabela = nullptr;
    QLabel* l = nullptr;
    QLabel* l_suma = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* b_zeruj = nullptr;
    QPushButton* b_Print = nullptr;

protected:
    void done(int Result) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    TAdderItem row(int Row) const;
    void commitEdit();
    void amountChanged(int Row);
    void cellLeft(int Row, int Column);

    QString m_designCaption;
    TFormulField* m_field = nullptr;
    TFormulEditor* m_editor = nullptr;
    QString m_printTitle;
    bool m_readOnly = false;
    bool m_tooMany = false;
    bool m_closing = false;
    bool m_checking = false;
    QString m_loadedText;
    // The evaluated amount of each row.
    std::vector<long double> m_values;
};
