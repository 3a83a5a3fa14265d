#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class TApliParams;

// The recent-files entries of a menu: a separator, HistoryMaxMenu numbered entries for the
// newest items of the settings store's history list and "Więcej ...", which offers the whole
// list in the pick list. Captions are shortened by the registered folder prefixes. The items
// belong to this object and leave the menu with it.
class TMenuHistory : public QObject {
public:
    explicit TMenuHistory(QObject* Owner = nullptr, const QString& Name = QString());
    ~TMenuHistory() override;

    bool Active = true;
    TApliParams* ApliParams = nullptr;
    int HistoryMaxMenu = 5;
    // The character of the first entry's number; QChar() numbers with decimal numbers.
    QChar FirstLpChar = QLatin1Char('1');
    // Caption: the full stored history entry of the clicked item.
    std::function<void(QAction* Sender, const QString& Caption)> OnHistClick;
    std::function<void()> OnAllHistClick;

    QMenu* Menu() const { return m_menu; }
    // Appends the (hidden) entries to Menu, dropping those made before.
    void SetMenu(QMenu* Menu);
    void AddPrefix(const QString& Prefix);
    QStringList Prefixes() const { return m_prefixes; }
    void UpdateMenu();
    // All history entries in the pick list; true and the full entry when one was chosen.
    bool SelectFromHistory(QString& Entry);

    // The entry named ItemPrefix + n, n counted from 1; nullptr when there is none.
    QAction* EntryItem(int N) const;
    QAction* SeparatorItem() const { return m_separator; }
    QAction* MoreItem() const { return m_more; }
    // What the menu shows of a history entry: the value part after "=" or the shortest
    // remainder after a registered prefix.
    QString DisplayText(const QString& Entry) const;

private:
    struct TRMiList {
        QPointer<QAction> Item;
        QString Entry;
    };
    void clearItems();

    QPointer<QMenu> m_menu;
    std::vector<TRMiList> m_items;
    QStringList m_prefixes;
    QPointer<QAction> m_separator;
    QPointer<QAction> m_more;
    QString m_itemPrefix;
};
