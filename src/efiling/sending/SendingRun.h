#pragma once

#include "base/Currency.h"
#include "efiling/core/StatusHistory.h"
#include "efiling/sending/DeclarationSending.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>
#include <vector>

class TFormulData;

// The gateway as a sending uses it. The sending dialog hands over its sender (TEDeklaracje);
// tests may put their own.
class TSendingGateway {
public:
    virtual ~TSendingGateway() = default;
    virtual bool test() const = 0;
    // sendUnsignDocument: true when the gateway answered with 200 (IdRef as the reply has it,
    // empty when it has none); false with ErrorText otherwise.
    virtual bool SendUnsigned(const QByteArray& XmlUtf8, QString& IdRef, int& StatusNo, QString& StatusText,
                              QByteArray& Response, QString& ErrorText) = 0;
    // One status request: true with a status number other than 0.
    virtual bool RequestUPO(const QString& IdRef, int& StatusNo, QString& StatusText, QString& ErrorText,
                            QByteArray& UPO) = 0;
    // The pause between two status requests.
    virtual void Pause(int Ms) = 0;
};

// The windows a sending opens between its steps: the dialog shows them, tests script them.
class TSendingWindows {
public:
    enum class TSigning { Cancelled, Unsigned, Signed };
    virtual ~TSendingWindows() = default;
    // The signature and amount dialog; Amount is the amount typed when Unsigned.
    virtual TSigning AskSigning(const QString& Description, bool JointReturn, Currency& Amount) = 0;
    // The wizard of a sending without signature. Send does the sending on its "Wyślij"
    // (false with the reason when the gateway did not answer); false when the wizard was
    // closed before.
    virtual bool RunUnsignedWizard(const QByteArray& Xml, const QString& Logical, bool Test,
                                   const std::function<bool(QString& ErrorText)>& Send) = 0;
    // The signing plug-in: false when nothing was sent.
    virtual bool SendSigned(const QString& Xml, const QString& Logical, QString& IdRef, QString& StatusText) = 0;
    // Opens the page of the official receipt for the record Row.
    virtual void PrintReceipt(int Row) = 0;
    // The history changed; Row becomes the current record (-1: it stays).
    virtual void HistoryChanged(int Row) = 0;
};

// The longest identifier of a sending that is taken from the gateway (the history keeps 40
// characters of it).
inline constexpr int kMaxSendingIdentifier = 40;
// The filing situation of a joint return (the answer of OnGetSposobOpodatkowania).
inline constexpr int kJointReturn = 2;  // so_wspolneMalzonkow
// Empty when IdRef can be an identifier of a sending: 1 to kMaxSendingIdentifier printable
// ASCII characters, no blank and none of "<", ">", "&" (what is left of markup the reply was
// not read through). Else the Polish reason.
QString CheckSendingIdentifier(const QString& IdRef);

// The caption of the message boxes of a sending or a status check.
QString SendingModeCaption(bool Test);
// A record's sending time as the grid and the report show it.
QString StatusTimeText(double Serial);

// What the set's documents say before they go to the gateway: attachments the gateway takes
// fewer of, forms it no longer takes. Refusal ends the sending; Question asks OK/Cancel; Notice
// only informs.
struct TSendNotice {
    enum TKind { Notice, Question, Refusal } Kind;
    QString Text;
};
std::vector<TSendNotice> SendNoticesOf(TFormulData* Data);

// The sending of one return as the sending dialog runs it, without a window: the questions
// before a sending, then from the generated XML the way of sending, the sending, the record
// of the identifier, the status polling and the status check. The history of the return is
// History (the dialog's grid shows it). Every change of a record is written into the return
// and, through SaveDeclaration, into the declaration file at once: once the gateway gave an
// identifier, a crash or a kill loses neither the identifier nor a status read.
class TSendingRun {
public:
    TSendingRun(TSendingQuestions& Questions, TSendingWindows& Windows, TStatusHistory& History);

    // Writes the declaration file that holds the returns, whole or not at all; false when it
    // was not written (it says why itself). Unset: nothing is written until the caller saves.
    std::function<bool()> SaveDeclaration;
    std::function<int(TFormulData*)> OnGetSposobOpodatkowania;

    // The return being sent or checked, and its correction state.
    TFormulData* CurrentReturn = nullptr;
    bool IsCorrectionReturn = false;
    QString CorrectionReason;
    // A record was written into a return: the set needs saving.
    bool DataRecorded = false;
    // The pause between two status requests.
    int PollPauseMs = 250;

    // The questions of the send button for CurrentReturn (already accepted, still processed,
    // deadline today, correction without reason): false when the sending stops. Deadline
    // invalid: none known.
    bool MaySend(const QDate& Deadline, const QDate& Today);

    // Sends the generated XML of CurrentReturn: the way of sending, the sending, the record of
    // the identifier, the polling.
    void SendReturn(const TReturnXml& Generated, TSendingGateway& Gateway);

    // Reads the status of IdRef until it is no longer processed (at most five requests),
    // keeping each status read in the record of IdRef (made when there is none), and tells
    // the user what it means. False with ErrorText when the last request failed.
    bool PollStatus(TSendingGateway& Gateway, const QString& IdRef, QString& ErrorText);

    // "Ponownie sprawdź status" of the sending IdRef: polled, and a failure told. False then.
    bool CheckStatus(TSendingGateway& Gateway, const QString& IdRef);

    // The status lines of a record in the report.
    void ReportStatusDetails(const TStatusRecord& Record, bool Test);

private:
    // What one sending brought back.
    struct TSendOutcome {
        bool Ok = false;
        QString IdRef, StatusText, ErrorText;
        QByteArray Response;
    };
    bool chooseSigning(const TReturnXml& Generated, bool test, QString& xml, QString& logical, bool& unsignedSending);
    TSendOutcome transmit(const QString& xml, const QString& logical, bool unsignedSending, TSendingGateway& Gateway);
    bool recordOutcome(const TSendOutcome& Out, const QString& kept, TSendingGateway& Gateway);
    QString shortName() const;
    void report(const QString& Line);
    int message(const QString& Text, const QString& Caption, int Flags);
    // The history into CurrentReturn and the declaration file; the user is told when the file
    // could not be written.
    void record(int Row);
    bool m_saveFailedTold = false;

    TSendingQuestions& m_questions;
    TSendingWindows& m_windows;
    TStatusHistory& m_history;
};
