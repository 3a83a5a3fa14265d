#pragma once

#include "shell/declarations/SendCommand.h"
#include "efiling/sending/DeclarationSending.h"
#include "efiling/sending/SendingRun.h"
#include "efiling/core/StatusHistory.h"
#include "efiling/gateway/EDeklaracje.h"

#include <QDialog>
#include <QThread>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QWidget;
class THistoryModel;
class THtmlLabel;

// The calls of a generation that run on the GUI thread: from the generation thread each is
// posted there and waited for. Before the GUI thread itself waits for the generation (the
// dialog going, the program quitting) it gives them up: a call still waiting never runs,
// and neither does any later one, so neither thread waits for the other for good.
class TWindowHandOff {
public:
    explicit TWindowHandOff(QObject* Window);
    // Runs Call on the GUI thread (at once when called there); false, Call not run, when
    // given up. An exception of Call reaches the caller.
    bool Run(const std::function<void()>& Call);
    // From the GUI thread: before it waits for the generation; Resume for the next one.
    void GiveUp();
    void Resume();
    // Whether a call is posted and waits for the GUI thread.
    bool Waiting() const;

    struct TShared;

private:
    QObject* m_window;
    std::shared_ptr<TShared> m_shared;
};

// The questions, report lines and document accesses of a generation, served on the GUI
// thread, which keeps the documents, through the hand-off. A question given up is answered
// as cancelled, a report line given up is dropped, and a document access given up throws
// EQelError: the generation never goes on with a value it did not read.
class TGuiSendingQuestions : public QObject, public TSendingQuestions {
    Q_OBJECT
public:
    explicit TGuiSendingQuestions(QWidget* Owner) : HandOff(this), m_owner(Owner) {}
    TWindowHandOff HandOff;
    int MessageBox(const QString& Text, const QString& Caption, int Flags) override;
    bool InputBox(const QString& Caption, const QString& Prompt, QString& Value) override;
    int SelectFromList(const QString& Caption, const QStringList& Items, QString& Text) override;
    bool EditMemo(const QString& Caption, QString& Text) override;
    void Report(const QString& Line) override;
    void OnDocumentThread(const std::function<void()>& Access) override;

private:
    QWidget* m_owner;
    TCancelledQuestions m_cancelled;
};

// The generation thread of one return; the window waits for finished() in a local loop.
class TCreateXML : public QThread {
    Q_OBJECT
public:
    TCreateXML(TSelectFormulToSendCore* Core, TFormulData* Return) : m_core(Core), m_return(Return) {}
    bool HasResult = false;
    TReturnXml Result;
    QString Error;  // why the generation ended without a result

protected:
    void run() override;

private:
    TSelectFormulToSendCore* m_core;
    TFormulData* m_return;
};

// The sender as a sending run uses it.
class TGatewaySending : public TSendingGateway {
public:
    explicit TGatewaySending(TEDeklaracje& Sender) : m_sender(Sender) {}
    bool test() const override { return m_sender.test(); }
    bool SendUnsigned(const QByteArray& XmlUtf8, QString& IdRef, int& StatusNo, QString& StatusText, QByteArray& Response,
                      QString& ErrorText) override;
    bool RequestUPO(const QString& IdRef, int& StatusNo, QString& StatusText, QString& ErrorText, QByteArray& UPO) override;
    void Pause(int Ms) override;

private:
    TEDeklaracje& m_sender;
};

// "Wysyłanie zeznania do systemu e-Deklaracje": the returns of the set, the filing history
// of the selected one, and its sending: the XML is generated on a thread that STOP ends,
// the way of sending is asked, the document goes to the gateway the user set, the status
// is polled and the history kept in the return. The sending itself is a TSendingRun; the
// dialog gives it its windows.
class TSelectFormulToSend_Form : public QDialog, public TSelectFormulToSend, private TSendingWindows {
    Q_OBJECT
public:
    explicit TSelectFormulToSend_Form(QWidget* Parent = nullptr);
    ~TSelectFormulToSend_Form() override;

    void SetFormulList(const std::vector<TFormulData*>& Documents) override;
    int ShowModal() override;
    bool SaveNeeded() const override { return DataRecorded || m_run.DataRecorded; }

    // The controls.
    QLabel* Label1;
    QListWidget* ListBox1;
    QWidget* Panel4;
    THtmlLabel* l_InfoUPL;
    QLabel* p_UzasadnienieKorekty;
    QPlainTextEdit* e_uzasadnienieKorekty;
    QWidget* Panel2;
    QPushButton* b_Wyslij;
    QPushButton* b_GetStatus;
    QTableView* DBGrid1;
    QPushButton* b_UPOPrint;
    QPushButton* b_usun;
    QPushButton* b_WiecejInfo;
    QPushButton* b_Close;
    QCheckBox* c_BramkaTestowa;
    QLabel* Label9;
    QLabel* Label10;

    // The history of the selected return and the current record of the grid (-1: none).
    TStatusHistory Data;
    int CurrentRecord() const;
    void SetCurrentRecord(int Row);

    // Where the gateway is (read from the settings at creation; tests set their own).
    TGatewaySettings Gateway;
    // The pause between two status requests.
    int PollPauseMs = 250;

    bool DataRecorded = false;
    bool IsCorrectionReturn = false;
    bool ControlsEnabled = false;
    TFormulData* CurrentReturn = nullptr;
    bool Generating() const { return m_thread != nullptr; }
    // Whether the running generation waits for the GUI thread to serve one of its calls.
    bool GenerationWaits() const { return m_thread && m_questions.HandOff.Waiting(); }

    void b_WyslijClick();
    void SendSelected();
    void b_GetStatusClick();
    void b_UPOPrintClick();
    void b_usunClick();
    void b_WiecejInfoClick();
    void ListBox1Click();

    static QString ModeCaption(bool Test) { return SendingModeCaption(Test); }

protected:
    void reject() override;
    void showEvent(QShowEvent* Event) override;

private:
    // The parts of the dialog, made in this order (which is also the order of the Tab key).
    void makeReturnPanel();
    void makeButtons();
    void makeHistoryGrid();
    void layOut();
    void connectControls();
    TFormulData* selectedReturn() const;
    void LoadStatusHistory(TFormulData* Doc);
    void SaveStatusHistory(TFormulData* Doc);
    void LoadCorrection(TFormulData* Doc);
    // False when the reason could not be stored (the user was told why).
    bool StoreCorrectionReason(TFormulData* Doc);
    void UpdateButtons();
    void EnableControls(bool Enable);
    void StartReportSection();
    void LogReport(const QString& Line);
    std::unique_ptr<TEDeklaracje> CreateSender(bool Test);
    void sendReturn(TFormulData* R, TEDeklaracje& Sender);
    bool generate(TFormulData* R, TReturnXml& Result);
    // The run's state from the dialog's before each sending or status check.
    void prepareRun(TFormulData* R);
    // TSendingWindows
    TSigning AskSigning(const QString& Description, bool JointReturn, Currency& Amount) override;
    bool RunUnsignedWizard(const QByteArray& Xml, const QString& Logical, bool Test,
                           const std::function<bool(QString& ErrorText)>& Send) override;
    bool SendSigned(const QString& Xml, const QString& Logical, QString& IdRef, QString& StatusText) override;
    void PrintReceipt(int Row) override;
    void HistoryChanged(int Row) override;
    QString shortName(TFormulData* R) const;
    void historyChanged();

    std::vector<TFormulData*> m_returns;
    TGuiSendingQuestions m_questions;
    TSendingRun m_run;
    std::unique_ptr<TSelectFormulToSendCore> m_core;
    TCreateXML* m_thread = nullptr;
    THistoryModel* m_model;
    TFormulData* m_correctionShownFor = nullptr;
    bool m_closeAfterRun = false;
};

// The file name of the signing plug-in, looked for in the module folders (FindModuleFile).
inline constexpr char kSigningPlugin[] = "libVorsk.so";
