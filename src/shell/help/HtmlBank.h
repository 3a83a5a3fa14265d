#pragma once

#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTextBrowser>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

// A text divided into named sections ("#NAME" starts one, "#END" ends one) from which HTML
// labels take their content. Names compare without regard to case; the first of two
// sections of one name wins.
class THTMLBank : public QObject {
    Q_OBJECT
public:
    explicit THTMLBank(QObject* Parent = nullptr);
    const QStringList& Text() const { return m_text; }
    // Nothing when Value is the bank's text; else replaces it and tells the listeners.
    void SetText(const QStringList& Value);
    // The section's lines joined by LF; empty when there is no such section.
    QString GetSection(const QString& Name) const;

signals:
    void changed();

private:
    QStringList m_text;
    std::map<QString, int> m_sectionIndex;
};

// An HTML viewer used as a label: its caption, or a section of a bank. Links "#:name" show
// another section (with a history that "back" returns through), "help:name" shows a section
// in the help tool window; other links go through the help link rules.
class THtmlLabel : public QTextBrowser {
    Q_OBJECT
public:
    explicit THtmlLabel(QWidget* Parent = nullptr);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& Value);
    THTMLBank* HTMLBank() const { return m_bank; }
    void SetHTMLBank(THTMLBank* Value);
    QString SectionName() const { return m_sectionName; }
    void SetSectionName(const QString& Value);
    void Refresh();
    void Back();
    // The link handling of the label; true when it was one of the label's own links.
    bool FollowLink(const QString& Link);
    static void ShowSectionInWindow(THTMLBank* Bank, const QString& Section);
    int HistoryCount() const { return int(m_history.size()); }

    static const QString NotAvailableText;

private:
    void push(const QString& Name);
    QString m_caption;
    QPointer<THTMLBank> m_bank;
    QMetaObject::Connection m_bankConnection;
    QString m_sectionName;
    struct THistoryRec {
        QString Name;
        int ScrollPos = 0;
    };
    std::vector<THistoryRec> m_history;
    int m_historyIndex = -1;
};

// The tool window "Pomoc ..." that shows a bank section asked for by a "help:" link.
class TForm_HTMLWindow : public QWidget {
    Q_OBJECT
public:
    explicit TForm_HTMLWindow(QWidget* Parent = nullptr);
    THtmlLabel* HTMLView = nullptr;

protected:
    void closeEvent(QCloseEvent* Event) override;
};
TForm_HTMLWindow* HTMLWindow();

// A rich-text label (bold, italic, underline, line breaks, links) with the hand cursor over
// its links. Desktop links (http, https, ftp, mailto) are opened; every link is reported to
// OnHyperLinkClick.
class TQELHTLabel : public QLabel {
    Q_OBJECT
public:
    explicit TQELHTLabel(QWidget* Parent = nullptr);
    std::function<void(const QString& Link)> OnHyperLinkClick;
    void ClickLink(const QString& Link);
};
