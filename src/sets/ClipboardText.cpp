/*
 * Builds the clipboard texts for a set and for field lines, and checks them when they come back.
 * Both readers split through ClipboardLines and judge by the first lines; a refusal fills Error
 * and leaves the caller's list empty. PositionPastedLines and PastedDataText then fit field lines
 * to the fields of the receiving document.
 */
#include "sets/ClipboardText.h"

#include "sets/DeclarationFile.h"

#include <QRegularExpression>

QStringList ClipboardLines(const QString& Text)
{
    if (Text.isEmpty())
        return {};
    // CR LF must come first in the pattern: otherwise "a\r\nb" would split twice and gain an empty
    // line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = Text.split(breaks);
    // Just one empty line goes: "a\r\n" gives {a}, but "a\r\n\r\n" gives {a, ""}.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

QString ClipboardTextOf(const QStringList& Lines)
{
    QString text;
    for (const QString& line : Lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

QString SetClipboardText(const QStringList& SetLines)
{
    return ClipboardTextOf(QStringList{QString::fromLatin1(SavedDedicationId)} + SetLines);
}

bool ReadSetClipboardText(const QString& Text, QStringList& SetLines, QString& Error)
{
    SetLines.clear();
    Error.clear();
    QStringList lines = ClipboardLines(Text);
    if (lines.isEmpty()) {
        Error = QStringLiteral("Nie ma danych w schowku!");
        return false;
    }
    if (lines.constFirst() != QLatin1String(SavedDedicationId)) {
        Error = QStringLiteral("Dane w schowku nie są przeznaczone dla tego programu!");
        return false;
    }
    lines.removeFirst();
    SetLines = lines;
    return true;
}

bool ReadFieldClipboardText(const QString& Text, QStringList& Lines, QString& Error)
{
    Error.clear();
    Lines = ClipboardLines(Text);
    // Compared in upper case because the header is also written "[FormulData]"; the identifier, in
    // contrast, must match exactly.
    if (!Lines.isEmpty() && Lines.constFirst().toUpper() == QLatin1String("[FORMULDATA]"))
        return true;
    if (Lines.size() >= 2 && Lines.at(0) == QLatin1String(SavedDedicationId) &&
        Lines.at(1).toUpper() == QLatin1String(BeginDataLine))
        Error = QStringLiteral("Dane w schowku mają format do importu formularzy. \n"
                               "Jeśli chcesz importować formularze wybierz \"Pliki / Importuj\".");
    else
        Error = QStringLiteral("Dane w schowku nie mają formatu danych dla formularzy");
    // Cleared last, since the choice of message above still reads the lines.
    Lines.clear();
    return false;
}

QStringList PositionPastedLines(const QStringList& Selected, const QStringList& Keys, int Start)
{
    if (Start < 0 || Start >= Keys.size())
        Start = 0;
    QStringList lines;
    lines.reserve(Selected.size());
    qsizetype at = Start;
    for (const QString& line : Selected) {
        // a line without a value (the "[FormulData]" header) takes no field
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // With Keys {A, B} and Start 1, "x=1" and "y=2" give "B=1" and an empty line. The cut is
        // at the first "=", so a value may itself contain "=".
        lines << (at < Keys.size() ? Keys.at(at) + QLatin1Char('=') + line.mid(eq + 1) : QString());
        ++at;
    }
    return lines;
}

QStringList PastedDataText(const QStringList& Lines, bool ExtSymbols)
{
    QStringList text{QStringLiteral("[PARAM]")};
    if (ExtSymbols)
        text << QStringLiteral("EXTSYMBOLS=1");
    return text << QStringLiteral("[FORMULDATA]") << Lines;
}
