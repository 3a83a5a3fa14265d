#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QFont>
#include <QListView>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TWWListBox;

// The rows of a TWWListBox: a text and an untyped object per row. Font and colour of a row
// come from the list box's DoFontItem, so the owner decides them as the row is drawn.
class TWWListModel : public QAbstractListModel {
public:
    explicit TWWListModel(TWWListBox* Owner);
    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;

    int Add(const QString& Text, void* Object = nullptr);
    void Insert(int Row, const QString& Text, void* Object = nullptr);
    void Delete(int Row);
    void Clear();
    int Count() const { return int(m_texts.size()); }
    QString Text(int Row) const { return m_texts.value(Row); }
    void* Object(int Row) const { return Row >= 0 && Row < Count() ? m_objects[size_t(Row)] : nullptr; }
    // Replaces every row at once (one reset instead of one insertion per row).
    void Assign(const QStringList& Texts, const std::vector<void*>& Objects);

private:
    TWWListBox* m_owner;
    QStringList m_texts;
    std::vector<void*> m_objects;
};

// A list of messages whose rows wrap over several lines at the list's width (WordWrap) and
// can each have their own font and colour (OnFontItem). Resizing re-wraps every row. With
// WordWrap off rows stay on one line and the list scrolls sideways.
class TWWListBox : public QListView {
public:
    explicit TWWListBox(QWidget* Parent = nullptr);

    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool On);

    // Sets Font and Color for row Index (-1: no row) before it is measured or drawn.
    using TFontItemEvent = std::function<void(TWWListBox* Control, int Index, QFont& Font, QColor& Color)>;
    void SetOnFontItem(TFontItemEvent Handler);
    // The row's font and text colour: the control's own, then OnFontItem's say.
    virtual void DoFontItem(int Index, QFont& Font, QColor& Color);

    TWWListModel* Items() const { return m_model; }
    int ItemIndex() const;
    void SetItemIndex(int Row);

    // The text as a row shows it: control characters other than line breaks become blanks.
    static QString DisplayText(const QString& Text);

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    TWWListModel* m_model;
    bool m_wordWrap = true;
    TFontItemEvent m_onFontItem;
};
