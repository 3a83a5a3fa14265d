// The print progress log: a small window at the top right of the screen that shows the steps
// of a print run as HTML and offers "Przerwij". Shown for as long as anyone has asked for it
// (BeginShow / EndShow count); lines added before it was ever shown are dropped.
#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;
class QTextBrowser;
class TPrintInfo;

class TPrintInfoForm : public QWidget {
public:
    explicit TPrintInfoForm(TPrintInfo* Info);
    QTextBrowser* HTMLInfo;
    QPushButton* BtnStop;

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    void placeControls();
    TPrintInfo* m_info;
};

class TPrintInfo {
public:
    TPrintInfo();
    ~TPrintInfo();
    bool AutoBR = true;
    bool Center = false;
    std::function<void(TPrintInfo* Sender)> OnBreak;

    void AddLine(const QString& Text);
    void Clear();
    void BeginShow();
    void EndShow();
    void StopEvent();
    int ShowCount() const { return m_showCount; }
    const QStringList& Lines() const { return m_lines; }
    TPrintInfoForm* Form() const { return m_form.get(); }

private:
    std::unique_ptr<TPrintInfoForm> m_form;
    QStringList m_lines;
    int m_showCount = 0;
};
