/*
 * Shows the newest entries of a settings store's history list in a menu and hands a clicked entry
 * back in its full stored form. SetMenu creates the items once, all hidden; UpdateMenu then fills
 * and shows as many as the history has, so it must run after SetMenu and after each change of the
 * history. Shortened captions are for display only, since each item's record keeps the stored
 * entry beside its action.
 */
#include "base/gui/MenuHistory.h"

#include "base/ApliParams.h"
#include "base/gui/UniversalListBox.h"

#include <QAction>
#include <QMenu>

namespace {

// Raised once for each unnamed component: the first gets the prefix "mh1_", so its second entry is
// named "mh1_2".
int s_unnamed = 0;

} // namespace

TMenuHistory::TMenuHistory(QObject* Owner, const QString& Name) : QObject(Owner)
{
    setObjectName(Name);
    // an unnamed component takes a name of its own once, so its items never clash
    m_itemPrefix = Name.isEmpty() ? QStringLiteral("mh%1_").arg(++s_unnamed) : Name;
}

TMenuHistory::~TMenuHistory()
{
    clearItems();
}

// Deleting an action also takes it out of its menu. The menu owns the actions too, so if it went
// first the guarded pointers are already null and the delete does nothing.
void TMenuHistory::clearItems()
{
    for (TRMiList& record : m_items)
        delete record.Item.data();
    m_items.clear();
    m_separator.clear();
    m_more.clear();
}

// HistoryMaxMenu fixes here how many entry items exist, so set it before this call. A null Menu
// just drops the old items.
void TMenuHistory::SetMenu(QMenu* Menu)
{
    clearItems();
    m_menu = Menu;
    if (!Menu)
        return;
    const auto record = [this](QAction* Item) {
        Item->setVisible(false);
        m_items.push_back({Item, QString()});
        return Item;
    };
    m_separator = record(Menu->addSeparator());
    m_separator->setObjectName(objectName() + QLatin1Char('N'));
    for (int n = 1; n <= HistoryMaxMenu; ++n) {
        QAction* item = record(Menu->addAction(QString()));
        item->setObjectName(m_itemPrefix + QString::number(n));
        // The entry is looked up at click time, because UpdateMenu can give the same action
        // another entry later.
        connect(item, &QAction::triggered, this, [this, item] {
            for (const TRMiList& r : m_items)
                if (r.Item == item && OnHistClick)
                    OnHistClick(item, r.Entry);
        });
    }
    m_more = record(Menu->addAction(QStringLiteral("Więcej ...")));
    m_more->setObjectName(objectName() + QLatin1Char('W'));
    m_more->setStatusTip(QStringLiteral("Otwiera spis wszystkich zapamiętanych danych."));
    connect(m_more.data(), &QAction::triggered, this, [this] {
        if (OnAllHistClick)
            OnAllHistClick();
    });
}

void TMenuHistory::AddPrefix(const QString& Prefix)
{
    if (!m_prefixes.contains(Prefix))
        m_prefixes << Prefix;
}

QString TMenuHistory::DisplayText(const QString& Entry) const
{
    const qsizetype eq = Entry.indexOf(QLatin1Char('='));
    QString display = eq >= 0 ? Entry.mid(eq + 1) : Entry;
    // Prefixes are compared with the whole entry, including the part before "=". With the prefix
    // "File=/home/", "File=/home/a.kvd" starts as "/home/a.kvd" and is shortened to "a.kvd".
    for (const QString& prefix : m_prefixes) {
        const QString candidate =
            Entry.left(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0 ? Entry.mid(prefix.size()) : display;
        if (candidate.size() < display.size())
            display = candidate;
    }
    return display;
}

QAction* TMenuHistory::EntryItem(int N) const
{
    const QString name = m_itemPrefix + QString::number(N);
    for (const TRMiList& record : m_items)
        if (record.Item && record.Item->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return record.Item;
    return nullptr;
}

void TMenuHistory::UpdateMenu()
{
    if (!ApliParams || !Active)
        return;
    const int count = ApliParams->HistoryCount();
    for (int n = 1; n <= HistoryMaxMenu; ++n) {
        const QString name = m_itemPrefix + QString::number(n);
        for (TRMiList& record : m_items) {
            if (!record.Item || record.Item->objectName().compare(name, Qt::CaseInsensitive) != 0)
                continue;
            // Entries beyond the end of the history also lose their text and stored entry, so
            // nothing stale stays behind a hidden item.
            if (count < n) {
                record.Item->setVisible(false);
                record.Item->setText(QString());
                record.Entry.clear();
                continue;
            }
            record.Entry = ApliParams->GetHistoryItem(n - 1);
            // "&" in a file name is no accelerator
            QString display = DisplayText(record.Entry);
            display.replace(QLatin1Char('&'), QLatin1String("&&"));
            // Counts on from FirstLpChar: for n = 3, '1' gives "3" and 'A' gives "C".
            const QString number =
                FirstLpChar.isNull() ? QString::number(n) : QString(QChar(FirstLpChar.unicode() + n - 1));
            record.Item->setText(number + QStringLiteral(". ") + display);
            record.Item->setVisible(true);
        }
    }
    if (m_separator)
        m_separator->setVisible(count > 0);
    if (m_more)
        m_more->setVisible(count > HistoryMaxMenu);
}

bool TMenuHistory::SelectFromHistory(QString& Entry)
{
    Entry.clear();
    if (!ApliParams)
        return false;
    QStringList list;
    for (int i = 0; i < ApliParams->HistoryCount(); ++i)
        list << DisplayText(ApliParams->GetHistoryItem(i));
    const int chosen = SelectFromList(QStringLiteral("Więcej plików..."), list);
    // The pick is an index into the history, as the list was built in the same order; it is
    // checked against the count as it stands after the list closes.
    if (chosen < 0 || chosen >= ApliParams->HistoryCount())
        return false;
    Entry = ApliParams->GetHistoryItem(chosen);
    return true;
}
