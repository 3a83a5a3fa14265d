/*
 * Turns loosely written setting values into the numbers, flags, zoom texts and check states that a
 * settings page can show. The numeric readers rest on ReadNumberParam, and each caller passes a
 * fallback that its own test recognises afterwards: NaN where any real number could be stored, -1
 * or 0 where those already mean "nothing usable". The two dictionary lists are built on first use
 * and then shared by reference.
 */
#include "pages/settings/SettingsValues.h"

#include "pages/editing/AutoComplement.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

// A bool variant would give "true" or "false" as its text, which is no number, so it becomes "1"
// or "0" and a stored true also reads as the number 1.
QString textOf(const QVariant& Value)
{
    return Value.typeId() == QMetaType::Bool ? (Value.toBool() ? QStringLiteral("1") : QStringLiteral("0"))
                                             : Value.toString().trimmed();
}

} // namespace

double ReadNumberParam(const QVariant& Value, double Default)
{
    if (!Value.isValid())
        return Default;
    QString Text = textOf(Value);
    Text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool Ok = false;
    const double D = QLocale::c().toDouble(Text, &Ok);
    // The parser also takes "inf" and "nan" as numbers, hence the second test. "1,000.5" has
    // become "1.000.5" by now and gives Default.
    return Ok && std::isfinite(D) ? D : Default;
}

int ReadIntParam(const QVariant& Value, int Default)
{
    const double D = ReadNumberParam(Value, std::numeric_limits<double>::quiet_NaN());
    // The range is tested on the double, before any conversion to int could overflow. Halves round
    // away from zero, so "-2,5" gives -3.
    if (!std::isfinite(D) || D < double(std::numeric_limits<int>::min()) || D > double(std::numeric_limits<int>::max()))
        return Default;
    return int(std::lround(D));
}

bool ReadBoolParam(const QVariant& Value, bool Default)
{
    if (Value.typeId() == QMetaType::Bool)
        return Value.toBool();
    const QString T = textOf(Value).toLower();
    if (T == QLatin1String("true") || T == QLatin1String("1") || T == QLatin1String("yes") || T == QLatin1String("-1"))
        return true;
    if (T == QLatin1String("false") || T == QLatin1String("0") || T == QLatin1String("no"))
        return false;
    // A number such as 2 is neither true nor false here.
    return Default;
}

QStringList ScaleDefsList(const QString& CommaText)
{
    QStringList Out;
    for (const QString& Item : CommaTextToLines(CommaText)) {
        QString Entry = Item.trimmed();
        for (QChar& C : Entry)
            if (!C.isDigit() || C.unicode() > 127)
                C = QLatin1Char(',');
        const double D = ReadNumberParam(Entry, -1);
        // "75%" has become "75," and "-50" has become ",50", so both drop out. An unreadable entry
        // carries -1, which lies below MinScale. Duplicates are compared as text: "50" and "50,0"
        // would both stay.
        if (Entry.isEmpty() || Entry.count(QLatin1Char(',')) > 1 || Entry.startsWith(QLatin1Char(',')) ||
            Entry.endsWith(QLatin1Char(',')) || D < MinScale || D > MaxScale || Out.contains(Entry))
            continue;
        Out << Entry;
    }
    if (Out.isEmpty())
        Out = QString::fromLatin1(StandardScaleDefs).split(QLatin1Char(','));
    return Out;
}

QString FormatScale(double Scale)
{
    // 62.54 ends as "62,5" and 100.04 as "100". A scale that rounds to 0 gives an empty text, and
    // 0.5 gives ",5".
    QString T = QString::number(std::round(Scale * 10) / 10, 'f', 1);
    if (T.endsWith(QLatin1String(".0")))
        T.chop(2);
    if (T == QLatin1String("0"))
        return {};
    if (T.startsWith(QLatin1String("0.")))
        T.remove(0, 1);
    return T.replace(QLatin1Char('.'), QLatin1Char(','));
}

double ClampScale(double Scale) { return std::isfinite(Scale) ? qBound(double(MinScale), Scale, double(MaxScale)) : 100; }

double StoredScale(const QVariant& Value)
{
    const double D = ReadNumberParam(Value, 0);
    // An unreadable value arrives as 0 too and means 100, while a stored 5 is lifted to 10.
    return D == 0 ? 100 : ClampScale(D);
}

int ClampAALevel(const QVariant& Value, int Default)
{
    const double D = ReadNumberParam(Value, std::numeric_limits<double>::quiet_NaN());
    if (!std::isfinite(D))
        return qBound(0, Default, 4);
    // Limits come before rounding, so a huge value never reaches lround; 3.5 gives 4.
    return D < 0 ? 0 : D > 4 ? 4 : int(std::lround(D));
}

int AutoUpdateCheckState(const QVariant& Value)
{
    // The fallback -1 matches no case, so an unreadable value ends as undecided.
    switch (ReadIntParam(Value, -1)) {
    case 1: return 0;
    case 2: return 2;
    default: return 1;
    }
}

const QStringList& DictKindKeys()
{
    // Position is the only link to DictKindCaptions: index 11 is "nip" here and "NIPy" there. A
    // key added, removed or moved needs the same change in the captions.
    static const QStringList Keys = {
        "nazwisko", "imie1", "data_ur", "urzadSkarb", "woj", "powiat", "gmina", "ulica", "miejsc",
        "kod_p", "poczta", "nip", "nip_pesel", "data", "nazwisko_imie1", "pesel", "rodz_dok_osob_slownie",
        "dowOsob", "obywatelstwo", "bank", "konto_bank", "posiadacz_konta_bank", "adres", "imie_i_naz", "kraj",
    };
    return Keys;
}

const QStringList& DictKindCaptions()
{
    static const QStringList Captions = {
        QStringLiteral("Nazwiska"), QStringLiteral("Imiona"), QStringLiteral("Daty urodzenia"),
        QStringLiteral("Urzędy Skarbowe"), QStringLiteral("Województwa"), QStringLiteral("Powiaty"),
        QStringLiteral("Gminy"), QStringLiteral("Ulice"), QStringLiteral("Miejscowości"),
        QStringLiteral("Kody pocztowe"), QStringLiteral("Urzędy pocztowe"), QStringLiteral("NIPy"),
        QStringLiteral("Identyfikator NIP lub PESEL"), QStringLiteral("Daty"), QStringLiteral("Nazwiska z imionami"),
        QStringLiteral("PESEL"), QStringLiteral("Rodzaje dowodów tożsamości"), QStringLiteral("Serie i numery dowodów"),
        QStringLiteral("Obywatelstwa"), QStringLiteral("Banki"), QStringLiteral("Numery kont bankowych"),
        QStringLiteral("Nazwy kont bankowych"), QStringLiteral("Adresy"), QStringLiteral("Imiona z nazwiskami"),
        QStringLiteral("Kraj"),
    };
    return Captions;
}
