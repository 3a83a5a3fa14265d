/*
 * Checks how a history of sendings is packed into one text value and read back, how authorising
 * data becomes an XML element that is put into a document and later replaced by a note, and how
 * gateway requests and replies are written and parsed. A history passes through three layers: a
 * record becomes a quoted comma list of key=value items, the records together become a second such
 * list, and that text is written as hexadecimal code page 1250 bytes. Decoding undoes the layers
 * in reverse and keeps the records it could read before any damage.
 */
#include "efiling/core/Authorisation.h"
#include "efiling/core/GatewayMessages.h"
#include "efiling/core/StatusHistory.h"

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/QelUtils.h"

#include <gtest/gtest.h>

namespace {

// Returns a fresh record on each call, so a test can alter its copy freely. The texts hold commas,
// quotes, line breaks and Polish letters, which the list quoting and the code page have to carry
// unchanged.
TStatusRecord sample()
{
    TStatusRecord r;
    r.Test = false;
    // The fraction .5625 is 9/16, which a double holds exactly, so the time can be compared with
    // plain equality after being written with 15 significant digits.
    r.DataCzas = 41380.5625;
    r.Identyfikator = QStringLiteral("8f0a6c1e2b3d4f5a6b7c8d9e0f1a2b3c");
    r.StatusNo = 200;
    r.StatusTx = QStringLiteral("Przetwarzanie dokumentu zakończone poprawnie, pobierz UPO");
    r.XML = QStringLiteral("<Deklaracja>\r\n  <Nazwa>\"Kowalska, Żaneta\" & syn</Nazwa>\r\n</Deklaracja>");
    r.CzyKorekta = 1;
    r.Uzasadnienie = QStringLiteral("Błąd w kwocie, \"poprawiono\"\nw poz. 45");
    // The reply is kept as bytes, not text: C5 BC is a valid UTF-8 letter, but the 81 and FF after
    // it are not valid UTF-8. Passing this field through a UTF-8 string would replace them and
    // break the round trip.
    r.UPO = QByteArray("<ns:status>200</ns:status><upo>\xc5\xbc\x81\xff\"x,y\"</upo>\r\n");
    return r;
}

} // namespace

TEST(StatusHistory, RoundTripsRecordsWithLineBreaksCommasQuotesAndReplyBytes)
{
    TStatusRecord pending = sample();
    pending.Test = true;
    pending.StatusNo.reset();
    pending.CzyKorekta = 0;
    pending.Uzasadnienie.clear();
    pending.UPO.clear();
    const TStatusHistory history{sample(), pending};

    bool lossless = false;
    const QString value = EncodeStatusHistory(history, &lossless);
    EXPECT_TRUE(lossless);
    EXPECT_EQ(value, value.toUpper());
    // Starts non-empty so that the check after decoding proves a successful read clears an old
    // message.
    QString problem = QStringLiteral("x");
    TStatusHistory back = DecodeStatusHistory(value, &problem);
    EXPECT_TRUE(problem.isEmpty());
    // Ends the test on a wrong count, because the indexing below would otherwise run past the end
    // of the vector.
    ASSERT_EQ(back.size(), 2U);
    // lower-case hexadecimal reads the same
    EXPECT_EQ(DecodeStatusHistory(value.toLower()), back);
    EXPECT_EQ(back[0], history[0]);
    // a status never read comes back as 0, as the data set reads an empty number
    EXPECT_EQ(back[1].StatusNo, 0);
    // Only the status differs, so unsetting it again lets one whole-record comparison cover the
    // remaining fields.
    back[1].StatusNo.reset();
    EXPECT_EQ(back[1], history[1]);
}

TEST(StatusHistory, WritesTheStoredFormExactly)
{
    TStatusRecord r;
    r.Identyfikator = QStringLiteral("abc");
    r.StatusTx = QStringLiteral("W toku");
    r.StatusNo = 301;
    const QString text = StatusRecordText(r);
    // An item containing a space is quoted as a whole, key included, which is why the time and the
    // status text have quotes and idRef has none. The time is affected even at zero, since its
    // sign position holds a space. Keys with empty values are still written.
    EXPECT_EQ(text, QStringLiteral("idRef=abc,\"czas= 0.00000000000000E+0000\",statusNo=301,\"statusTx=W toku\",test=0,"
                                   "XML=,CzyKorekta=0,Uzasadnienie=,UPO="));
    // The width is fixed at 23 characters: a sign or space, one digit, the point, 14 decimals, E,
    // the exponent's sign and four exponent digits.
    EXPECT_EQ(FormatStatusTime(41380.5625), QStringLiteral(" 4.13805625000000E+0004"));
    EXPECT_EQ(FormatStatusTime(-0.25), QStringLiteral("-2.50000000000000E-0001"));
    EXPECT_EQ(FormatStatusTime(0).size(), 23);
    // one record: the history's comma text quotes the record, then code page 1250 in hex
    const QString value = EncodeStatusHistory({r});
    // The record is itself one item of the outer list, so it is wrapped in quotes and each quote
    // inside it is doubled.
    EXPECT_EQ(value, BufferToHex(WideToCp1250(QLatin1Char('"') + QString(text).replace(QLatin1String("\""), QLatin1String("\"\"")) +
                                              QLatin1Char('"'))));
    EXPECT_EQ(EncodeStatusHistory({}), QString());
}

TEST(StatusHistory, ReadsOlderRecordsAndAnyRealTime)
{
    // the empty record of older versions is skipped; a five-line record lacks the later keys
    const QString older = QStringLiteral(
        "\"idRef=,\"\"czas= 0.00000000000000E+0000\"\",statusNo=0,statusTx=,test=0\","
        "\"idRef=X1,czas=41000.25,statusNo=200,\"\"statusTx=Przyjęto\"\",test=0\"");
    // The first record spans exactly five comma-separated pieces, numbered 0 to 4, so the section
    // call at the end of this test cuts out that record alone.
    const TStatusHistory h = DecodeStatusHistory(BufferToHex(WideToCp1250(older)));
    ASSERT_EQ(h.size(), 1U);
    EXPECT_EQ(h[0].Identyfikator, QStringLiteral("X1"));
    EXPECT_DOUBLE_EQ(h[0].DataCzas, 41000.25);
    EXPECT_EQ(h[0].StatusNo, 200);
    EXPECT_EQ(h[0].StatusTx, QStringLiteral("Przyjęto"));
    // A missing key reads as -1, which keeps "not recorded" apart from a stored 0.
    EXPECT_EQ(h[0].CzyKorekta, -1);
    EXPECT_TRUE(h[0].XML.isEmpty());
    EXPECT_TRUE(HasAcceptedSending(h));
    // the only-older-record value reads as an empty history
    EXPECT_TRUE(DecodeStatusHistory(BufferToHex(WideToCp1250(older.section(QLatin1Char(','), 0, 4)))).empty());
}

TEST(StatusHistory, DamagedValuesKeepWhatReadsAndSayWhy)
{
    const QString good = EncodeStatusHistory({sample()});
    struct Case {
        const char* name;
        QString value;
        size_t records;
        // True where decoding has to leave a message, which is independent of how many records it
        // returns.
        bool problem;
    };
    // Decoding stops at the first bad pair, so ZZ after a good value costs nothing already read,
    // while G0 in front of it loses the whole history. A lone last digit is reported, but the
    // record before it stays. A zero byte counts as the normal end of the text, so the comma and
    // letter after it (2C41) are dropped without a message. An unclosed quote still yields one
    // record and is not reported either.
    const Case cases[] = {
        {"bad pair at the end", good + QStringLiteral("ZZ41"), 1, true},
        {"odd digit count", good + QStringLiteral("4"), 1, true},
        {"bad pair at once", QStringLiteral("G0") + good, 0, true},
        {"zero byte ends the text", good + QStringLiteral("002C41"), 1, false},
        {"plain words", QStringLiteral("to nie jest historia"), 0, true},
        {"a record that is no list", BufferToHex(WideToCp1250(QStringLiteral("\"\"\"niedomknięty"))), 1, false},
    };
    for (const Case& c : cases) {
        QString problem;
        const TStatusHistory h = DecodeStatusHistory(c.value, &problem);
        EXPECT_EQ(h.size(), c.records) << c.name;
        EXPECT_EQ(!problem.isEmpty(), c.problem) << c.name << ": " << problem.toStdString();
    }
    // Unreadable values do not reject the record; each field falls back to its own default.
    const TStatusRecord broken = ParseStatusRecord(QStringLiteral("czas=jutro,statusNo=dwieście,CzyKorekta=tak"));
    EXPECT_EQ(broken.StatusNo, 0);
    EXPECT_EQ(broken.CzyKorekta, -1);
    EXPECT_EQ(broken.DataCzas, 0);
    // Starts at 1 so that the last check shows a failed read sets the output to 0. 1E+4000 lies
    // beyond the range of a double, and a NaN would not even compare equal to itself.
    double t = 1;
    EXPECT_FALSE(ReadStatusTime(QStringLiteral("1E+4000"), t));
    EXPECT_FALSE(ReadStatusTime(QStringLiteral("nan"), t));
    EXPECT_EQ(t, 0);
}

TEST(StatusHistory, ZeroCharactersNeverCutTheHistoryShort)
{
    TStatusRecord first = sample();
    // The length is given because the constructor would otherwise stop at the zero: 5 letters, the
    // zero and 2 letters make 8. A stored zero byte would end the text on reading and lose the
    // second record, so encoding leaves it out.
    first.UPO = QByteArray("przed\0po", 8);
    const TStatusHistory back = DecodeStatusHistory(EncodeStatusHistory({first, sample()}));
    ASSERT_EQ(back.size(), 2U);
    EXPECT_EQ(back[0].UPO, QByteArray("przedpo"));
    EXPECT_EQ(back[1], sample());
}

TEST(StatusHistory, AcceptedAndPendingCountOnlyProductionSendings)
{
    TStatusRecord test = sample();
    // The status is still 200, so the test flag alone must keep this record from counting as
    // accepted.
    test.Test = true;
    EXPECT_FALSE(HasAcceptedSending({test}));
    TStatusRecord pending = sample();
    for (int status : {102, 301, 302}) {
        pending.StatusNo = status;
        EXPECT_TRUE(HasPendingSending({test, pending})) << status;
        EXPECT_FALSE(HasAcceptedSending({pending})) << status;
    }
    pending.StatusNo = 401;
    EXPECT_FALSE(HasPendingSending({pending}));
    // One accepted record is enough, even when a refused one precedes it in the history.
    EXPECT_TRUE(HasAcceptedSending({pending, sample()}));
}

TEST(Authorisation, BuildsTheElementFromTheExports)
{
    // The stray spaces are deliberate: values are trimmed, and those around the hyphen in the
    // surname are removed.
    const std::map<QString, TScriptVariant> exports{
        {QStringLiteral("NIP"), TScriptVariant(QStringLiteral("  1234563218 "))},
        {QStringLiteral("PESEL"), TScriptVariant(QStringLiteral("80010112345"))},
        {QStringLiteral("IMIE1"), TScriptVariant(QStringLiteral(" Żaneta "))},
        {QStringLiteral("NAZWISKO"), TScriptVariant(QStringLiteral("Kowalska  -  Nowak & <Syn>"))},
        {QStringLiteral("DATAUR"), TScriptVariant::OfDate(29221)},  // 1 January 1980
    };
    const TAuthorisingData d = AuthorisingDataFromExports(exports, Currency::fromUnits(1234567));
    // With both numbers present only NIP is written. The amount is held in ten-thousandths, so
    // 1234567 units are 123.4567 and come out as 123.46. The second argument turns XML escaping
    // on; without it the surname goes in raw.
    EXPECT_EQ(AuthorisingElement(d, true),
              QStringLiteral("<podp:DaneAutoryzujace xmlns:podp=\"http://e-deklaracje.mf.gov.pl/Repozytorium/Definicje/Podpis/\">"
                             "<podp:NIP>1234563218</podp:NIP><podp:ImiePierwsze>Żaneta</podp:ImiePierwsze>"
                             "<podp:Nazwisko>Kowalska-Nowak &amp; &lt;Syn&gt;</podp:Nazwisko>"
                             "<podp:DataUrodzenia>1980-01-01</podp:DataUrodzenia><podp:Kwota>123.46</podp:Kwota>"
                             "</podp:DaneAutoryzujace>"));
    EXPECT_TRUE(AuthorisingElement(d, false).contains(QStringLiteral("<podp:Nazwisko>Kowalska-Nowak & <Syn></podp:Nazwisko>")));

    TAuthorisingData noNip = d;
    // A NIP of spaces alone counts as absent, so PESEL takes its place.
    noNip.NIP = QStringLiteral("   ");
    EXPECT_TRUE(AuthorisingElement(noNip, true).contains(QStringLiteral("<podp:PESEL>80010112345</podp:PESEL>")));
    noNip.PESEL.clear();
    EXPECT_FALSE(AuthorisingElement(noNip, true).contains(QStringLiteral("PESEL")));
    EXPECT_FALSE(AuthorisingElement(noNip, true).contains(QStringLiteral("NIP")));

    // Amounts are rounded to two places with halves going up: 50 units are 0.005 and give 0.01,
    // while 49 give 0.00. The text uses a point and no thousands separator.
    for (const auto& [units, text] : std::vector<std::pair<qint64, const char*>>{
             {0, "0.00"}, {15000, "1.50"}, {1234500000, "123450.00"}, {50, "0.01"}, {49, "0.00"}, {-15000, "-1.50"}})
        EXPECT_EQ(AuthorisingAmountText(Currency::fromUnits(units)), QLatin1String(text)) << units;

    // a missing or empty date of birth is refused with a Polish message
    for (const TScriptVariant& bad : {TScriptVariant(), TScriptVariant(QStringLiteral("wczoraj")), TScriptVariant::OfDate(0)}) {
        // Works on a copy so that the date is the only bad value in each pass. Day 0 is treated as
        // an empty date, not as a real one.
        auto e = exports;
        e[QStringLiteral("DATAUR")] = bad;
        EXPECT_THROW(AuthorisingDataFromExports(e, Currency()), EQelError);
    }
}

TEST(Authorisation, InsertsBeforeTheRootEndAndIsNeverKept)
{
    TAuthorisingData d;
    d.NIP = QStringLiteral("1234563218");
    d.BirthDate = QDate(1970, 5, 6);
    d.Amount = Currency::fromZloty(98765);
    const QString element = AuthorisingElement(d, true);
    QString xml = QStringLiteral("<Deklaracja><Naglowek/></Deklaracja>");
    ASSERT_TRUE(InsertAuthorisingElement(xml, element));
    EXPECT_EQ(xml, QStringLiteral("<Deklaracja><Naglowek/>") + element + QStringLiteral("</Deklaracja>"));
    // A self-closing root has no end tag to insert before, so the call returns false and must
    // leave the document untouched.
    QString none = QStringLiteral("<Inna/>");
    EXPECT_FALSE(InsertAuthorisingElement(none, element));
    EXPECT_EQ(none, QStringLiteral("<Inna/>"));

    // The note takes the element's exact place, and the rest of the document stays as it was.
    const QString kept = RemoveAuthorisation(xml);
    EXPECT_FALSE(kept.contains(QStringLiteral("98765")));
    EXPECT_EQ(kept, QStringLiteral("<Deklaracja><Naglowek/>") + QString::fromUtf8(kAuthorisationNote) + QStringLiteral("</Deklaracja>"));
    // indented copies and an element cut short lose the amount too
    const QString indented = QStringLiteral("<Deklaracja>\r\n  <podp:DaneAutoryzujace xmlns:podp=\"x\">\r\n    <podp:Kwota>98765.00</podp:Kwota>\r\n"
                                            "  </podp:DaneAutoryzujace>\r\n</Deklaracja>");
    EXPECT_FALSE(RemoveAuthorisation(indented).contains(QStringLiteral("98765")));
    // The last 40 characters are the root's end tag (13), the element's end tag (24) and 3 more
    // from the end tag of the amount. The amount is therefore still in the input, but the element
    // never closes, and removal must not depend on finding its end.
    EXPECT_FALSE(RemoveAuthorisation(xml.left(xml.size() - 40)).contains(QStringLiteral("98765")));
}

TEST(GatewayMessages, EnvelopesAreTheGatewaysOwn)
{
    // Compared byte for byte, so a change in spacing, attribute order or prefixes fails here.
    EXPECT_EQ(SendUnsignDocumentEnvelope("QUJD"),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
                         "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:ns1=\"urn:sendUnsignDocument\" "
                         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                         "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
                         "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body>"
                         "<ns1:sendUnsignDocument><param0 xsi:type=\"xsd:string\">QUJD</param0></ns1:sendUnsignDocument>"
                         "</SOAP-ENV:Body></SOAP-ENV:Envelope>"));
    // The id is escaped so that markup inside it stays text and cannot close the parameter early.
    const QByteArray upo = RequestUPOEnvelope(QStringLiteral("id</param0><x>&"));
    EXPECT_TRUE(upo.contains("xmlns:ns1=\"urn:requestUPO\""));
    EXPECT_TRUE(upo.contains("<ns1:requestUPO><param0 xsi:type=\"xsd:string\">id&lt;/param0&gt;&lt;x&gt;&amp;</param0></ns1:requestUPO>"));
}

TEST(GatewayMessages, RepliesReadWhatTheyHoldAndNothingElse)
{
    struct Case {
        const char* name;
        QByteArray reply;
        // Says that a complete status element was found, not that its content was a usable number.
        bool hasStatus;
        int status;
        const char* text;
        const char* refId;
    };
    // Text that is no number, or one too large for an int, gives status 0 with HasStatus still
    // true. A start tag without a later end tag counts as no status, yet a complete refId beside
    // it is still read. The binary row needs its explicit length to get past the leading zero; 16
    // includes the literal's own terminator. Each invalid UTF-8 byte becomes one replacement
    // character.
    const Case cases[] = {
        {"whole", "<ns:refId>ab12</ns:refId><ns:status>300</ns:status><ns:statusOpis>Dokument w trakcie przetwarzania, sprawdź wynik "
                  "następnej weryfikacji dokumentu</ns:statusOpis>",
         true, 300, "Dokument w trakcie przetwarzania, sprawdź wynik następnej weryfikacji dokumentu", "ab12"},
        {"status no number", "<ns:status>abc</ns:status>", true, 0, "", ""},
        {"status overflow", "<ns:status>99999999999999</ns:status>", true, 0, "", ""},
        {"truncated", "<ns:refId>ab12</ns:refId><ns:status>20", false, 0, "", "ab12"},
        {"end before start", "</ns:status><ns:status>200", false, 0, "", ""},
        {"binary", QByteArray("\0\xff\xfe<ns:status>\0", 16), false, 0, "", ""},
        {"bad utf-8", "<ns:statusOpis>\xff\xfe</ns:statusOpis>", false, 0, "\xef\xbf\xbd\xef\xbf\xbd", ""},
        {"empty", "", false, 0, "", ""},
    };
    for (const Case& c : cases) {
        const TGatewayReply r = ParseGatewayReply(c.reply);
        EXPECT_EQ(r.HasStatus, c.hasStatus) << c.name;
        EXPECT_EQ(r.StatusNo, c.status) << c.name;
        EXPECT_EQ(r.StatusText, QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(r.RefId, QString::fromUtf8(c.refId)) << c.name;
    }
}
