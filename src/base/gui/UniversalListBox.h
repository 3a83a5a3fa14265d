#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

// The pick list: a popup with the caller's texts and a search edit that narrows them
// (500 ms after the last key). Its result is the chosen entry's position in the caller's
// list, also after filtering; -1 when nothing was chosen.
class TForm_UniversalListBox : public QDialog {
public:
    explicit TForm_UniversalListBox(QWidget* Parent = nullptr);

    void SetList(const QStringList& List);
    void ApplyFilter();
    // Selects the shown line of the entry at Index of the full list (nothing when absent).
    void SelectItem(int Index);
    // The full-list position of the selected line, or -1.
    int SelectedPosition() const;
    QString SelectedText() const;

    QListWidget* ListBox = nullptr;
    QLineEdit* e_Szukaj = nullptr;
    QPushButton* BitBtn1 = nullptr;  // "Wybierz"
    QPushButton* BitBtn2 = nullptr;  // "Zamknij"
    QTimer* Timer1 = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BitBtn1Click();
    QStringList m_full;
};

// The text a search compares: upper case without blanks, double quotes, commas, full
// stops, slashes and grave accents.
QString PickListSearchKey(const QString& Text);

// Where a popup of Size opens under a control whose bottom-left corner is Anchor (screen
// coordinates) and whose height is ControlHeight: above the control when it would pass the
// bottom of WorkArea, moved left when it would pass the right edge.
QPoint PickListBelowPosition(QPoint Anchor, int ControlHeight, QSize Size, const QRect& WorkArea);
// Where a popup of Size opens near the mouse point Mouse placed at Offset from it.
QPoint PickListMousePosition(QPoint Mouse, QPoint Offset, QSize Size, const QRect& WorkArea);

// The four ways to open the pick list; each returns the position in List or -1.
int SelectFromList(const QString& Caption, const QStringList& List);
int SelectFromListText(const QString& Caption, const QStringList& List, QString& Text);
int SelectFromListBelowText(QWidget* Control, const QString& Caption, const QStringList& List, QString& Text,
                            int ItemIndex);
int SelectFromListBelow(QWidget* Control, const QString& Caption, const QStringList& List, int ItemIndex);
