/*
 * Takes a generated return through one sending to e-Deklaracje and keeps its status history up to
 * date. MaySend puts the questions that can stop a sending. SendReturn then settles the way of
 * signing, hands the XML over, and on a usable identifier stores a history row before it polls the
 * status. PollStatus, reached from SendReturn or from CheckStatus for an identifier already known,
 * looks rows up by identifier and changes them in the shared history. Each stored change passes
 * through record, which tells the windows, writes the history into the current return and tries to
 * save the declaration. Dialogs, the report and the network are reached only through the
 * interfaces passed in, so the order of steps here is the whole procedure.
 */
#include "efiling/sending/SendingRun.h"

#include "base/QelUtils.h"
#include "base/Seams.h"
#include "efiling/core/Authorisation.h"
#include "efiling/core/QelXSDXML.h"
#include "formmodel/document/FormulData.h"

#include <QDateTime>
#include <QLocale>

namespace {

// The XML text decoding of the readable copy (each throughout, in this order).
QString readableXml(QString Text)
{
    // The ampersand goes first, so its result is seen by the later replacements: "&amp;lt;"
    // becomes "&lt;" here and "<" further down. Moving this line to the end would leave such text
    // as "&lt;".
    Text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    Text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    Text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    Text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    Text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    // the XML declaration is not shown
    if (Text.startsWith(QLatin1String("<?xml"))) {
        // The whole first line goes, not only the declaration. A text that starts with a
        // declaration and has no line break therefore comes back empty.
        const qsizetype eol = Text.indexOf(QLatin1Char('\n'));
        Text = eol < 0 ? QString() : Text.mid(eol + 1);
    }
    return Text;
}

// Counts the attachments directly under Main whose symbol matches exactly; another version of the
// same form has another symbol and is not counted. Each comparison adds 0 or 1.
int attachmentsOf(TFormulData* Main, const char* Symbol)
{
    int n = 0;
    for (int i = 0; i < Main->SubDataCount(); ++i)
        n += Main->GetSubData(i)->FormSymbol == QLatin1String(Symbol);
    return n;
}

} // namespace

// Returns an empty string when the identifier can be used, otherwise the Polish reason to show.
// The identifier is stored and used later to ask for the status, so it is checked before any
// history row is made.
QString CheckSendingIdentifier(const QString& IdRef)
{
    if (IdRef.isEmpty())
        return QStringLiteral("Odpowiedź systemu e-Deklaracje nie zawiera identyfikatora danych.");
    // The limit itself still passes; only a longer identifier is refused.
    if (IdRef.size() > kMaxSendingIdentifier)
        return QStringLiteral("Identyfikator danych w odpowiedzi systemu e-Deklaracje jest za długi (%1 znaków, dopuszczalne %2).")
            .arg(IdRef.size())
            .arg(kMaxSendingIdentifier);
    // Accepts the printable ASCII characters 0x21 to 0x7E without the three that have a meaning in
    // XML markup. Spaces, line breaks and Polish letters are refused, wherever they stand.
    for (const QChar c : IdRef)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('&'))
            return QStringLiteral("Identyfikator danych w odpowiedzi systemu e-Deklaracje jest nieczytelny (niedozwolone znaki).");
    return QString();
}

QString SendingModeCaption(bool Test)
{
    return Test ? QStringLiteral("Wysyłanie danych do TESTOWEGO systemu e-Deklaracje") : QStringLiteral("Wysyłanie deklaracji do US...");
}

// Serial is the date and time as a number, the form in which DataCzas is kept in the history.
QString StatusTimeText(double Serial)
{
    return NumberToDateTime(Serial).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Collects what has to be told before sending, judged from one document: a Notice only informs, a
// Question and a Refusal are marked as such for the caller to act on. Nothing is shown here, and
// an empty list means there is nothing to tell.
std::vector<TSendNotice> SendNoticesOf(TFormulData* Data)
{
    std::vector<TSendNotice> out;
    // A document that has main data is judged by its own symbol alone and returns here. The
    // attachment counts below are made only for documents without main data, so a set is covered
    // by calling this for its attachments as well as its returns.
    if (Data->MainDataCount() != 0) {
        if (Data->FormSymbol == QLatin1String("UPL1_1"))
            out.push_back({TSendNotice::Notice,
                           QStringLiteral("W zestawie formularzy jest załączone upoważnienie UPL-1.\nNależy pamiętać aby "
                                          "wydrukowane i podpisane upoważnienie UPL-1 dostarczyć do Urzędu przynajmniej 1 "
                                          "dzień przed wysłaniem zeznania do systemu e-Deklaracje!")});
        if (Data->FormSymbol == QLatin1String("SSER_2"))
            out.push_back({TSendNotice::Refusal,
                           QStringLiteral("UWAGA ! W zestawie formularzy jest załącznik SSE-R(2).\nPonieważ od 14 stycznia "
                                          "obowiązuje inna wersja SSE-R zeznanie nie może zostać wysłane.")});
        return out;
    }
    // The two counts are independent, so one return can give both questions. Two PITM_5
    // attachments give none, the third does; for SSER_2 the second one already does.
    if (Data->FormSymbol == QLatin1String("PIT36_18")) {
        if (attachmentsOf(Data, "PITM_5") >= 3)
            out.push_back({TSendNotice::Question,
                           QStringLiteral("UWAGA ! Do zeznania PIT-36 załączono więcej niż 2 załączniki PIT/M. Obecnie system "
                                          "e-Deklaracji Min.Fin. nie przyjmuje więcej niż 2 załączniki PIT/M! Wysłanie "
                                          "zeznania nie może być poprawie zrealizowane!")});
        if (attachmentsOf(Data, "SSER_2") >= 2)
            out.push_back({TSendNotice::Question,
                           QStringLiteral("UWAGA ! Do zeznania PIT-36 załączono dwie deklaracje SSE-R. Program umożliwia "
                                          "wysłanie tylko jednej deklaracji SSE-R załączonej do zeznania PIT-36!")});
    }
    if (Data->FormSymbol == QLatin1String("P28_16A") && attachmentsOf(Data, "P28A_13") >= 2)
        out.push_back({TSendNotice::Question,
                       QStringLiteral("UWAGA ! Do zeznania PIT-28 załączono więcej niż jeden załaczniki PIT-28/A. Obecnie "
                                      "system e-Deklaracji Min.Fin. przyjmuje tylko jeden załącznik PIT-28/A! Wysłanie "
                                      "zeznania nie może być poprawie zrealizowane!")});
    return out;
}

TSendingRun::TSendingRun(TSendingQuestions& Questions, TSendingWindows& Windows, TStatusHistory& History)
    : m_questions(Questions), m_windows(Windows), m_history(History)
{
}

// Gives an empty name when there is no current return, so messages can be built without checking
// for it.
QString TSendingRun::shortName() const
{
    return CurrentReturn ? CurrentReturn->GetShortCaption(false) : QString();
}

// Line goes on as it is, with the HTML tags the callers put in it. Nothing is escaped here, which
// is why identifiers, status texts and errors from the service are escaped where the line is
// built.
void TSendingRun::report(const QString& Line)
{
    m_questions.Report(Line);
}

int TSendingRun::message(const QString& Text, const QString& Caption, int Flags)
{
    return m_questions.MessageBox(Text, Caption, Flags);
}

// Makes a changed history row lasting: first the windows, then the return's own data, then the
// declaration file. Without a current return only the windows are told, since there is nothing to
// write the history into.
void TSendingRun::record(int Row)
{
    m_windows.HistoryChanged(Row);
    if (!CurrentReturn)
        return;
    // A false result here means that some characters were stored as "?", not that the history was
    // lost, so the work goes on to the save.
    if (!SaveStatusHistory(CurrentReturn, m_history))
        report(QStringLiteral("<b><font color=\"Red\">Niektórych znaków historii wysyłek nie można zapisać; zapisano je jako "
                              "\"?\".</font></b>"));
    // Set before the save is tried, so it stays true when SaveDeclaration fails and tells that the
    // return now holds history data.
    DataRecorded = true;
    // SaveDeclaration is optional; when it is not set, the history stays in the return and no
    // failure is reported.
    if (!SaveDeclaration || SaveDeclaration())
        return;
    // the set is saved again when the dialog closes; until then the identifier lives only here
    const QString id = Row >= 0 && Row < int(m_history.size()) ? m_history[size_t(Row)].Identyfikator : QString();
    report(QStringLiteral("<b><font color=\"Red\">Nie udało się zapisać pliku zeznania z identyfikatorem wysłanych danych "
                          "%1.</font></b>")
               .arg(id.toHtmlEscaped()));
    // The report gets a line for each failed save, but the message box appears once per run. A
    // poll can call record several times, and a box each time would hold it up.
    if (m_saveFailedTold)
        return;
    m_saveFailedTold = true;
    message(QStringLiteral("Nie udało się zapisać pliku zeznania z identyfikatorem wysłanych danych:\n%1\n\nProszę zanotować "
                           "identyfikator i zapisać zeznanie, gdy tylko będzie to możliwe. Bez niego nie można sprawdzić "
                           "statusu wysłanych danych.")
                .arg(id),
            QStringLiteral("UWAGA!"), MB::OK | MB::ICONERROR);
}

// Puts the questions in turn and stops at the first one not answered with Yes. It only decides and
// changes nothing, so it can be asked again after the user has corrected the data.
bool TSendingRun::MaySend(const QDate& Deadline, const QDate& Today)
{
    if (HasAcceptedSending(m_history) && !IsCorrectionReturn &&
        message(QStringLiteral("To zeznanie było już wysłane i przyjęte przez system e-Deklaracje! W celu ponownego "
                               "wysłania należy najlepiej jest utworzyć korektę zeznania.\n\nCzy mimo tego ponownie "
                               "wysłać zeznanie?"),
                QStringLiteral("UWAGA !"), MB::YESNO | MB::ICONQUESTION | MB::DEFBUTTON2) != ID::YES)
        return false;
    // Unlike the question above, this one is put for corrections too, since a pending sending can
    // be doubled by either kind.
    if (HasPendingSending(m_history) &&
        message(QStringLiteral("Ten dokument był już wcześniej wysłany i oczekuje na akceptację przez "
                               "e-Deklaracje!\n\nCzy mimo tego wysłać ponownie?"),
                QStringLiteral("UWAGA !"), MB::YESNO | MB::ICONQUESTION | MB::DEFBUTTON2) != ID::YES)
        return false;
    // Asked only on the very day of the deadline: with a deadline of 30 April it appears on 30
    // April, not on the 29th or on 1 May. An invalid date means no deadline is known and skips the
    // question, and so does a correction.
    if (!IsCorrectionReturn && Deadline.isValid() && Deadline == Today &&
        message(QStringLiteral("Dzisiaj (") + QLocale().toString(Today, QLocale::LongFormat).trimmed() +
                    QStringLiteral(") mija termin składania zeznania! W systemie e-Deklaracje za datę złożenia "
                                   "zeznania uważa się datę wydania Urzędowego Potwierdzenia Odbioru.\n") +
                    QStringLiteral("Na wydanie \"UPO\" system e-Deklaracje ma 24 godziny. Może okazać się, że nie "
                                   "zostanie wydane w terminie!\n") +
                    QStringLiteral("Proszę rozwazyć wysłanie Pocztą Polską papierowej wersji zeznania.\n\n") +
                    QStringLiteral("Czy wysłać zeznanie do systemu e-Deklaracje?"),
                QStringLiteral("UWAGA!"), MB::YESNO | MB::ICONQUESTION) != ID::YES)
        return false;
    // A correction needs its reason, because recordOutcome stores it with the row. A reason made
    // of spaces counts as empty, and there is no way to go on without one.
    if (IsCorrectionReturn && CorrectionReason.trimmed().isEmpty()) {
        message(QStringLiteral("Nie wpisano przyczyny składania korekty. Proszę uzupełnić!"), QStringLiteral("UWAGA!"),
                MB::OK | MB::ICONERROR);
        return false;
    }
    return true;
}

// Runs one sending from the generated XML to the closing report line. Two texts travel side by
// side: xml, which is transmitted, and logical, which is shown and, without the authorising data,
// kept. MaySend is not called from here, so the caller has to ask it first.
void TSendingRun::SendReturn(const TReturnXml& Generated, TSendingGateway& Gateway)
{
    const bool test = Gateway.test();
    // the generator's text is sent as it is; the readable copy is shown and kept
    QString xml = Generated.XML;
    QString logical = readableXml(Generated.LogicalXML);
    report(QStringLiteral("Trwa podpisywanie danych i wysyłanie."));

    bool unsignedSending = false;
    // From here on both texts may hold the authorising data. A false result means the user has
    // already been told why, so nothing more is reported.
    if (!chooseSigning(Generated, test, xml, logical, unsignedSending))
        return;
    const TSendOutcome out = transmit(xml, logical, unsignedSending, Gateway);
    xml.clear();
    // what is kept never holds the authorising data
    const QString kept = RemoveAuthorisation(logical);
    logical.clear();
    if (!recordOutcome(out, kept, Gateway))
        return;
    report(test ? QStringLiteral("<b><u>KONIEC wysyłania danych zeznania: ") + shortName() +
                      QStringLiteral(" do <font color=\"Red\">TESTOWEGO</font> systemu e-Deklaracje.</u></b>")
                : QStringLiteral("<b><u>KONIEC wysyłania danych zeznania: ") + shortName() +
                      QStringLiteral(" do systemu e-Deklaracje.</u></b>"));
}

// The way of signing when the return may go without a qualified signature: the authorising
// data go into both texts for an unsigned sending. False when the sending stops here.
bool TSendingRun::chooseSigning(const TReturnXml& Generated, bool test, QString& xml, QString& logical, bool& unsignedSending)
{
    TFormulData* R = CurrentReturn;
    // The presence of this export decides, its value is not read. Without it the user is not
    // asked, and the return goes the signed way with both texts unchanged.
    const auto exported = Generated.Exports.find(QStringLiteral("JESTBEZPODPISU"));
    if (exported != Generated.Exports.end()) {
        const auto description = Generated.Exports.find(QStringLiteral("OPISBEZPODPISU"));
        Currency amount;
        // The dialog gets the description, if there is one, and whether the return is a joint one;
        // a missing OnGetSposobOpodatkowania handler counts as not joint. The amount is handed
        // over for the dialog to fill and is used only for an unsigned sending.
        const TSendingWindows::TSigning signing =
            m_windows.AskSigning(description == Generated.Exports.end() ? QString() : ScriptValueToText(description->second),
                                 OnGetSposobOpodatkowania && OnGetSposobOpodatkowania(R) == kJointReturn, amount);
        if (signing == TSendingWindows::TSigning::Cancelled) {
            report(QStringLiteral("<b><font color=\"Red\">Wysłanie danych zostało przerwane przez użytkownika!</font></b>"));
            message(QStringLiteral("Wysłanie zeznania \"") + shortName() + QStringLiteral("\" zostało przerwane przez użytkownika!"),
                    SendingModeCaption(test), MB::OK | MB::ICONERROR);
            return false;
        }
        if (signing == TSendingWindows::TSigning::Unsigned) {
            // the amount lives only here, for this one sending
            const TAuthorisingData data = AuthorisingDataFromExports(Generated.Exports, amount);
            // Without the element to insert into, the data would go out with neither a signature
            // nor authorising data, so the sending ends here, before anything is transmitted.
            if (!InsertAuthorisingElement(xml, AuthorisingElement(data, true))) {
                const QString why = QStringLiteral("W danych XML zeznania \"%1\" brak elementu Deklaracja; nie można dodać danych "
                                                   "autoryzujących. Zeznanie nie zostało wysłane.")
                                        .arg(shortName());
                report(QStringLiteral("<b><font color=\"Red\">%1</font></b>").arg(why.toHtmlEscaped()));
                message(why, SendingModeCaption(test), MB::OK | MB::ICONERROR);
                return false;
            }
            // The readable text gets its own form of the element, chosen by the false flag, and is
            // laid out again after the insertion. SendReturn takes the element out before the text
            // is stored.
            InsertAuthorisingElement(logical, AuthorisingElement(data, false));
            logical = TQelXSDXML::FormatXML(logical, true, true);
            unsignedSending = true;
        }
    }
    return true;
}

// Performs the transfer by one of two ways and brings both to the same TSendOutcome, which
// recordOutcome then interprets. Nothing is recorded or reported here.
TSendingRun::TSendOutcome TSendingRun::transmit(const QString& xml, const QString& logical, bool unsignedSending,
                                                TSendingGateway& Gateway)
{
    TSendOutcome Out;
    const bool test = Gateway.test();
    if (unsignedSending) {
        // The wizard decides when to run the callback that does the transfer. The callback fills
        // Out by reference and copies the error text back, so that the wizard can show it while it
        // is still open.
        const bool sent = m_windows.RunUnsignedWizard(xml.toUtf8(), logical, test, [&](QString& Error) {
            int statusNo = 0;
            Out.Ok = Gateway.SendUnsigned(xml.toUtf8(), Out.IdRef, statusNo, Out.StatusText, Out.Response, Out.ErrorText);
            Error = Out.ErrorText;
            return Out.Ok;
        });
        // When the wizard ends without a sending, anything left by an attempt inside it is
        // cleared. The three empty texts are what recordOutcome recognises as a broken-off
        // sending; a leftover ErrorText would turn it into a failed one.
        if (!sent) {
            Out.Ok = false;
            Out.IdRef.clear();
            Out.StatusText.clear();
            Out.ErrorText.clear();
        }
    } else {
        // The signed way gives back only an identifier and a status text, so Response and
        // ErrorText stay empty in this case.
        Out.Ok = m_windows.SendSigned(xml, logical, Out.IdRef, Out.StatusText);
    }
    return Out;
}

// The identifier recorded and its status polled, or the user told why the sending failed.
// False when the sending was broken off (no closing line in the report then).
bool TSendingRun::recordOutcome(const TSendOutcome& Out, const QString& kept, TSendingGateway& Gateway)
{
    const bool test = Gateway.test();
    // Checked only for a successful answer with an identifier. An empty one is left out on purpose
    // of the check's own message, because it has a separate branch below with the service's status
    // text and full answer.
    const QString badIdentifier = Out.Ok && !Out.IdRef.isEmpty() ? CheckSendingIdentifier(Out.IdRef) : QString();
    if (Out.Ok && !Out.IdRef.isEmpty() && badIdentifier.isEmpty()) {
        // StatusNo stays unset until the first status is read, which tells a row that was only
        // sent from one whose status is known.
        TStatusRecord rec;
        rec.DataCzas = DateTimeToNumber(Now());
        rec.Test = test;
        rec.Identyfikator = Out.IdRef;
        rec.StatusTx = Out.StatusText;
        rec.XML = kept;
        rec.CzyKorekta = IsCorrectionReturn ? 1 : 0;
        rec.Uzasadnienie = IsCorrectionReturn ? CorrectionReason : QString();
        m_history.push_back(rec);
        // on disk before anything else is asked or shown
        record(int(m_history.size()) - 1);
        QString pollError;
        // A failed poll takes nothing back: the row with its identifier is already stored, and the
        // status can be read later through CheckStatus. The method still returns true, so the
        // closing line is written.
        if (!PollStatus(Gateway, Out.IdRef, pollError)) {
            // the reason the transfer gave, when it gave one (a dropped connection, a time-out)
            const QString reason = pollError.isEmpty() ? QString() : QStringLiteral("\n\n") + pollError;
            report(QStringLiteral("<b><font color=\"Red\">Wystąpił nieznany błąd w czasie odczytywania numeru statusu !</font></b>"));
            if (!pollError.isEmpty())
                report(QStringLiteral("<font color=\"Red\">%1</font>").arg(pollError.toHtmlEscaped()));
            message(QStringLiteral("Wystapił nieznany błąd w czasie odczytywania numeru statusu !") + reason, SendingModeCaption(test),
                    MB::OK | MB::ICONINFORMATION);
        }
    } else if (Out.Ok && !badIdentifier.isEmpty()) {
        // answered, but with nothing the status could ever be asked for with: not sent as far
        // as the program can tell
        report(QStringLiteral("<b><font color=\"Red\">Wysłanie danych zeznania nie powiodło się !</font></b>"));
        report(QStringLiteral("<font color=\"Red\">%1</font>").arg(badIdentifier.toHtmlEscaped()));
        // The answer is cut to its first 4096 bytes before decoding, so a long reply does not
        // flood the report.
        report(QStringLiteral("Pełna odpowiedź z serwera e-Deklaracje: \"%1\"").arg(QString::fromUtf8(Out.Response.left(4096)).toHtmlEscaped()));
        message(QStringLiteral("Wysłanie zeznania \"") + shortName() + QStringLiteral("\" nie powiodło się !\n\n") + badIdentifier +
                    QStringLiteral("\nDane nie zostały zapisane jako wysłane; prawdopodobnie należy powtórzyć wysłanie danych."),
                SendingModeCaption(test), MB::OK | MB::ICONERROR);
    } else if (Out.Ok) {
        // answered without an identifier: nothing to record, the sending has to be repeated
        report(QStringLiteral("Wystąpił nieznany problem z wysyłką danych (przeciążony serwer?). Brak identyfikatora danych.<br>"
                              "Prawdopodobnie należy powtórzyć wysłanie danych"));
        report(QStringLiteral("Status po wysłaniu dokumentu: \"%1\"").arg(Out.StatusText.toHtmlEscaped()));
        report(QStringLiteral("Pełna odpowiedź z serwera e-Deklaracje: \"%1\"").arg(QString::fromUtf8(Out.Response).toHtmlEscaped()));
        message(QStringLiteral("Wystąpił nieznany problem z wysyłką danych (przeciążony serwer?). Brak identyfikatora "
                               "danych.\n\nPrawdopodobnie należy powtórzyć wysłanie danych."),
                SendingModeCaption(test), MB::OK | MB::ICONERROR);
    } else if (Out.IdRef.isEmpty() && Out.StatusText.isEmpty() && Out.ErrorText.isEmpty()) {
        // Reached when there is no identifier, no status text and no error. For an unsigned
        // sending transmit has cleared them; a signed one never has an error text, so there the
        // other two decide.
        report(QStringLiteral("<b><font color=\"Red\">Wysłanie danych zostało przerwane!</font></b>"));
        message(QStringLiteral("Wysłanie zeznania \"") + shortName() + QStringLiteral("\" zostało przerwane!"), SendingModeCaption(test),
                MB::OK | MB::ICONERROR);
        return false;
    } else {
        report(QStringLiteral("<b><font color=\"Red\">Wysłanie danych zeznania nie powiodło się !</font></b>"));
        if (!Out.ErrorText.isEmpty())
            report(QStringLiteral("<font color=\"Red\">%1</font>").arg(Out.ErrorText.toHtmlEscaped()));
        message(QStringLiteral("Wysłanie zeznania \"") + shortName() + QStringLiteral("\" nie powiodło się !"), SendingModeCaption(test),
                MB::OK | MB::ICONERROR);
    }
    return true;
}

// Asks for the status until it is final, a request fails or five requests are made, then reports
// the result. The return value is that of the last request: a pending first answer followed by a
// dropped connection gives false, yet the first status stays in the history. The caller tells the
// user about the failure, with ErrorText as the reason.
bool TSendingRun::PollStatus(TSendingGateway& Gateway, const QString& IdRef, QString& ErrorText)
{
    const bool test = Gateway.test();
    const QString name = shortName();
    report(test ? QStringLiteral("<b><u>Zainicjowano odczytywanie statusu dokumentu %1 z <font color=\"Red\">TESTOWEGO</font> "
                                 "systemu e-Deklaracje danych zeznania: ")
                          .arg(IdRef.toHtmlEscaped()) + name + QStringLiteral("</u></b>")
                : QStringLiteral("<b><u>Zainicjowano odczytywanie statusu dokumentu %1 z systemu e-Deklaracje danych zeznania: ")
                          .arg(IdRef.toHtmlEscaped()) + name + QStringLiteral("</u></b>"));
    // Finds the first row with this identifier, or -1. Looking it up again each time avoids
    // relying on a position that was found before the history changed.
    const auto rowOf = [&] {
        for (size_t i = 0; i < m_history.size(); ++i)
            if (m_history[i].Identyfikator == IdRef)
                return int(i);
        return -1;
    };
    int status = 0;
    bool ok = false;
    {
        // The wait cursor lives only as long as this block, so it is gone before the message boxes
        // below open.
        TWaitCursor wait;
        // every status read is kept at once: a kill while the gateway is still processing
        // leaves the last status known
        for (int n = 1; n <= 5; ++n) {
            QString statusText;
            QByteArray upo;
            ok = Gateway.RequestUPO(IdRef, status, statusText, ErrorText, upo);
            if (!ok)
                break;
            int row = rowOf();
            // An identifier that the history does not hold gets a row of its own, dated with the
            // time of this query and without XML, so that its status has a place to be kept.
            if (row < 0) {
                TStatusRecord rec;
                rec.DataCzas = DateTimeToNumber(Now());
                rec.Test = test;
                rec.CzyKorekta = 0;
                rec.Identyfikator = IdRef;
                m_history.push_back(rec);
                row = int(m_history.size()) - 1;
            }
            // The reference is taken only after the possible push_back, which can move the rows
            // and leave an earlier reference dangling.
            TStatusRecord& rec = m_history[size_t(row)];
            // Compared before the fields are overwritten. On the first read StatusNo is unset and
            // so differs from any number, which makes the first status get saved; a second
            // identical answer is not written again.
            const bool changed = rec.StatusNo != status || rec.StatusTx != statusText || rec.UPO != upo;
            rec.StatusNo = status;
            rec.StatusTx = statusText;
            rec.UPO = upo;
            // Only acceptance by the live system marks the return as printed, never a test
            // sending. It is done before record, so the save made there already sees the mark.
            if (status == 200 && !test && CurrentReturn)
                CurrentReturn->SetPrinted(true);
            if (changed)
                record(row);
            if (!IsPendingStatus(status))
                break;
            Gateway.Pause(PollPauseMs);
        }
    }
    // The row found in the loop is gone with its scope. When ok is true a row exists, because each
    // successful request has made sure of it; only a failed request for an unknown identifier
    // leaves -1.
    const int row = rowOf();
    if (ok) {
        // Tells the windows even when the status did not change, since record was not called in
        // that case.
        m_windows.HistoryChanged(row);
        const QString caption = SendingModeCaption(test);
        // Still pending here means that the five requests were used up, so the user is asked to
        // read the status again later.
        if (IsPendingStatus(status)) {
            const QString where = test ? QStringLiteral("w <font color=\"Red\">TESTOWYM</font> systemie") : QStringLiteral("w systemie");
            report(QStringLiteral("<b><font color=\"Blue\">Status informuje że %1 e-Deklaracje trwa przetwarzanie przesłanych danych. "
                                  "Należy powtórzyć odbiór statusu w ciągu 24 godzin\".</font></b>")
                       .arg(where));
            message(QStringLiteral("Status informuje że %1 e-Deklaracje trwa przetwarzanie przesłanych danych.\nNależy "
                                   "powtórzyć odbiór statusu w ciągu 24 godzin.")
                        .arg(test ? QStringLiteral("w TESTOWYM systemie") : QStringLiteral("w systemie")),
                    caption, MB::OK | MB::ICONINFORMATION);
        } else if (status == 200 && test) {
            report(QStringLiteral("<b><font color=\"Green\">Status informuje że dokument został przetworzony poprawnie przez <font "
                                  "color=\"Red\">TESTOWY</font> system e-Deklaracje\".</font></b>"));
            message(QStringLiteral("Status informuje że dokument został poprawnie przetworzony przez TESTOWY system e-Deklaracje."),
                    caption, MB::OK | MB::ICONINFORMATION);
        } else if (status == 200) {
            report(QStringLiteral("<b><font color=\"Green\">Status informuje że dokument został przetworzony poprawnie. Można "
                                  "wydrukować \"Urzędowe Potwierdzenie Odbioru\".</font></b>"));
            // The receipt is offered only for a live acceptance; the test branch above ends with
            // information alone.
            if (message(QStringLiteral("Status informuje że dokument został przetworzony poprawnie.\nMożesz wydrukować "
                                       "\"Urzędowe Potwierdzenie Odbioru\"\n\nCzy otworzyć dokument Urzędowego Potwierdzenia "
                                       "Odbioru ? (Będzie potrzebny program Acrobat Reader)"),
                        caption, MB::YESNO | MB::ICONQUESTION) == ID::YES)
                m_windows.PrintReceipt(row);
        } else {
            // What is neither pending nor 200 is treated as a rejection.
            const QString system = test ? QStringLiteral("TESTOWY system") : QStringLiteral("system");
            const QString text = QStringLiteral("Status informuje że wystąpiły błędy! Dane nie zostały przyjęte przez %1 e-Deklaracje.").arg(system);
            report(QStringLiteral("<b><font color=\"Red\">%1</font></b>").arg(text));
            message(text, caption, MB::OK | MB::ICONERROR);
        }
    }
    // Runs after a failed request too, and then shows the last status stored for the identifier.
    if (row >= 0)
        ReportStatusDetails(m_history[size_t(row)], test);
    report((test ? QStringLiteral("<b><u>KONIEC odczytywania statusu z TESTOWEGO systemu e-Deklaracje danych zeznania: ")
                 : QStringLiteral("<b><u>KONIEC odczytywania statusu z systemu e-Deklaracje danych zeznania: ")) +
           name + QStringLiteral("</u></b>"));
    return ok;
}

// Reads the status of an identifier sent earlier and, unlike PollStatus alone, tells the user when
// the reading fails. The error is escaped for the report but not for the message box, which gets
// it as plain text.
bool TSendingRun::CheckStatus(TSendingGateway& Gateway, const QString& IdRef)
{
    QString error;
    if (PollStatus(Gateway, IdRef, error))
        return true;
    report(QStringLiteral("<b><font color=\"Red\">Wystąpił błąd \"%1\" przy odczytywaniu numeru statusu !</font></b>").arg(error.toHtmlEscaped()));
    message(QStringLiteral("Wystąpił błąd \"%1\" w czasie odczytywania numeru statusu !").arg(error), SendingModeCaption(Gateway.test()),
            MB::OK | MB::ICONINFORMATION);
    return false;
}

void TSendingRun::ReportStatusDetails(const TStatusRecord& Record, bool Test)
{
    report(QStringLiteral("<br>Odczytany status danych: "));
    report(QStringLiteral("Data i czas wysłania danych: <b>") + StatusTimeText(Record.DataCzas) + QStringLiteral("</b>"));
    report((Test ? QStringLiteral("Identyfikator danych TESTOWYCH: <b>") : QStringLiteral("Identyfikator danych: <b>")) +
           Record.Identyfikator.toHtmlEscaped() + QStringLiteral("</b>"));
    // The number is optional: a row whose status has not been read yet has none, and reading it
    // without this test would be undefined.
    if (Record.StatusNo)
        report(QStringLiteral("Numer statusu: <b>%1</b>").arg(*Record.StatusNo));
    report(QStringLiteral("Opis statusu: <b>") + Record.StatusTx.toHtmlEscaped() + QStringLiteral("</b><br>"));
}
