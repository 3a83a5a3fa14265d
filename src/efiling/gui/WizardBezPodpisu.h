#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QWidget;

// The wizard of a sending without signature: it shows the readable XML, the UTF-8 XML that
// is sent and its Base64 text, then sends on "Wyślij". It closes with OK once a sending was
// tried, whatever came of it; OnSend fills the outcome fields.
class TWizardBezPodpisu_Form : public QDialog {
    Q_OBJECT
public:
    explicit TWizardBezPodpisu_Form(QWidget* Parent = nullptr);

    // XMLText := Xml, Base64Text := its standard Base64 (RFC 4648, no line breaks);
    // LogicalText := Logical. The memos show them.
    void SetData(const QByteArray& Xml, const QString& Logical, bool Test);

    QByteArray XMLText;
    QByteArray Base64Text;
    QString LogicalText;
    bool TestMode = false;
    // The outcome of "Wyślij".
    bool Sent = false;         // the gateway answered
    int StatusNo = 0;
    QString StatusText;
    QString RefId;
    QByteArray Response;
    QString ErrorText;         // why the sending failed

    // Does the sending; the wizard is on its "Trwa wysyłanie." page meanwhile.
    std::function<void(TWizardBezPodpisu_Form*)> OnSend;

    QStackedWidget* PageControl;
    QWidget* p_Start;
    QWidget* p_XML1;
    QWidget* p_XML2i3;
    QWidget* p_Wysylanie;
    QPlainTextEdit* e_XML1;
    QPlainTextEdit* e_UTF;
    QPlainTextEdit* e_Base64;
    QPushButton* b_Wyslij;

    void b_WyslijClick();

private:
    QWidget* page(const char* Name, QStackedWidget* Pages);
    QPlainTextEdit* memo(QWidget* Parent, const char* Name);
    QPushButton* button(QWidget* Parent, const char* Name, const QString& Text, bool Default);
};
