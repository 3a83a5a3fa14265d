#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class TFontComboBox;
class TFormulData;

// "Właściwości dokumentu": how one document shows its data (font, colour, upper case) and
// whether its empty fields are struck out. Cancel changes nothing.
class TForm_FontDoc : public QDialog {
public:
    explicit TForm_FontDoc(QWidget* Parent = nullptr);

    // The controls from Data's properties; nothing more for nullptr.
    void LoadFromDocument(TFormulData* Data);
    TFormulData* Document() const { return m_data; }
    // "Akceptuj": the controls into the document, then the dialog closes with OK.
    void BitBtn1Click();
    // "domyślna": the program's default document font from the settings.
    void c_FontDefaultClick();
    void UpdateFontControls();
    // The selected colour item (0 "domyślny", 1 "czarny", 2 "niebieski"), -1 when none.
    int ColorIndex() const;

    QLabel* Label1;
    QCheckBox* c_FontDefault;
    TFontComboBox* e_FontsDoc;
    QToolButton* b_FontsBDoc;
    QToolButton* b_FontsIDoc;
    QGroupBox* rg_color;
    QButtonGroup* m_colors;
    QCheckBox* c_UpperCase;
    QGroupBox* g_StrikeOut;
    QCheckBox* c_StrikeOutDoc;
    QCheckBox* c_StrikeOutNoScreen;
    QRadioButton* c_Line;   // "&1.": a single line
    QRadioButton* c_Cross;  // "&2.": a cross
    QPushButton* BitBtn1;   // "Akceptuj"
    QPushButton* BitBtn2;   // "Anuluj"

private:
    TFormulData* m_data = nullptr;
};
