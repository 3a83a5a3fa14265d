/*
 * Runs single values through the XSD-driven XML generator and checks both the Polish messages it
 * raises and the text it writes. A table row names a base type, its facets and a value; a small
 * schema is built around them, the generator runs on it, and the messages and the text of E come
 * back for comparison. Rejected values are compared on their text too, because a finding does not
 * keep a value out of the document. The last test leaves the tables to check complete finding
 * lines and the null element error.
 */
#include "XsdTestSupport.h"

#include "TestSupport.h"
#include "base/Currency.h"
#include "base/QelError.h"

#include <gtest/gtest.h>

namespace {

// What one generator run gave for E. An empty text is ambiguous: the element may have been written
// empty or not found at all, so rows expecting "" do not tell these apart.
struct Outcome {
    QStringList messages;
    QString text; // the element's text in the document
};

// Generates <R><E>value</E></R> where E has a named simple type restricting Base with Facets
// (or, with Base empty, the type attribute given in Facets).
Outcome validate(const QString& base, const QString& facets, const QVariant& value)
{
    ScriptedUi ui;
    // With a base, E refers to T and the facets go into T's restriction. Without one, the facets
    // string holds attributes for E itself, such as type="xsd:date" or fixed="PL", and T is left
    // unreferenced.
    const QString element = base.isEmpty() ? QStringLiteral("<xsd:element name=\"E\" %1/>").arg(facets)
                                           : QStringLiteral("<xsd:element name=\"E\" type=\"T\"/>");
    // The three-argument arg() fills all the markers in one pass, so a percent sign inside a facet
    // is not taken for a marker. Chained arg() calls would not give that guarantee.
    XsdHarness h(SchemaText(QStringLiteral("<xsd:element name=\"R\"><xsd:complexType><xsd:sequence>%1</xsd:sequence>"
                                           "</xsd:complexType></xsd:element>"
                                           "<xsd:simpleType name=\"T\"><xsd:restriction base=\"%2\">%3</xsd:restriction>"
                                           "</xsd:simpleType>")
                                .arg(element, base, base.isEmpty() ? QString() : facets)));
    // The answer is stored as a QVariant and keeps its C++ type, which matters because the
    // validator judges the type as well as the content. The answer and the binding of R.E to it
    // must both be in place before Run.
    h.Answers[QStringLiteral("v")] = value;
    h.Value(QStringLiteral("R.E"), QStringLiteral("v"));
    h.Run();
    const QString body = h.Body();
    // The text is cut straight out of the serialized body, so any escaped characters would stay
    // escaped. The offset 3 is the length of the opening tag; if that exact tag is not found, the
    // text stays empty.
    const qsizetype from = body.indexOf(QLatin1String("<E>"));
    Outcome o{h.Messages(), QString()};
    if (from >= 0)
        o.text = body.mid(from + 3, body.indexOf(QLatin1String("</E>")) - from - 3);
    return o;
}

struct Row {
    const char* base;
    const char* facets;
    // The literal's type is part of the case: 5 is reported as "Integer", qint64(12) as "Int64"
    // and quint16 as "Word". Changing 12 to 12.0 in a table tests something else.
    QVariant value;
    const char* message; // "" for none
    const char* text;
};

// Builds a fresh schema and generator run for each row, so no state passes between rows. The
// expectations are non-fatal, so one failing row does not hide the later ones.
void runRows(const std::vector<Row>& rows)
{
    for (const Row& r : rows) {
        const Outcome o = validate(QString::fromUtf8(r.base), QString::fromUtf8(r.facets), r.value);
        // Adds base, facets and value to the failure output, since the line number alone would be
        // the same for all rows.
        SCOPED_TRACE(std::string(r.base) + " " + r.facets + " " + r.value.toString().toStdString());
        // A non-empty message must be the only one: the comparison is with a one-item list, so a
        // second finding for the same value fails the row as well.
        if (*r.message)
            EXPECT_EQ(o.messages, QStringList{QString::fromUtf8(r.message)});
        else
            EXPECT_TRUE(o.messages.isEmpty()) << o.messages.join(u'|').toStdString();
        EXPECT_EQ(o.text, QString::fromUtf8(r.text));
    }
}

// Wraps raw Currency units, of which 10000 make one: 12345678 is 1234.5678, which has too many
// decimals for two fraction digits, while 12345000 is 1234.5 and fits.
QVariant amount(qint64 units)
{
    return QVariant::fromValue(Currency::fromUnits(units));
}

} // namespace

TEST(XmlValidator, Decimals)
{
    // Shared by the rows whose point is the handling of two decimals; rows on other facets spell
    // out their own.
    const char* fd2 = "<xsd:fractionDigits value=\"2\"/>";
    // Surplus decimals raise a finding and the text is rounded away from zero: 1234.561 gives
    // 1234.57 and -1234.561 gives -1234.57, where ordinary rounding would give .56. A tiny excess
    // such as 0.00001 is still a finding but is written 0.00. Without fractionDigits ten decimals
    // are written. Text is trimmed and parsed with a dot, so "12,5" fails and passes through
    // unchanged. An integer variant is refused even when its value would fit.
    runRows({
        {"xsd:decimal", fd2, 1234.5, "", "1234.50"},
        {"xsd:decimal", fd2, 1234.567, "Ilość cyfr po przecinku przekracza 2.", "1234.57"},
        {"xsd:decimal", fd2, 1234.561, "Ilość cyfr po przecinku przekracza 2.", "1234.57"},
        {"xsd:decimal", fd2, -1234.561, "Ilość cyfr po przecinku przekracza 2.", "-1234.57"},
        {"xsd:decimal", fd2, 0.00001, "Ilość cyfr po przecinku przekracza 2.", "0.00"},
        {"xsd:decimal", fd2, amount(12345678), "Ilość cyfr po przecinku przekracza 2.", "1234.57"},
        {"xsd:decimal", fd2, amount(12345000), "", "1234.50"},
        {"xsd:decimal", fd2, QStringLiteral(" 7.1 "), "", "7.10"},
        {"xsd:decimal", "<xsd:fractionDigits value=\"0\"/>", 12.5, "Oczekiwana liczba bez cyfr po przecinku.", "13"},
        {"xsd:decimal", "", 2.5, "", "2.5000000000"},
        {"xsd:decimal", fd2, QStringLiteral("12,5"), "Nieprawidłowa wartość", "12,5"},
        {"xsd:decimal", fd2, qint64(12), "Nieprawidłowy typ \"Int64\". Oczekiwany typ zmiennoprzecinkowy.", "12"},
        {"xsd:decimal", "<xsd:totalDigits value=\"5\"/><xsd:fractionDigits value=\"2\"/>", 12345.67, "Ilość cyfr przekracza 5",
         "12345.67"},
        {"xsd:decimal", "<xsd:totalDigits value=\"4\"/><xsd:fractionDigits value=\"0\"/>", 12345.0, "Ilość cyfr przekracza 4",
         "12345"},
        {"xsd:decimal", "<xsd:minInclusive value=\"0\"/><xsd:fractionDigits value=\"2\"/>", -1.0, "Wartość jest mniejsza od 0",
         "-1.00"},
        {"xsd:decimal", "<xsd:minExclusive value=\"0\"/>", 0.0, "Wartość jest mniejsza lub równa 0", "0.0000000000"},
        {"xsd:decimal", "<xsd:maxExclusive value=\"100\"/><xsd:fractionDigits value=\"0\"/>", 100.0,
         "Wartość jest większa lub równa 100", "100"},
        {"xsd:decimal", "<xsd:maxInclusive value=\"99.5\"/><xsd:fractionDigits value=\"1\"/>", 99.6, "Wartość jest większa od 99.5",
         "99.6"},
        {"xsd:decimal", "<xsd:maxInclusive value=\"abc\"/><xsd:fractionDigits value=\"1\"/>", 1.0, "Nieprawidłowa wartość", "1.0"},
    });
}

TEST(XmlValidator, Integers)
{
    // Bounds are worded as exclusive limits, so inclusive ones appear shifted by one: maxInclusive
    // 10 is reported as "less than 11", and the byte minimum -128 as "greater than -129".
    // 5000000000 does not fit in 32 bits and gets the general invalid value message instead of the
    // short type's limit. Numeric text and quint16 are type errors here, while int and qint64 are
    // accepted.
    runRows({
        {"xsd:short", "", qint64(40000), "Liczba musi być mniejsza od 32768", "40000"},
        {"xsd:short", "", qint64(5000000000LL), "Nieprawidłowa wartość", "5000000000"},
        {"xsd:byte", "", -129, "Liczba musi być większa od -129", "-129"},
        {"xsd:byte", "<xsd:enumeration value=\"1\"/><xsd:enumeration value=\"2\"/>", 3,
         "Element musi przyjąć jedną z wartości: 1, 2", "3"},
        {"xsd:byte", "<xsd:enumeration value=\"1\"/><xsd:enumeration value=\"2\"/>", qint64(2), "", "2"},
        {"xsd:int", "<xsd:minExclusive value=\"0\"/>", 0, "Liczba musi być większa od 0", "0"},
        {"xsd:int", "<xsd:maxExclusive value=\"10\"/>", 10, "Liczba musi być mniejsza od 10", "10"},
        {"xsd:int", "<xsd:maxInclusive value=\"10\"/>", 11, "Liczba musi być mniejsza od 11", "11"},
        {"xsd:int", "", QStringLiteral("5"), "Nieprawidłowy typ \"String\". Oczekiwany typ całkowity.", "5"},
        {"xsd:unsignedShort", "", QVariant::fromValue<quint16>(5), "Nieprawidłowy typ \"Word\". Oczekiwany typ całkowity.", "5"},
        {"xsd:positiveInteger", "", 0, "Liczba musi być większa od 0", "0"},
    });
}

TEST(XmlValidator, TextsLengthsAndPatterns)
{
    // Patterns within one restriction are alternatives: "DE" fails the first but matches the
    // second, so it passes. Schema regex syntax differs from the usual one, hence the rows for
    // class subtraction, the name classes \i and \c, and a dollar sign that is a plain character.
    // Blank text counts as empty after trimming, and then only the emptiness message is raised,
    // even with an exact length given. A number is refused as text, yet passes where it equals the
    // enumeration value.
    runRows({
        // A minimum does not stop the maximum from being checked.
        {"xsd:string", "<xsd:minLength value=\"1\"/><xsd:maxLength value=\"5\"/>", QStringLiteral("abcdefgh"),
         "Ilość znaków tekstu nie może przekraczać 5 znak/ów", "abcdefgh"},
        {"xsd:string", "<xsd:length value=\"2\"/>", QStringLiteral("abc"), "Tekst musi mieć dokładnie 2 znak/ów", "abc"},
        {"xsd:string", "<xsd:minLength value=\"1\"/><xsd:length value=\"2\"/>", QStringLiteral(" "), "Tekst nie może być pusty", ""},
        // a token is measured with its blanks collapsed, as the schema measures it
        {"xsd:token", "<xsd:maxLength value=\"3\"/>", QStringLiteral("a   b"), "", "a   b"},
        {"xsd:string", "<xsd:minLength value=\"1\"/>", QStringLiteral("  "), "Tekst nie może być pusty", ""},
        {"xsd:string", "<xsd:minLength value=\"3\"/>", QStringLiteral("ab"),
         "Ilość znaków tekstu nie może być mniejsza niż 3 znak/ów", "ab"},
        {"xsd:string", "<xsd:maxLength value=\"3\"/>", QStringLiteral("abcd"), "Ilość znaków tekstu nie może przekraczać 3 znak/ów",
         "abcd"},
        {"xsd:string", "<xsd:maxLength value=\"3\"/>", QStringLiteral("żółw"), "Ilość znaków tekstu nie może przekraczać 3 znak/ów",
         "żółw"},
        {"xsd:string", "<xsd:pattern value=\"[0-9]{3}\"/>", QStringLiteral("12a"),
         "Tekst 12a zawiera nieprawidłowe znaki lub jest zapisany w nieprawidłowym formacie. Wymagany format to:[0-9]{3} ", "12a"},
        // A pattern must match the whole text.
        {"xsd:string", "<xsd:pattern value=\"[0-9]{3}\"/>", QStringLiteral("1234"),
         "Tekst 1234 zawiera nieprawidłowe znaki lub jest zapisany w nieprawidłowym formacie. Wymagany format to:[0-9]{3} ", "1234"},
        {"xsd:string", "<xsd:minLength value=\"1\"/><xsd:pattern value=\"[0-9]{3}\"/>", QStringLiteral("x123"),
         "Tekst x123 zawiera nieprawidłowe znaki lub jest zapisany w nieprawidłowym formacie. Wymagany format to:[0-9]{3} ", "x123"},
        {"xsd:string", "<xsd:pattern value=\"[0-9]+\"/>", QStringLiteral(""), "Brak wartości", ""},
        {"xsd:string", "<xsd:pattern value=\"(\"/>", QStringLiteral("x"), "Nieprawidłowy \"xs:pattern\" (", "x"},
        {"xsd:string", "<xsd:pattern value=\"P[A-KM-Z]\"/><xsd:pattern value=\"[A-OQ-Z][A-Z]\"/>", QStringLiteral("DE"), "", "DE"},
        {"xsd:string", "<xsd:pattern value=\"\\d{2}-\\d{3}\"/>", QStringLiteral("00-950"), "", "00-950"},
        {"xsd:string", "<xsd:pattern value=\"[a-z-[aeiou]]+\"/>", QStringLiteral("a"),
         "Tekst a zawiera nieprawidłowe znaki lub jest zapisany w nieprawidłowym formacie. Wymagany format to:[a-z-[aeiou]]+ ", "a"},
        {"xsd:string", "<xsd:pattern value=\"\\i\\c*\"/>", QStringLiteral("Nazwa_1"), "", "Nazwa_1"},
        {"xsd:string", "<xsd:pattern value=\"a$\"/>", QStringLiteral("a$"), "", "a$"},
        {"xsd:string", "<xsd:pattern value=\"a$\"/>", QStringLiteral("ab"),
         "Tekst ab zawiera nieprawidłowe znaki lub jest zapisany w nieprawidłowym formacie. Wymagany format to:a$ ", "ab"},
        // Line breaks and tabs: blanks in a string, removed in the other text types.
        {"xsd:string", "", QStringLiteral(" a\tb\r\nc "), "", "a b c"},
        {"xsd:token", "", QStringLiteral("a\tb\nc"), "", "abc"},
        {"xsd:string", "", 5, "Nieprawidłowy typ \"Integer\". Oczekiwany typ tekstowy.", "5"},
        {"xsd:string", "<xsd:enumeration value=\"18\"/>", QStringLiteral("17"),
         "Wartość elementu różna od wartości pojedyćczego elementu enumeration 18", "17"},
        {"xsd:string", "<xsd:enumeration value=\"18\"/>", 18, "", "18"},
    });
}

TEST(XmlValidator, DatesYearsAndOtherTypes)
{
    // One value with both a date and a time part feeds several types below, showing that each
    // writes only its own part: 2012-05-01, 12:30:05 or 2012.
    const QDateTime noon(QDate(2012, 5, 1), QTime(12, 30, 5));
    // The zero date counts as empty and gets its own message, although it also lies before the
    // 1900 minimum. Inclusive year limits are shifted as for integers: minimum 1900 reads "later
    // than 1899". A year may come from a date, an int or text, but not from a qint64. An
    // unsupported type such as duration yields a finding and no text.
    runRows({
        {"xsd:date", "<xsd:minInclusive value=\"1900-01-01\"/>", TQelXSDXML::ZeroDate(), "Data nie może być pusta", "1899-12-30"},
        {"xsd:date", "<xsd:minInclusive value=\"1900-01-01\"/>", QDate(1899, 1, 1), "Data musi być późniejsza od 1900-01-01",
         "1899-01-01"},
        {"xsd:date", "<xsd:maxInclusive value=\"2012-12-31\"/>", QDate(2013, 1, 1), "Data musi być wczesniejsza od 2012-12-31",
         "2013-01-01"},
        {"xsd:date", "<xsd:maxExclusive value=\"2013-01-01\"/>", QDate(2013, 1, 1), "Data nie może być późniejsza od 2013-01-01",
         "2013-01-01"},
        {"xsd:date", "<xsd:minExclusive value=\"2012-01-01\"/>", QDate(2012, 1, 1), "Data nie może być wcześniejsza od 2012-01-01",
         "2012-01-01"},
        {"xsd:date", "", noon, "", "2012-05-01"},
        {"xsd:date", "", QStringLiteral("2012-05-01"), "Nieprawidłowy typ \"String\". Oczekiwany typ \"DataCzas\".", "2012-05-01"},
        {"xsd:dateTime", "", noon, "", "2012-05-01 12:30:05"},
        {"xsd:time", "", noon, "", "12:30:05"},
        {"xsd:gYear", "", noon, "", "2012"},
        {"xsd:gYear", "<xsd:minInclusive value=\"1900\"/>", QStringLiteral("1899"), "Rok musi być późniejszy od 1899r", "1899"},
        {"xsd:gYear", "<xsd:maxInclusive value=\"2030\"/>", 2031, "Rok musi być wcześniejszy od 2031r", "2031"},
        {"xsd:gYear", "", qint64(2012),
         "Nieprawidłowy typ \"Int64\". Oczekiwany typ \"DataCzas\", \"Word\", \"Integer\" lub tekstowy.", "2012"},
        {"xsd:gMonth", "<xsd:maxExclusive value=\"13\"/>", 13, "Miesiąc musi być wcześniejszy od 13r", "13"},
        {"xsd:boolean", "", true, "", "1"},
        {"xsd:boolean", "", QStringLiteral("1"), "Nieprawidłowy typ", "1"},
        {"xsd:duration", "", QStringLiteral("P1D"), "Niezaimplementowany typ danej", ""},
        // An element typed directly with a built-in type is validated as text.
        {"", "type=\"xsd:date\"", QDate(2012, 5, 1), "Nieprawidłowy typ \"Date\". Oczekiwany typ tekstowy.", "2012-05-01"},
        {"", "fixed=\"PL\"", QStringLiteral("DE"), "Wartość elementu różna od wartości fixed PL", "DE"},
        {"", "fixed=\"PL\"", QStringLiteral("PL"), "", "PL"},
    });
}

TEST(XmlValidator, FindingLinesAndNilElement)
{
    ScriptedUi ui;
    // A and B share one type and one answer, so their findings can differ only through the path
    // and the documentation, which A alone has.
    XsdHarness h(SchemaText(QStringLiteral(
        "<xsd:element name=\"R\"><xsd:complexType><xsd:sequence>"
        "<xsd:element name=\"A\" type=\"TK\"><xsd:annotation><xsd:documentation>Kwota podatku</xsd:documentation>"
        "</xsd:annotation></xsd:element>"
        "<xsd:element name=\"B\" type=\"TK\"/></xsd:sequence></xsd:complexType></xsd:element>"
        "<xsd:simpleType name=\"TK\"><xsd:restriction base=\"xsd:string\"><xsd:maxLength value=\"1\"/></xsd:restriction>"
        "</xsd:simpleType>")));
    h.Answers[QStringLiteral("v")] = QStringLiteral("xy");
    h.Value(QStringLiteral("R.A"), QStringLiteral("v")).Value(QStringLiteral("R.B"), QStringLiteral("v"));
    h.Run();
    // Pins the whole line: the description part is left out entirely for B, and elements are
    // reported in document order.
    EXPECT_EQ(h.Findings, (QStringList{QStringLiteral("Nazwa: element, R.A, Opis: Kwota podatku, Wartość: xy, Nr Wywołania: 0 "
                                                      "Komunikat: Ilość znaków tekstu nie może przekraczać 1 znak/ów."),
                                       QStringLiteral("Nazwa: element, R.B, Wartość: xy, Nr Wywołania: 0 Komunikat: Ilość znaków "
                                                      "tekstu nie może przekraczać 1 znak/ów.")}));

    QVariant v = QStringLiteral("x");
    QString text;
    try {
        // Called directly on the generator, because a run from a schema supplies an element. A
        // null one must raise EQelError; returning normally reaches ADD_FAILURE.
        h.Gen.ValidateElementValue(nullptr, v, text);
        ADD_FAILURE();
    } catch (const EQelError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Wystąpił błąd w kodzie programu: W ValidateElementValue parametr AElement=nil"));
    }
}
