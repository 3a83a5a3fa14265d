#pragma once

#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TFormulData;
struct TEmfReference;

// "Eksport do metapliku (EMF)": the file, the zoom, what to export, how pages go into files
// and font smoothing.
class TForm_ExportEMF : public QDialog {
public:
    explicit TForm_ExportEMF(QWidget* Parent = nullptr);

    QString FileName() const;
    void SetFileName(const QString& Name);
    // The zoom in percent of the list's item (200 for any other).
    int GetScale() const;
    // Selects the item "<Percent> %", else "200 %".
    void SetScale(int Percent);
    // 0 the visible document, 2 all open documents.
    int GetWhat() const;
    // 0 a file per page, 1 all pages in one file, 2 a file per document.
    int GetTarget() const;
    bool Smooth() const;
    bool PrinterOptimised = false;
    // The chosen printer as the metafiles' reference device, when optimised for it.
    std::optional<TEmfReference> ReferenceDevice() const;

    void ChooseFile();
    bool TryAccept();

    QLineEdit* FilenameEdit = nullptr;
    QComboBox* c_PrinterList = nullptr;
    QComboBox* l_Scale = nullptr;
    QSpinBox* UpDown_Scale = nullptr;
    QCheckBox* c_AAFont = nullptr;
    QGroupBox* rg_CoEksportowac = nullptr;
    std::vector<QRadioButton*> WhatItems;
    QGroupBox* rg_To = nullptr;
    std::vector<QRadioButton*> ToItems;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
};

// Asks with the dialog (made on first use, kept) and writes the files; false when cancelled or
// not written (the failure is shown).
bool ExportToEMF(TFormulData* Data, QWidget* ParentControl, const std::vector<TFormulData*>& OpenDocuments);
TForm_ExportEMF& ExportEMFDialog();
