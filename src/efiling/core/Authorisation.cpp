/*
 * Turns exported script values and a typed amount into the authorising XML element, puts it into a
 * declaration's text and cuts it out of a text again. AuthorisingDataFromExports gathers the
 * fields and throws without a valid birth date; AuthorisingElement writes them out, and
 * InsertAuthorisingElement places the result. RemoveAuthorisation searches plain text for the
 * opening and closing tags, so the tag spelling in the writer and in the search constants must
 * stay the same. No state is kept between calls.
 */
#include "efiling/core/Authorisation.h"

#include "base/QelError.h"
#include "base/QelFields.h"

#include <QRegularExpression>

namespace {

// Stops before ">" because the written tag goes on with its xmlns attribute.
const QString kOpen = QStringLiteral("<podp:DaneAutoryzujace");
const QString kClose = QStringLiteral("</podp:DaneAutoryzujace>");

// The run-time's trim: every character up to the blank off both ends.
QString trimmed(const QString& S)
{
    qsizetype b = 0, e = S.size();
    while (b < e && S[b].unicode() <= ' ')
        ++b;
    while (e > b && S[e - 1].unicode() <= ' ')
        --e;
    return S.mid(b, e - b);
}

QString exported(const std::map<QString, TScriptVariant>& Exports, const char* Name)
{
    const auto it = Exports.find(QString::fromLatin1(Name));
    return it == Exports.end() ? QString() : ScriptValueToText(it->second);
}

QString escaped(const QString& S)
{
    // "&" has to go first: done later, it would turn the "&lt;" made from "<" into "&amp;lt;".
    QString out = S;
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return out;
}

} // namespace

TAuthorisingData AuthorisingDataFromExports(const std::map<QString, TScriptVariant>& Exports, Currency Amount)
{
    TAuthorisingData d;
    d.NIP = exported(Exports, "NIP");
    d.PESEL = exported(Exports, "PESEL");
    d.FirstName = exported(Exports, "IMIE1");
    d.Surname = exported(Exports, "NAZWISKO");
    d.Amount = Amount;
    const auto it = Exports.find(QStringLiteral("DATAUR"));
    TScriptVariant date;
    int y = 0, m = 0, day = 0;
    // A missing, empty or unconvertible value, or a serial below 1 such as 0, leaves BirthDate
    // invalid, and the check below then throws.
    if (it != Exports.end() && !it->second.IsEmpty() && ConvertScriptValue(it->second, vt::Date, date) &&
        date.FloatValue() >= 1 && DecodeDateSerial(date.FloatValue(), y, m, day))
        d.BirthDate = QDate(y, m, day);
    if (!d.BirthDate.isValid())
        throw EQelError(QStringLiteral("Nie można ustalić daty urodzenia podatnika potrzebnej do wysłania zeznania bez "
                                       "podpisu kwalifikowanego. Proszę sprawdzić datę urodzenia w zeznaniu."));
    return d;
}

QString AuthorisingAmountText(Currency Amount)
{
    // two decimals, rounded half away from zero from the amount's four
    qint64 units = Amount.units();
    const bool negative = units < 0;
    // Negating in unsigned arithmetic gives the right magnitude even for the smallest qint64,
    // whose signed negation would overflow.
    const quint64 abs = negative ? quint64(0) - quint64(units) : quint64(units);
    // 12.3450 is 123450 units, and (123450 + 50) / 100 gives 1235 cents, "12.35". For -0.0049 the
    // result is 0 cents, so the minus is dropped and "0.00" comes out.
    const quint64 cents = (abs + 50) / 100;
    return QStringLiteral("%1%2.%3")
        .arg(negative && cents != 0 ? QStringLiteral("-") : QString())
        .arg(cents / 100)
        .arg(cents % 100, 2, 10, QLatin1Char('0'));
}

QString AuthorisingElement(const TAuthorisingData& Data, bool Escaped)
{
    const auto text = [Escaped](const QString& S) { return Escaped ? escaped(S) : S; };
    // The class runs from character 0 to the blank, the same set that trimmed takes off: "Nowak -
    // Kowalska" becomes "Nowak-Kowalska".
    static const QRegularExpression hyphen(QStringLiteral("[\\x{0}- ]*-[\\x{0}- ]*"));
    QString surname = Data.Surname;
    surname.replace(hyphen, QStringLiteral("-"));

    QString out = QStringLiteral("<podp:DaneAutoryzujace xmlns:podp=\"%1\">").arg(QLatin1String(kSignatureNamespace));
    const QString nip = trimmed(Data.NIP);
    const QString pesel = trimmed(Data.PESEL);
    if (!nip.isEmpty())
        out += QStringLiteral("<podp:NIP>") + text(nip) + QStringLiteral("</podp:NIP>");
    else if (!pesel.isEmpty())
        out += QStringLiteral("<podp:PESEL>") + text(pesel) + QStringLiteral("</podp:PESEL>");
    out += QStringLiteral("<podp:ImiePierwsze>") + text(trimmed(Data.FirstName)) + QStringLiteral("</podp:ImiePierwsze>");
    out += QStringLiteral("<podp:Nazwisko>") + text(trimmed(surname)) + QStringLiteral("</podp:Nazwisko>");
    out += QStringLiteral("<podp:DataUrodzenia>") + Data.BirthDate.toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral("</podp:DataUrodzenia>");
    out += QStringLiteral("<podp:Kwota>") + AuthorisingAmountText(Data.Amount) + QStringLiteral("</podp:Kwota>");
    out += kClose;
    return out;
}

bool InsertAuthorisingElement(QString& Text, const QString& Element)
{
    const qsizetype at = Text.indexOf(QLatin1String("</Deklaracja>"));
    if (at < 0)
        return false;
    Text.insert(at, Element);
    return true;
}

QString RemoveAuthorisation(const QString& Text)
{
    QString out = Text;
    qsizetype from = 0;
    const QString note = QString::fromUtf8(kAuthorisationNote);
    for (;;) {
        const qsizetype begin = out.indexOf(kOpen, from);
        if (begin < 0)
            return out;
        const qsizetype end = out.indexOf(kClose, begin);
        const qsizetype stop = end < 0 ? out.size() : end + kClose.size();
        out.replace(begin, stop - begin, note);
        // Goes on behind the note, so each round moves forward and the note itself is not
        // searched.
        from = begin + note.size();
    }
}
