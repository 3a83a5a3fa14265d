#pragma once

#include <QtGlobal>

// The kind of a message on a document's or a field's message list. The numbers are those the
// lists keep and the data text's "ERR0" to "ERR3" lines give (kind 6 + the digit); a field's
// own error code (TFieldError) uses the same numbers for 6 to 9.
enum class TMessageKind : quint8 {
    Notice = 6,        // a calculation notice; no error
    Error = 7,         // a calculation error
    Hint = 8,          // a calculation hint; also a damaged definition block
    Severe = 9,        // a severe error: a wrong tax scale, damaged or tampered data
    Reserved10 = 10,   // never added; the symbol check of a loaded set still looks for it
    UnknownField = 11, // a key of read data the document does not have
};

// How the error panel weighs an entry: grey (listed only with the additional information),
// plain, bold, bold and blinking red. The panel draws each weight; the numbers are its list's.
enum class TMessageWeight : quint8 { Info = 0, Low = 1, Mid = 2, High = 3 };

// How a report of what a calculation left (the batch road's) lists a message.
enum class TMessageReport : quint8 { Omitted, Warning, Error };

// The report's word for a line: "błąd" or "ostrzeżenie"; null when omitted.
constexpr const char* MessageReportWord(TMessageReport Report)
{
    switch (Report) {
    case TMessageReport::Warning: return "ostrzeżenie";
    case TMessageReport::Error: return "błąd";
    case TMessageReport::Omitted: break;
    }
    return nullptr;
}

struct TMessageKindInfo {
    TMessageKind Kind;
    TMessageWeight Weight;
    bool CountsAsError;  // a field with it has an error; the window's check for errors stops
    TMessageReport Report;
};

// The one table of the kinds: what the panel, the checks for errors and the report take.
inline constexpr TMessageKindInfo MessageKinds[] = {
    {TMessageKind::Notice, TMessageWeight::Info, false, TMessageReport::Omitted},
    {TMessageKind::Error, TMessageWeight::Low, true, TMessageReport::Error},
    {TMessageKind::Hint, TMessageWeight::Mid, true, TMessageReport::Warning},
    {TMessageKind::Severe, TMessageWeight::High, true, TMessageReport::Error},
    {TMessageKind::Reserved10, TMessageWeight::Info, true, TMessageReport::Omitted},
    {TMessageKind::UnknownField, TMessageWeight::Info, true, TMessageReport::Omitted},
};

// The row of Kind; a number outside the table (a damaged list) reads as a notice.
constexpr const TMessageKindInfo& MessageKindInfo(TMessageKind Kind)
{
    for (const TMessageKindInfo& e : MessageKinds)
        if (e.Kind == Kind)
            return e;
    return MessageKinds[0];
}
