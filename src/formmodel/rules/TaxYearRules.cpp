/*
 * Holds the yearly facts and position rules that tax returns share: country lists, rounding, cost
 * limits, the filing deadline and the handling of public benefit organizations (OPP). The OPP list
 * comes from an installed source, is read and indexed on the first lookup, and is kept until
 * SetOppListSource installs another. CalcOppField runs once per position number and keeps name,
 * KRS number and purpose in step through those lookups, then bounds the transfer at 1% of the tax.
 * The lookup cache and the OppPackage settings are process-wide state, so a new source or setting
 * affects every return calculated afterwards.
 */
#include "formmodel/rules/TaxYearRules.h"

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/QelFields.h"
#include "base/ScopeExit.h"
#include "base/Seams.h"
#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/document/FormulData.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <utility>

namespace {

// ---- aliases ----------------------------------------------------------------------------

QString replaceFirst(QString Text, QLatin1StringView Placeholder, const QString& By)
{
    // Only the first occurrence is replaced, whatever its letter case; a text without the
    // placeholder comes back unchanged.
    const qsizetype at = Text.indexOf(Placeholder, 0, Qt::CaseInsensitive);
    if (at >= 0)
        Text.replace(at, Placeholder.size(), By);
    return Text;
}

// ---- countries --------------------------------------------------------------------------

struct CountryRow {
    const char16_t* Code;
    const char16_t* Name;
};

// ISO 3166-1 as of 2012, in the order of the Polish names.
const CountryRow kCountries[] = {
    {u"AF", u"AFGANISTAN"}, {u"AX", u"ALAND ISLANDS"}, {u"AL", u"ALBANIA"}, {u"DZ", u"ALGIERIA"},
    {u"AD", u"ANDORA"}, {u"AO", u"ANGOLA"}, {u"AI", u"ANGUILLA"}, {u"AQ", u"ANTARKTYDA"},
    {u"AG", u"ANTIGUA I BARBUDA"}, {u"AN", u"ANTYLE HOLENDERSKIE"}, {u"SA", u"ARABIA SAUDYJSKA"},
    {u"AR", u"ARGENTYNA"}, {u"AM", u"ARMENIA"}, {u"AW", u"ARUBA"}, {u"AU", u"AUSTRALIA"},
    {u"AT", u"AUSTRIA"}, {u"AZ", u"AZERBEJDŻAN"}, {u"BS", u"BAHAMY"}, {u"BH", u"BAHRAJN"},
    {u"BD", u"BANGLADESZ"}, {u"BB", u"BARBADOS"}, {u"BE", u"BELGIA"}, {u"BZ", u"BELIZE"},
    {u"BJ", u"BENIN"}, {u"BM", u"BERMUDY"}, {u"BT", u"BHUTAN"}, {u"BY", u"BIAŁORUŚ"},
    {u"BO", u"BOLIWIA"}, {u"BA", u"BOŚNIA I HERCEGOWINA"}, {u"BW", u"BOTSWANA"}, {u"BR", u"BRAZYLIA"},
    {u"BN", u"BRUNEI DARUSSALAM"}, {u"IO", u"BRYTYJSKIE TERYTORIUM OCEANU INDYJSKIEGO"},
    {u"BG", u"BUŁGARIA"}, {u"BF", u"BURKINA FASO"}, {u"BI", u"BURUNDI"}, {u"CL", u"CHILE"},
    {u"CN", u"CHINY"}, {u"HR", u"CHORWACJA"}, {u"CY", u"CYPR"}, {u"TD", u"CZAD"},
    {u"ME", u"CZARNOGÓRA"}, {u"DK", u"DANIA"}, {u"DM", u"DOMINIKA"}, {u"DO", u"DOMINIKANA"},
    {u"DJ", u"DŻIBUTI"}, {u"EG", u"EGIPT"}, {u"EC", u"EKWADOR"}, {u"ER", u"ERYTREA"},
    {u"EE", u"ESTONIA"}, {u"ET", u"ETIOPIA"}, {u"FK", u"FALKLANDY"}, {u"FJ", u"FIDŻI REPUBLIKA"},
    {u"PH", u"FILIPINY"}, {u"FI", u"FINLANDIA"}, {u"FR", u"FRANCJA"},
    {u"TF", u"FRANCUSKIE TERYTORIUM POŁUDNIOWE"}, {u"GA", u"GABON"}, {u"GM", u"GAMBIA"},
    {u"GH", u"GHANA"}, {u"GI", u"GIBRALTAR"}, {u"GR", u"GRECJA"}, {u"GD", u"GRENADA"},
    {u"GL", u"GRENLANDIA"}, {u"GE", u"GRUZJA"}, {u"GU", u"GUAM"}, {u"GG", u"GUERNSEY"},
    {u"GY", u"GUJANA"}, {u"GF", u"GUJANA FRANCUSKA"}, {u"GP", u"GWADELUPA"}, {u"GT", u"GWATEMALA"},
    {u"GN", u"GWINEA"}, {u"GQ", u"GWINEA RÓWNIKOWA"}, {u"GW", u"GWINEA-BISSAU"}, {u"HT", u"HAITI"},
    {u"ES", u"HISZPANIA"}, {u"NL", u"HOLANDIA (NIDERLANDY)"}, {u"HN", u"HONDURAS"},
    {u"HK", u"HONGKONG"}, {u"IN", u"INDIE"}, {u"ID", u"INDONEZJA"}, {u"IQ", u"IRAK"}, {u"IR", u"IRAN"},
    {u"IE", u"IRLANDIA"}, {u"IS", u"ISLANDIA"}, {u"IL", u"IZRAEL"}, {u"JM", u"JAMAJKA"},
    {u"JP", u"JAPONIA"}, {u"YE", u"JEMEN"}, {u"JE", u"JERSEY"}, {u"JO", u"JORDANIA"},
    {u"KY", u"KAJMANY"}, {u"KH", u"KAMBODŻA"}, {u"CM", u"KAMERUN"}, {u"CA", u"KANADA"},
    {u"QA", u"KATAR"}, {u"KZ", u"KAZACHSTAN"}, {u"KE", u"KENIA"}, {u"KG", u"KIRGISTAN"},
    {u"KI", u"KIRIBATI"}, {u"CO", u"KOLUMBIA"}, {u"KM", u"KOMORY"}, {u"CG", u"KONGO"},
    {u"CD", u"KONGO REPUBLIKA DEMOKRATYCZNA"}, {u"KP", u"KOREAŃSKA REPUBLIKA LUDOWO-DEMOKRATYCZNA"},
    {u"XK", u"KOSOWO"}, {u"CR", u"KOSTARYKA"}, {u"CU", u"KUBA"}, {u"KW", u"KUWEJT"}, {u"LA", u"LAOS"},
    {u"LS", u"LESOTHO"}, {u"LB", u"LIBAN"}, {u"LR", u"LIBERIA"}, {u"LY", u"LIBIA"},
    {u"LI", u"LIECHTENSTEIN"}, {u"LT", u"LITWA"}, {u"LV", u"ŁOTWA"}, {u"LU", u"LUKSEMBURG"},
    {u"MK", u"MACEDONIA"}, {u"MG", u"MADAGASKAR"}, {u"YT", u"MAJOTTA"}, {u"MO", u"MAKAU"},
    {u"MW", u"MALAWI"}, {u"MV", u"MALEDIWY"}, {u"MY", u"MALEZJA"}, {u"ML", u"MALI"}, {u"MT", u"MALTA"},
    {u"MP", u"MARIANY PÓŁNOCNE"}, {u"MA", u"MAROKO"}, {u"MQ", u"MARTYNIKA"}, {u"MR", u"MAURETANIA"},
    {u"MU", u"MAURITIUS"}, {u"MX", u"MEKSYK"}, {u"XL", u"MELILLA"}, {u"FM", u"MIKRONEZJA"},
    {u"UM", u"MINOR"}, {u"MD", u"MOŁDOWA"}, {u"MC", u"MONAKO"}, {u"MN", u"MONGOLIA"},
    {u"MS", u"MONTSERRAT"}, {u"MZ", u"MOZAMBIK"}, {u"MM", u"MYANMAR (BURMA)"}, {u"NA", u"NAMIBIA"},
    {u"NR", u"NAURU"}, {u"NP", u"NEPAL"}, {u"DE", u"NIEMCY"}, {u"NE", u"NIGER"}, {u"NG", u"NIGERIA"},
    {u"NI", u"NIKARAGUA"}, {u"NU", u"NIUE"}, {u"NF", u"NORFOLK"}, {u"NO", u"NORWEGIA"},
    {u"NC", u"NOWA KALEDONIA"}, {u"NZ", u"NOWA ZELANDIA"}, {u"PS", u"OKUPOWANE TERYTORIUM PALESTYNY"},
    {u"OM", u"OMAN"}, {u"PK", u"PAKISTAN"}, {u"PW", u"PALAU"}, {u"PA", u"PANAMA"},
    {u"PG", u"PAPUA NOWA GWINEA"}, {u"PY", u"PARAGWAJ"}, {u"PE", u"PERU"}, {u"PN", u"PITCAIRN"},
    {u"PF", u"POLINEZJA FRANCUSKA"}, {u"PL", u"POLSKA"},
    {u"GS", u"POŁUDNIOWA GEORGIA I POŁUD.WYSPY SANDWICH"}, {u"PT", u"PORTUGALIA"},
    {u"PR", u"PUERTO RICO"}, {u"CF", u"REP.ŚRODKOWOAFRYKAŃSKA"}, {u"CZ", u"REPUBLIKA CZESKA"},
    {u"KR", u"REPUBLIKA KOREI"}, {u"ZA", u"REPUBLIKA POŁUDNIOWEJ AFRYKI"}, {u"RE", u"REUNION"},
    {u"RU", u"ROSJA"}, {u"RO", u"RUMUNIA"}, {u"RW", u"RWANDA"}, {u"EH", u"SAHARA ZACHODNIA"},
    {u"BL", u"SAINT BARTHELEMY"}, {u"KN", u"SAINT KITTS I NEVIS"}, {u"LC", u"SAINT LUCIA"},
    {u"MF", u"SAINT MARTIN"}, {u"VC", u"SAINT VINCENT I GRENADYNY"}, {u"SV", u"SALWADOR"},
    {u"WS", u"SAMOA"}, {u"AS", u"SAMOA AMERYKAŃSKIE"}, {u"SM", u"SAN MARINO"}, {u"SN", u"SENEGAL"},
    {u"RS", u"SERBIA"}, {u"SC", u"SESZELE"}, {u"SL", u"SIERRA LEONE"}, {u"SG", u"SINGAPUR"},
    {u"SK", u"SŁOWACJA"}, {u"SI", u"SŁOWENIA"}, {u"SO", u"SOMALIA"}, {u"LK", u"SRI LANKA"},
    {u"PM", u"ST. PIERRE I MIQUELON"}, {u"US", u"STANY ZJEDNOCZONE AMERYKI"}, {u"SZ", u"SUAZI"},
    {u"SD", u"SUDAN"}, {u"SR", u"SURINAM"}, {u"SJ", u"SVALBARD I JAN MAYEN"},
    {u"SH", u"ŚWIĘTA HELENA"}, {u"SY", u"SYRIA"}, {u"CH", u"SZWAJCARIA"}, {u"SE", u"SZWECJA"},
    {u"TJ", u"TADŻYKISTAN"}, {u"TH", u"TAJLANDIA"}, {u"TW", u"TAJWAN"}, {u"TZ", u"TANZANIA"},
    {u"TG", u"TOGO"}, {u"TK", u"TOKELAU"}, {u"TO", u"TONGA"}, {u"TT", u"TRYNIDAD I TOBAGO"},
    {u"TN", u"TUNEZJA"}, {u"TR", u"TURCJA"}, {u"TM", u"TURKMENISTAN"}, {u"TV", u"TUVALU"},
    {u"UG", u"UGANDA"}, {u"UA", u"UKRAINA"}, {u"UY", u"URUGWAJ"}, {u"UZ", u"UZBEKISTAN"},
    {u"VU", u"VANUATU"}, {u"WF", u"WALLIS I FUTUNA"}, {u"VA", u"WATYKAN"}, {u"HU", u"WĘGRY"},
    {u"VE", u"WENEZUELA"}, {u"GB", u"WIELKA BRYTANIA"}, {u"VN", u"WIETNAM"}, {u"IT", u"WŁOCHY"},
    {u"TL", u"WSCHODNI TIMOR"}, {u"CI", u"WYBRZEŻE KOŚCI SŁONIOWEJ"}, {u"BV", u"WYSPA BOUVETA"},
    {u"CX", u"WYSPA BOŻEGO NARODZENIA"}, {u"IM", u"WYSPA MAN"}, {u"CK", u"WYSPY COOKA"},
    {u"VI", u"WYSPY DZIEWICZE-USA"}, {u"VG", u"WYSPY DZIEWICZE-W.B."},
    {u"HM", u"WYSPY HEARD I MCDONALD"}, {u"CC", u"WYSPY KOKOSOWE (KEELINGA)"},
    {u"MH", u"WYSPY MARSHALLA"}, {u"FO", u"WYSPY OWCZE"}, {u"SB", u"WYSPY SALOMONA"},
    {u"ST", u"WYSPY ŚWIĘTEGO TOMASZA I KSIĄŻĘCA"}, {u"TC", u"WYSPY TURKS I CAICOS"},
    {u"ZM", u"ZAMBIA"}, {u"CV", u"ZIELONY PRZYLĄDEK"}, {u"ZW", u"ZIMBABWE"},
    {u"AE", u"ZJEDNOCZONE EMIRATY ARABSKIE"},
};

// Name is what a lookup compares; Description is the long official wording and plays no part in
// matching.
struct HavenRow {
    const char16_t* Name;
    const char16_t* Description;
};

// Each name is spelled as in kCountries, so a country picked from that list is recognised here.
// Changing a spelling in one table alone would make IsTaxHaven miss it.
const HavenRow kTaxHavens[] = {
    {u"ANDORA", u"Księstwo Andory"},
    {u"ANGUILLA", u"Anguilla - Terytorium Zamorskie Zjednoczonego Królestwa Wielkiej Brytanii i Irlandii Północnej"},
    {u"ANTIGUA I BARBUDA", u"Antigua i Barbuda"},
    {u"ARUBA", u"Aruba - Terytorium Królestwa Niderlandów"},
    {u"BAHAMY", u"Wspólnota Bahamów"},
    {u"BAHRAJN", u"Królestwo Bahrajnu"},
    {u"BARBADOS", u"Barbados"},
    {u"BELIZE", u"Belize"},
    {u"BERMUDY", u"Bermudy - Terytorium Zamorskie Zjednoczonego Królestwa Wielkiej Brytanii i Irlandii Północnej"},
    {u"WYSPY DZIEWICZE-W.B.", u"Brytyjskie Wyspy Dziewicze - Terytorium Zamorskie Zjednoczonego Królestwa Wielkiej Brytanii i Irlandii Północnej"},
    {u"WYSPY COOKA", u"Wyspy Cooka - Samorządne Terytorium Stowarzyszone z Nową Zelandią"},
    {u"DOMINIKA", u"Wspólnota Dominiki"},
    {u"GIBRALTAR", u"Gibraltar - Terytorium Zamorskie Korony Brytyjskiej"},
    {u"GRENADA", u"Grenada"},
    {u"GUERNSEY", u"Guernsey/Sark/Alderney - Terytoria Zależne Korony Brytyjskiej"},
    {u"HONGKONG", u"Hongkong - Specjalny Region Administracyjny Chińskiej Republiki Ludowej"},
    {u"JERSEY", u"Jersey - Terytorium Zależne Korony Brytyjskiej"},
    {u"KAJMANY", u"Kajmany - Terytorium Zamorskie Zjednoczonego Królestwa Wielkiej Brytanii i Irlandii Północnej"},
    {u"LIBERIA", u"Republika Liberii"},
    {u"LIECHTENSTEIN", u"Księstwo Liechtensteinu"},
    {u"MAKAU", u"Makau - Specjalny Region Administracyjny Chińskiej Republiki Ludowej"},
    {u"MALEDIWY", u"Republika Malediwów"},
    {u"WYSPA MAN", u"Wyspa Man - Terytorium Zależne Korony Brytyjskiej"},
    {u"WYSPY MARSHALLA", u"Republika Wysp Marshalla"},
    {u"MAURITIUS", u"Republika Mauritiusu"},
    {u"MONAKO", u"Księstwo Monako"},
    {u"MONTSERRAT", u"Montserrat - Terytorium Zamorskie Zjednoczonego Królestwa Wielkiej Brytanii i Irlandii Północnej"},
    {u"NAURU", u"Republika Nauru"},
    {u"ANTYLE HOLENDERSKIE", u"Antyle Niderlandzkie - Terytorium Królestwa Niderlandów"},
    {u"NIUE", u"Niue - Samorządne Terytorium Stowarzyszone z Nową Zelandią"},
    {u"PANAMA", u"Republika Panamy"},
    {u"SAMOA", u"Niezależne Państwo Samoa"},
    {u"SESZELE", u"Republika Seszeli"},
    {u"SAINT KITTS I NEVIS", u"Federacja Sant Christopher i Nevis"},
    {u"SAINT LUCIA", u"Saint Lucia"},
    {u"SAINT VINCENT I GRENADYNY", u"Saint Vincent i Grenadyny"},
    {u"TONGA", u"Królestwo Tonga"},
    {u"WYSPY TURKS I CAICOS", u"Turks i Caicos - Terytorium Zamorskie Zjednoczonego Królestwa Wielkiej Brytanii i Irlandii Północnej"},
    {u"WYSPY DZIEWICZE-USA", u"Wyspy Dziewicze Stanów Zjednoczonych - Terytorium Nieinkorporowane Stanów Zjednoczonych"},
    {u"VANUATU", u"Republika Vanuatu"},
};

// Names compare without any blank (also the non-breaking one) and upper-cased.
QString countryKey(const QString& Name)
{
    // "Wyspa Man" and "WYSPA MAN" both become "WYSPAMAN". A name made only of blanks becomes an
    // empty key, which the two callers below treat in opposite ways.
    QString key = Name;
    key.remove(QChar(u' '));
    key.remove(QChar(0x00A0));
    return UpperCasePL(key);
}

// Turns a table into a set of normalised names, so a membership test needs no walk over the rows.
// Both sides of a comparison have to pass through countryKey.
QSet<QString> keysOf(const QList<TSpisPanstwRec>& Table)
{
    QSet<QString> keys;
    for (const TSpisPanstwRec& c : Table)
        keys.insert(countryKey(c.Name));
    return keys;
}

// ---- OPP lookups ------------------------------------------------------------------------

struct OppLookups {
    // Tells that the source has been asked, not that it delivered anything: an empty list counts
    // as built too.
    bool Built = false;
    // The indexes and totals below refer to positions in this vector, so its order and size must
    // stay fixed once they are filled.
    std::vector<TOppListEntry> Entries;
    // First entry of each upper-cased KRS and name.
    QHash<QString, size_t> ByKrs;
    // The value is a position in Entries, not a copy of the entry.
    QHash<QString, size_t> ByName;
    // Running totals of the weights: entry i covers the draws from Cumulative[i - 1] up to
    // Cumulative[i] - 1. Drawing from the totals gives each entry the chance that repeating
    // its KRS Waga times would give, without the copies, so a huge weight costs nothing.
    std::vector<quint32> Cumulative;
};

// A static inside a function is created on the first call, so code running during program start
// can install a source without depending on initialisation order.
TOppListSource& oppListSource()
{
    static TOppListSource source;
    return source;
}

// The one writable access to the cache; it is filled by oppLookups and replaced as a whole by
// SetOppListSource.
OppLookups& oppLookupStore()
{
    static OppLookups lookups;
    return lookups;
}

// Built on first use from the installed source.
const OppLookups& oppLookups()
{
    // With Built set this is a plain return, so the lookups made in every calculation cost only a
    // hash search.
    OppLookups& lookups = oppLookupStore();
    if (lookups.Built)
        return lookups;
    // Set before the source is called, so a missing or failing source is not asked again at each
    // lookup. Only SetOppListSource clears the flag.
    lookups.Built = true;
    if (!oppListSource())
        return lookups;
    // A source that fails with EQelError leaves an empty list: lookups then find nothing and the
    // calculation of the return goes on.
    try {
        lookups.Entries = oppListSource()();
    } catch (const EQelError&) {
        lookups.Entries.clear();
    }
    // Weights 2, 0 and 3 give the totals 2, 2 and 5. An entry without a positive weight repeats
    // the total before it and so can never be drawn.
    quint32 total = 0;
    for (const TOppListEntry& e : lookups.Entries) {
        // The random source draws below 2^32; weights beyond that total are cut.
        const quint32 weight = e.Waga > 0 ? quint32(e.Waga) : 0;
        // total never exceeds UINT32_MAX, so the subtraction cannot wrap. Once the maximum is
        // reached, later entries add nothing.
        total += std::min(weight, UINT32_MAX - total);
        lookups.Cumulative.push_back(total);
    }
    // Walking backwards leaves the first entry of a KRS or name in the index, as a
    // name=value lookup finds it.
    for (size_t i = lookups.Entries.size(); i-- > 0;) {
        // QHash::insert replaces the value of an existing key, so the lowest position is written
        // last and wins.
        lookups.ByKrs.insert(UpperCasePL(lookups.Entries[i].Krs), i);
        lookups.ByName.insert(UpperCasePL(lookups.Entries[i].Nazwa), i);
    }
    return lookups;
}

// Null for an empty or unknown number. The pointer leads into the cache and dies when
// SetOppListSource replaces it, so callers copy what they need at once.
const TOppListEntry* oppOfKrs(const QString& Krs)
{
    // Returning here also spares reading the list when a return has no KRS number at all.
    if (Krs.isEmpty())
        return nullptr;
    const OppLookups& l = oppLookups();
    const auto it = l.ByKrs.constFind(UpperCasePL(Krs));
    return it == l.ByKrs.cend() ? nullptr : &l.Entries[*it];
}

} // namespace

// ---- aliases ----------------------------------------------------------------------------

QString ExpandAliasPattern(const QString& Pattern, int N)
{
    // "%N" becomes the number and "%S" the letter of that rank: for N = 2, "P%N%S" gives "P2B".
    // Code 64 is the character before 'A', so 1 to 26 map to 'A' to 'Z'.
    const QString numbered = replaceFirst(Pattern, QLatin1StringView("%N"), QString::number(N));
    return replaceFirst(numbered, QLatin1StringView("%S"), QString(QChar(char16_t(64 + N))));
}

QString MakeAliasFromPattern(const QString& Pattern, int N)
{
    return ExpandAliasPattern(Pattern, N);
}

// Handles only "%N" and leaves a "%S" in the text, unlike ExpandAliasPattern.
QString ExpandAliasNumber(const QString& Pattern, int N)
{
    // the first "%N" in either case, as replaceFirst finds it (no other character folds to
    // 'n'), without its case-insensitive search: copies are counted in every pass
    for (qsizetype i = 0; i + 1 < Pattern.size(); ++i)
        if (Pattern[i] == u'%' && (Pattern[i + 1] == u'N' || Pattern[i + 1] == u'n')) {
            // The longest int has 11 characters with its sign, so the conversion always fits.
            // to_chars adds no terminating zero, hence the explicit lengths below.
            char digits[16];
            const auto end = std::to_chars(digits, digits + sizeof digits, N).ptr;
            QString out;
            // The two characters of "%N" go and the digits come in, so the text is built with a
            // single allocation.
            out.reserve(Pattern.size() - 2 + (end - digits));
            out.append(QStringView(Pattern).left(i));
            out.append(QLatin1String(digits, end - digits));
            out.append(QStringView(Pattern).mid(i + 2));
            return out;
        }
    // Without a placeholder the result shares the data of Pattern, as Qt strings do, and nothing
    // is copied.
    return Pattern;
}

// ---- numbers ----------------------------------------------------------------------------

long double TruncateToTenths(long double Value)
{
    // Infinities and NaN have no digits to cut and are handed back as they are.
    if (!std::isfinite(Value))
        return Value;
    bool negative = false;
    // The cut is made on decimal text, since a binary fraction may lie slightly below the tenth it
    // stands for. 12.39 is written with three decimals as "12.390", and dropping two characters
    // leaves "12.3". The sign comes separately, so negative values are cut towards zero.
    QString text = FloatToFixedText(Value, 18, 3, QLatin1Char('.'), QChar(), negative);
    text.chop(2);
    long double tenths = 0;
    // "digits.d" is the whole number of tenths over ten: the division, correctly rounded as
    // the reading of the text is, gives the same number without reading it
    quint64 count = 0;
    // At most 20 characters with one point means at most 19 digits, which fit in quint64 without
    // overflow. A longer text or one of another shape goes to the general reader below.
    bool plain = text.size() >= 3 && text.size() <= 20 && text[text.size() - 2] == QLatin1Char('.');
    for (qsizetype i = 0; plain && i < text.size(); ++i) {
        const QChar c = text[i];
        // The point is skipped, so "12.3" is gathered as 123 and the division by ten restores
        // 12.3.
        if (i == text.size() - 2)
            continue;
        // A character that is no digit ends the loop; the count gathered so far is then not used.
        plain = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        count = count * 10 + quint64(c.unicode() - '0');
    }
    if (plain)
        tenths = static_cast<long double>(count) / 10.0L;
    else
        TextToExtended(text, QLatin1Char('.'), tenths);
    // + 0 turns a cut "-0.0" into plain zero
    return (negative ? -tenths : tenths) + 0.0L;
}

// Rounds by writing the value with two decimals and reading that text back as Currency. A value
// that is not finite, or that Currency cannot hold, throws EQelOverflow, so callers never receive
// a clipped amount.
Currency RoundToGrosz(long double Value)
{
    bool negative = false;
    const QString text = FloatToFixedText(Value, 18, 2, QLatin1Char('.'), QChar(), negative);
    Currency c;
    // The formatted text carries no sign, so the minus is put back before reading. The finiteness
    // test comes first and keeps the text of an infinity or NaN away from the reader.
    if (!std::isfinite(Value) || !TextToCurrency((negative ? QStringLiteral("-") : QString()) + text,
                                                 QLatin1Char('.'), c))
        throw EQelOverflow();
    return c;
}

// Kind runs from 1 to 4 and selects a column, Year selects a row whose range includes both ends.
// Kind 2 in 2005 falls in the row 2004 to 2006 and gives 1840.77.
long double EmployeeCostLimit(int Kind, int Year)
{
    struct Limits {
        int From, To;
        long double Kinds[4];
    };
    static const Limits kLimits[] = {
        {2000, 2000, {982.08L, 1473.12L, 1227.60L, 1841.40L}},
        {2001, 2001, {1110.72L, 1666.08L, 1388.40L, 2082.60L}},
        {2002, 2002, {1155.12L, 1732.72L, 1443.90L, 2165.90L}},
        {2003, 2003, {1199.52L, 1799.37L, 1499.40L, 2249.21L}},
        {2004, 2006, {1227.00L, 1840.77L, 1533.84L, 2300.94L}},
        {2007, 2007, {1302.00L, 1953.23L, 1627.56L, 2441.54L}},
        {2008, 2012, {1335.00L, 2002.05L, 1668.72L, 2502.56L}},
    };
    // Guards the index Kind - 1 into an array of four.
    if (Kind < 1 || Kind > 4)
        return 0;
    for (const Limits& l : kLimits)
        if (Year >= l.From && Year <= l.To)
            return l.Kinds[Kind - 1];
    // Years outside 2000 to 2012 have no row and give 0, the same answer as an unknown kind, so a
    // caller cannot tell the two apart.
    return 0;
}

// ---- countries --------------------------------------------------------------------------

const QList<TSpisPanstwRec>& CountryTable()
{
    // Built once, on the first call, and constant afterwards; references to it stay valid for the
    // rest of the run. The description stays empty, as only the haven table has one.
    static const QList<TSpisPanstwRec> table = [] {
        QList<TSpisPanstwRec> t;
        for (const CountryRow& r : kCountries)
            t.append({QString::fromUtf16(r.Code), QString::fromUtf16(r.Name), QString()});
        return t;
    }();
    return table;
}

const QList<TSpisPanstwRec>& TaxHavenTable()
{
    // The code stays empty because the haven rows carry none; such a record can be matched by name
    // only.
    static const QList<TSpisPanstwRec> table = [] {
        QList<TSpisPanstwRec> t;
        for (const HavenRow& r : kTaxHavens)
            t.append({QString(), QString::fromUtf16(r.Name), QString::fromUtf16(r.Description)});
        return t;
    }();
    return table;
}

// The country table in the form of a choice list. A heading row with an empty first text precedes
// the countries, so the list is one row longer than CountryCount and its row numbers are shifted
// by one.
const TTabWyboru& CountryChoiceTable()
{
    static const TTabWyboru table = [] {
        TTabWyboru t;
        t.append({QString(), QStringLiteral("Spis państw"), 2});
        for (const TSpisPanstwRec& c : CountryTable())
            t.append({c.Name, c.Name, 0});
        return t;
    }();
    return table;
}

int CountryCount()
{
    return int(CountryTable().size());
}

// An empty or blank name is not a known country, in contrast to IsTaxHaven.
bool IsKnownCountry(const QString& Name)
{
    const QString key = countryKey(Name);
    static const QSet<QString> keys = keysOf(CountryTable());
    return !key.isEmpty() && keys.contains(key);
}

// True for an empty or blank name as well, so a caller that needs a named country has to test for
// emptiness itself.
bool IsTaxHaven(const QString& Name)
{
    const QString key = countryKey(Name);
    // The key set is made on the first call and kept; this works because the table behind it never
    // changes.
    static const QSet<QString> keys = keysOf(TaxHavenTable());
    return key.isEmpty() || keys.contains(key);
}

// ---- filing deadline --------------------------------------------------------------------

QDate FilingDeadline(const QString& FormSymbol)
{
    // The symbol is compared exactly, and every other symbol, also an empty one, gets the April
    // date. Both dates are fixed to 2013 and fall on weekdays (a Thursday and a Tuesday), so the
    // shift below matters only when they are changed.
    QDate d = FormSymbol == QLatin1String("P28_16A") ? QDate(2013, 1, 31) : QDate(2013, 4, 30);
    // A deadline on a weekend moves to the following Monday: one day on from Sunday, two from
    // Saturday.
    if (d.dayOfWeek() == Qt::Sunday)
        d = d.addDays(1);
    else if (d.dayOfWeek() == Qt::Saturday)
        d = d.addDays(2);
    return d;
}

bool IsBeforeDeadlineOf(const QString& FormSymbol)
{
    // The deadline day itself still counts as in time, because only dates are compared and the
    // hour is dropped.
    return Now().date() <= FilingDeadline(FormSymbol);
}

bool IsBeforeDeadline(TCustomFormulCalc* Engine)
{
    // An engine without form data is treated as a form with an empty symbol and so gets the April
    // deadline.
    const TFormulData* data = Engine->FormulData();
    return IsBeforeDeadlineOf(data ? data->FormSymbol : QString());
}

// ---- OPP --------------------------------------------------------------------------------

TOppPackage& OppPackage()
{
    // One package for the whole process: PickFeaturedOpp fills it, while the hints and the purpose
    // box read it.
    static TOppPackage package;
    return package;
}

// Hands back the source it replaces, so a caller can put it back later.
TOppListSource SetOppListSource(TOppListSource Source)
{
    TOppListSource previous = std::exchange(oppListSource(), std::move(Source));
    // The cache belongs to the old source. Resetting it also clears Built, which makes the next
    // lookup read the new list.
    oppLookupStore() = OppLookups();
    return previous;
}

QString OppNameOfKrs(const QString& Krs)
{
    const TOppListEntry* e = oppOfKrs(Krs);
    return e ? e->Nazwa : QString();
}

// When several entries share a name, the number of the first one in the list is returned; an empty
// or unknown name gives an empty text.
QString OppKrsOfName(const QString& Name)
{
    if (Name.isEmpty())
        return QString();
    const OppLookups& l = oppLookups();
    const auto it = l.ByName.constFind(UpperCasePL(Name));
    return it == l.ByName.cend() ? QString() : l.Entries[*it].Krs;
}

QString OppPurposeOfKrs(const QString& Krs)
{
    const TOppListEntry* e = oppOfKrs(Krs);
    return e ? e->CelSzczegolowy : QString();
}

// Draws an entry with a chance proportional to its weight and gives an empty text when there is
// nothing to draw from.
QString RandomOppKrs()
{
    const OppLookups& l = oppLookups();
    // The last total is the sum of all weights. At 0 there is no range to draw from, even if the
    // list has entries.
    if (l.Cumulative.empty() || l.Cumulative.back() == 0)
        return QString();
    const quint32 draw = RandomSource().Bounded(l.Cumulative.back());
    // Finds the first total above the draw. With totals 2, 2 and 5, draws 0 and 1 pick entry 0 and
    // draws 2 to 4 pick entry 2; lower_bound would wrongly let a draw of 2 pick entry 0.
    const auto it = std::upper_bound(l.Cumulative.begin(), l.Cumulative.end(), draw);
    return l.Entries[size_t(it - l.Cumulative.begin())].Krs;
}

void PickFeaturedOpp()
{
    TOppPackage& p = OppPackage();
    // A number once chosen is kept, so repeated calls do not change the featured organization. If
    // the draw gave nothing, the next call tries again.
    if (!p.NoRandomOpp && p.FeaturedOppKrs.isEmpty())
        p.FeaturedOppKrs = RandomOppKrs();
}

const QString OppInfoUrl = QStringLiteral("https://www.pozytek.gov.pl/");

// Opens the page only after a yes; the answer is returned in either case.
int AskOppInfoPage()
{
    const int answer = UserInterface().MessageBox(
        QStringLiteral("Pamiętaj, że masz prawo wskazać Organizację, której Urząd Skarbowy przekaże 1% podatku "
                       "należnego!\n\nCzy chcesz zobaczyć w internecie stronę o ORGANIZACJACH POŻYTKU PUBLICZNEGO?"),
        QStringLiteral("UWAGA!"), MB::YESNO | MB::ICONQUESTION);
    if (answer == ID::YES)
        UserInterface().OpenWithShell(OppInfoUrl, {});
    return answer;
}

int ShowSpecificPurpose()
{
    return UserInterface().MessageBox(OppPackage().SpecificPurposeText, QStringLiteral("Informacja!"),
                                      MB::OK | MB::ICONINFORMATION);
}

// ---- the OPP positions of a return ------------------------------------------------------

namespace {

// 0.001 zł and 0.10 zł as amounts.
constexpr Currency kOppNone = Currency::fromUnits(10);
// Amounts cut to tenths are either zero or at least this much, so it serves as the smallest real
// transfer.
constexpr Currency kOppTenth = Currency::fromUnits(1000);

} // namespace

// Takes its position numbers in the same order as CalcOppField; the unnamed ones are not needed
// here.
void SetOppTextResult(TCustomFormulCalc* Engine, int No, int, int Purpose, int, int, int OnePercent, int Krs,
                      int Name)
{
    // Name, purpose and KRS number are emptied once the transfer is practically zero. In other
    // cases the position's present text is set as its own result, so typed data survives the
    // calculation.
    const bool emptied = (No == Name || No == Purpose || No == Krs) && GetPozAmount(Engine, OnePercent) < kOppNone;
    SetResultText(Engine, emptied ? QString() : GetPozText(Engine, No));
}

// No selects the position to work out and TriggerNo the one whose change led here. Name and KRS
// number depend on each other, so the trigger decides which of them is the source and which
// follows.
void CalcOppField(TPITFormulCalc* Engine, int No, int TriggerNo, int Purpose, int CheckBox, int Requested, int Tax,
                  int OnePercent, int Krs, int Name)
{
    const auto label = [Engine](int n) { return GetPozLabel(Engine, n); };
    const auto text = [Engine](int n) { return GetPozText(Engine, n); };
    const auto amount = [Engine](int n) { return GetPozAmount(Engine, n); };
    const auto empty = [Engine](int n) { SetPozText(Engine, n, QString()); };

    // The call with number 0 belongs to no single position: it unlocks the transfer field and cuts
    // a newly typed amount to tenths, so 12.39 becomes 12.30.
    if (No == 0) {
        if (TFormulField* field = FindFieldNo(Engine, OnePercent))
            field->SetNoEdit(false);
        if (TriggerNo == OnePercent)
            SetPozAmount(Engine, OnePercent, Currency::fromExtended(TruncateToTenths(amount(OnePercent).toExtended())));
    } else if (No == Name) {
        // Only a changed KRS number may rewrite the name; without this return, typing a name would
        // be undone by the old number.
        if (TriggerNo != Krs)
            return;
        const QString name = OppNameOfKrs(text(Krs));
        if (!name.isEmpty()) {
            SetResultText(Engine, name);
            SetPozText(Engine, Purpose, OppPurposeOfKrs(text(Krs)));
        } else if (!OppKrsOfName(text(Name)).isEmpty()) {
            // a name taken from the list goes with its KRS; one typed by hand stays
            empty(Name);
            empty(Purpose);
        }
    } else if (No == Krs) {
        // A changed name looks up its number. If the name is not in the list, a number that is in
        // the list belongs to some other organization and is removed, while an unlisted number
        // typed by hand stays.
        if (TriggerNo == Name) {
            const QString krs = OppKrsOfName(text(Name));
            if (!krs.isEmpty()) {
                SetResultText(Engine, krs);
                SetPozText(Engine, Purpose, OppPurposeOfKrs(krs));
            } else if (!OppNameOfKrs(text(Krs)).isEmpty()) {
                empty(Krs);
                empty(Purpose);
            }
        } else if (TriggerNo == Krs) {
            // The same pairing as in the name branch, but written from the KRS position, so name
            // and purpose follow whichever of the two positions is calculated.
            const QString name = OppNameOfKrs(text(Krs));
            if (!name.isEmpty()) {
                SetPozText(Engine, Name, name);
                SetPozText(Engine, Purpose, OppPurposeOfKrs(text(Krs)));
            } else if (!OppKrsOfName(text(Name)).isEmpty()) {
                empty(Name);
                empty(Purpose);
            }
        }
        // A missing number is only a hint here; the check box branch raises an error for a similar
        // gap.
        if (Engine->ReportChecks() && text(Krs).isEmpty() && amount(OnePercent) > kOppNone)
            Engine->AddMessage(TMessageKind::Hint, QStringLiteral("Nie wpisano numeru KRS Organizacji Pożytku Publicznego (poz.") +
                                      QString::number(Krs) + QStringLiteral(") pomimo zadeklarowania kwoty 1% podatku."));
    } else if (No == OnePercent) {
        // One percent of the tax, cut and not rounded: a tax of 1239 gives 12.39 and so a limit of
        // 12.30.
        const long double p = TruncateToTenths(amount(Tax).toExtended() / 100);
        const Currency limit = Currency::fromExtended(p);
        // a value typed over the result that the hints below refuse is not worth a lock
        const Currency typed = amount(OnePercent);
        // Refused means an amount without any tax, or one more than 0.001 above the limit. With a
        // limit of 12.30, 12.31 is refused and 12.30 is not.
        const bool refused = typed > kOppNone && (amount(Tax) < kOppNone || typed > limit + kOppNone);
        // Remembers the flag before the next line changes it and restores it when the branch ends,
        // so the setting reaches only the result calls made here.
        Finally bound{[Engine, was = Engine->TypedOverBeyondBound] { Engine->TypedOverBeyondBound = was; }};
        Engine->TypedOverBeyondBound = refused;
        // A tax below 10 gives a limit of zero, since 9.99 yields 0.0999 and is cut to 0.0.
        // Without an organization there is nobody to transfer to, so the result is blank in both
        // cases.
        if (limit < kOppNone || (text(Name).isEmpty() && text(Krs).isEmpty())) {
            SetResultAmountBlank(Engine, Currency());
        } else {
            Currency chosen = limit;
            // Position number 0 means the form has no field for a requested maximum.
            if (Requested != 0 && !text(Requested).isEmpty()) {
                // The request can only lower the transfer. With a limit of 12.30, a request of
                // 5.55 gives 5.50, one of 20 leaves 12.30, and one of -3 gives 0.
                const Currency requested =
                    Currency::fromExtended(TruncateToTenths(amount(Requested).toExtended()));
                // a negative maximum asks for nothing, never for a negative transfer
                if (requested < limit - kOppNone)
                    chosen = std::max(requested, Currency());
            }
            SetResultAmount(Engine, chosen);
        }
        // Read again because setting the result may have changed the position since typed was
        // taken.
        const Currency given = amount(OnePercent);
        // At most one of the two hints appears: without tax the limit is zero too, and the message
        // about the missing tax explains more.
        if (amount(Tax) < kOppNone && given > kOppNone)
            Engine->AddMessage(TMessageKind::Hint, QStringLiteral("Nie można wnioskować kwoty na rzecz organizacji pożytku publicznego, "
                                                 "ponieważ w poz.") +
                                      label(Tax) + QStringLiteral(" nie wystąpił podatek!"));
        else if (given > limit + kOppNone)
            Engine->AddMessage(TMessageKind::Hint, QStringLiteral("Wnioskowana kwota na rzecz Organizacji Pożytku Publicznego nie może "
                                                 "przekraczać 1% kwoty podatku z poz.") +
                                      label(Tax) + QStringLiteral(", czyli kwoty ") + FormatCalcAmount(Engine, limit) +
                                      QStringLiteral(" zł."));
        // Suggests a larger transfer only while the deadline has not passed and at least 1 zł is
        // left unused. With a limit of 12.30, a transfer of 11.30 brings the notice and 11.40 does
        // not.
        if (Engine->ReportChecks() && limit >= kOppNone && limit >= OppPackage().OppLowerLimit &&
            IsBeforeDeadline(Engine) && given > kOppNone && limit - given >= Currency::fromZloty(1))
            Engine->AddMessage(TMessageKind::Notice, QStringLiteral("Możesz przekazać dla Organizacji Pożytku Publicznego kwotę ") +
                                      FormatCalcAmount(Engine, limit) +
                                      QStringLiteral(" zł, czyli większą niż wnioskowana!"));
    } else if (No == CheckBox) {
        // The checks below concern a ticked box only.
        if (!IsPozInSet(Engine, CheckBox, {1}))
            return;
        const Currency given = amount(OnePercent);
        // This error and the next exclude each other by amount: a ticked box with neither a number
        // nor an amount reports just the missing amount.
        if (given >= kOppTenth && text(Krs).isEmpty())
            Engine->AddMessage(TMessageKind::Error, QStringLiteral("Zaznaczono poz.") + label(CheckBox) +
                                      QStringLiteral(" lecz nie wpisano numeru KRS Organizacji Pożytku Publicznego."));
        if (given < kOppTenth)
            Engine->AddMessage(TMessageKind::Error, QStringLiteral("Zaznaczono poz.") + label(CheckBox) +
                                      QStringLiteral(" lecz nie wystąpiła kwota 1% podatku."));
    } else if (No == Purpose) {
        // A purpose without a KRS number names no recipient, so it is an error even when no amount
        // has been entered.
        if (!text(Purpose).isEmpty() && text(Krs).isEmpty())
            Engine->AddMessage(TMessageKind::Error, QStringLiteral("Wpisano cel szczegółowy w poz.") + label(Purpose) +
                                      QStringLiteral(" lecz nie wpisano numeru KRS Organizacji Pożytku Publicznego."));
    } else if (No == Requested) {
        // The message names this position by the label of the transfer position followed by "a",
        // not by a label of its own.
        if (amount(Requested) > kOppNone && text(Krs).isEmpty())
            Engine->AddMessage(TMessageKind::Error, QStringLiteral("Wypełniono poz.") + label(OnePercent) +
                                      QStringLiteral("a. Należy wypełnić także pole na numer KRS Organizacji Pożytku "
                                                     "Publicznego."));
    }
}

// Gathers four consecutive positions from FirstNo (address, telephone, fax, e-mail) into TargetNo
// and empties the four when their own turn comes. The target has to be calculated while they still
// hold their texts.
void OppContactText(TCustomFormulCalc* Engine, int No, int, int FirstNo, int TargetNo)
{
    if (No == TargetNo) {
        static const char16_t* const kParts[] = {u"adres: ", u"tel. ", u"fax: ", u"e-mail: "};
        QStringList parts;
        // kParts follows the order of the positions. Empty ones are skipped with their prefix, so
        // an address and an e-mail alone give "adres: ..., e-mail: ..." without stray commas.
        for (int i = 0; i < 4; ++i) {
            const QString value = GetPozText(Engine, FirstNo + i);
            if (!value.isEmpty())
                parts << QString::fromUtf16(kParts[i]) + value;
        }
        // With all four empty the target keeps its text, so a later pass over the emptied
        // positions does not erase what was gathered.
        if (!parts.isEmpty())
            SetPozText(Engine, TargetNo, parts.join(QStringLiteral(", ")));
    }
    if (No >= FirstNo && No <= FirstNo + 3)
        SetResultText(Engine, QString());
}

// ---- hooks ------------------------------------------------------------------------------

extern "C" {

// The question box takes the active window as its owner, so the form window the hooks
// could ask for is not needed.
__attribute__((visibility("default"))) void PytanieOPP(THookQueryProc, void*, quint16, const THookQueryMethod&,
                                                       qintptr)
{
    // The answer is dropped, since the hook returns nothing; opening the page has already been
    // dealt with inside.
    AskOppInfoPage();
}

// Exported with C linkage under its plain name, so it can be found by that name at run time; the
// parameters only satisfy the common hook signature.
__attribute__((visibility("default"))) void InfoCelSzczegolowyProc(THookQueryProc, void*, quint16,
                                                                   const THookQueryMethod&, qintptr)
{
    ShowSpecificPurpose();
}

}
