#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QToolButton;

// A read-only edit with a drop-down list of items with check marks; the edit shows the
// checked items joined with "," in the order they were checked. The list's menu checks or
// unchecks them all.
class TCheckedComboBox : public QWidget {
public:
    explicit TCheckedComboBox(QWidget* Parent = nullptr);

    static constexpr int MaxTextLength = 1256;
    // Item added to Text unless it is there already (the whole text or one of its parts,
    // letter case counting) or the text would reach MaxTextLength (told to the user).
    static bool AddToText(const QString& Item, QString& Text);
    // The first occurrence of Item taken out of Text with one comma.
    static bool RemoveFromText(const QString& Item, QString& Text);
    // Rows of the drop-down for Count items in Columns columns, within 6..50.
    static int DropDownRows(int Count, int Columns, int Lines);

    const QStringList& Items() const { return m_items; }
    void SetItems(const QStringList& Items);
    void SetChecked(int Index, bool Checked);
    bool GetChecked(int Index) const;
    void SelectAll();
    void DeselectAll();
    QString Text() const;
    int DropDownLines() const { return m_dropDownLines; }
    void SetDropDownLines(int Lines);
    int Columns = 0;
    QString CapSelectAll = QStringLiteral("Zaznacz wszystkie");
    QString CapDeSelectAll = QStringLiteral("Odznacz wszystkie");
    std::function<void(TCheckedComboBox*)> OnChange;
    // How the lack of room is told (a message box by default).
    std::function<void(const QString&)> OnNoRoom;

    void ShowDropDown();
    void CloseDropDown();
    bool DroppedDown() const;

    QLineEdit* Edit = nullptr;
    QToolButton* Button = nullptr;
    QWidget* DropDown = nullptr;
    QListWidget* CheckList = nullptr;

private:
    void itemChanged(QListWidgetItem* Item);
    void fill();
    QStringList m_items;
    int m_dropDownLines = 6;
    bool m_filling = false;
    bool m_closedByButton = false;
};

// The program's captions for the two menu commands.
class TQELCheckedComboBox : public TCheckedComboBox {
public:
    explicit TQELCheckedComboBox(QWidget* Parent = nullptr);
};
