// "Wybór metody sortowania stron": builds a page-selection text for several document pages on
// a sheet, booklets, descending order and odd pages first, over a range of document pages.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

class TForm_SelectPages : public QDialog {
public:
    explicit TForm_SelectPages(QWidget* Parent = nullptr);
    QRadioButton *rb_SeqPage, *rb_BookletSingle, *rb_bookletDouble;
    QRadioButton *rb_Sequential, *rb_reSequential;
    QRadioButton *rb_SeqPrint, *rb_SeqRectoFirst, *rb_SeqRectoFirstRev;
    // The pictures beside the radio buttons, in the order above.
    QWidget *Image3, *Image4, *Image5, *Image1, *Image2, *Image6, *Image8, *Image9;
    QSpinBox *e_PagesPerSheet, *e_PageStart, *e_PageStop;
    QLineEdit* e_Pages;
    quint8 Flags() const;
    void rb_Click();
};

// True when the dialog closed with "Zastosuj"; PagesText gets the result box in either case.
bool ExecuteSelectPages(int FirstPage, int LastPage, QString& PagesText);
