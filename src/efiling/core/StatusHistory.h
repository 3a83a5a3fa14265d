#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The filing history of a return, kept in its hidden field "eDeklaracje_Status": one record per
// sending. The stored value is the comma text of the records, each the comma text of nine
// "name=value" lines, in code page 1250 written as upper-case hexadecimal pairs.

struct TStatusRecord {
    bool Test = false;              // sent to the test gateway
    double DataCzas = 0;            // when it was sent: days since 30 December 1899
    QString Identyfikator;          // the gateway's identifier of the sending
    std::optional<int> StatusNo;    // empty: no status read yet
    QString StatusTx;
    QString XML;                    // the readable XML that was sent, authorising data left out
    int CzyKorekta = 0;             // 1 correction, 0 not, -1 not known (records of older versions)
    QString Uzasadnienie;           // the reason of a correction
    QByteArray UPO;                 // the gateway's full reply to the last status request, as received

    bool operator==(const TStatusRecord&) const = default;
};

using TStatusHistory = std::vector<TStatusRecord>;

// The name of the document field that holds the history.
inline constexpr char kStatusHistoryField[] = "eDeklaracje_Status";

// The sending time as stored: sign (blank or "-"), one digit, ".", 14 digits, "E", the
// exponent's sign and four digits (" 0.00000000000000E+0000" for zero).
QString FormatStatusTime(double Serial);
// Any real number text, blanks before it allowed; false for anything else or a time outside
// the years 1 to 9999.
bool ReadStatusTime(const QString& Text, double& Serial);

// The nine lines of Record joined as a comma text.
QString StatusRecordText(const TStatusRecord& Record);
// One record from its comma text; keys missing read as empty (CzyKorekta as -1), a status or
// a correction flag that is no number as 0 and -1.
TStatusRecord ParseStatusRecord(const QString& Text);

// The field's value for History (empty for an empty history). Characters that code page 1250
// cannot hold are written as "?" and make *Lossless false; zero characters are left out, since
// the reader stops at the first one.
QString EncodeStatusHistory(const TStatusHistory& History, bool* Lossless = nullptr);
// The history of a field's value: hexadecimal pairs (either case) up to the first character
// that is not one, text up to the first zero byte; the empty record of older versions is
// skipped. Problem receives a Polish description when the value was damaged (the records
// read before the damage are kept), else it is cleared.
TStatusHistory DecodeStatusHistory(const QString& Value, QString* Problem = nullptr);

// A production sending accepted by the gateway (status 200), or one still processed (102,
// 301, 302).
bool HasAcceptedSending(const TStatusHistory& History);
bool HasPendingSending(const TStatusHistory& History);
// Status numbers of a sending that is still being processed.
bool IsPendingStatus(int StatusNo);
