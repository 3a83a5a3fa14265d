#pragma once

#include "base/Currency.h"
#include "efiling/core/ScriptVariant.h"

#include <QDate>
#include <QString>

#include <map>

// The authorising data of a sending without a qualified signature: the taxpayer's NIP or
// PESEL, first name, surname, date of birth and last year's income amount, as the element
// "podp:DaneAutoryzujace" that becomes the last child of "Deklaracja". The amount is the secret
// of this way of sending: it lives in memory for one sending and never reaches the history,
// the report or the settings (RemoveAuthorisation makes the copy that is kept).

inline constexpr char kSignatureNamespace[] = "http://e-deklaracje.mf.gov.pl/Repozytorium/Definicje/Podpis/";

struct TAuthorisingData {
    QString NIP;
    QString PESEL;
    QString FirstName;
    QString Surname;
    QDate BirthDate;
    Currency Amount;
};

// The data from the values the scripts exported ("NIP", "PESEL", "IMIE1", "NAZWISKO",
// "DATAUR", by upper-case name) and the typed amount. Throws EQelError with a Polish message
// when the date of birth is missing or no date.
TAuthorisingData AuthorisingDataFromExports(const std::map<QString, TScriptVariant>& Exports, Currency Amount);

// The amount as the element holds it: two decimals, "." as separator, nothing else.
QString AuthorisingAmountText(Currency Amount);

// The element on one line. NIP when it is not empty after trimming, else PESEL, else
// neither; blanks around the hyphens of a double surname are dropped. Escaped, the contents
// have "&", "<" and ">" written as entities (the XML that is sent); else they stand as they
// are (the readable copy).
QString AuthorisingElement(const TAuthorisingData& Data, bool Escaped);

// Text with Element put in front of its first "</Deklaracja>"; false (Text unchanged) when
// there is none.
bool InsertAuthorisingElement(QString& Text, const QString& Element);

// Text with every authorising element replaced by a short note, for the copies that are kept
// (history, report). An element whose end is missing is cut to the end of the text.
QString RemoveAuthorisation(const QString& Text);
inline constexpr char kAuthorisationNote[] = "<!-- dane autoryzujące nie są przechowywane -->";
