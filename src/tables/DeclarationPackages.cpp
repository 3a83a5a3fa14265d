/*
 * Reads the optional packages of the edition and serves the commands of the start panel's HTML
 * pages. ReadEditionPackages takes archives from memory and from the information package, has
 * their text members cut into lines and passes them to the readers, which fill the shared
 * OppPackage(), OppEditionFlags() and AddedOppKrs(). For the commands, ParseHtmlCommandArgs and
 * HtmlArg turn an argument text into named values, from which BpwDataText fills a document.
 * OppListItems stands apart and turns rows of the organisation list into links.
 */
#include "tables/DeclarationPackages.h"

#include "base/Cp1250.h"
#include "base/HTAFile.h"
#include "base/QelUtils.h"
#include "base/ZQF.h"
#include "tables/SpisOPP.h"
#include "formmodel/document/FormulDocs.h"
#include "formmodel/rules/TaxYearRules.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>

#include <cmath>

TOppEditionFlags& OppEditionFlags()
{
    static TOppEditionFlags flags;
    return flags;
}

namespace {

// A decimal number read up to its first wrong character ("12.50zł" is 12.50).
double leadingNumber(const QString& Text)
{
    QString digits;
    bool dot = false;
    const QString t = Text.trimmed();
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.isDigit() && c.unicode() < 128)
            digits += c;
        else if (c == QLatin1Char('.') && !dot) {
            // Only the first dot counts, so "1.2.3" gives 1.2; a comma ends the number, so "12,50"
            // gives 12.
            dot = true;
            digits += c;
        } else if (i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+')))
            digits += c;
        else
            break;
    }
    bool ok = false;
    const double value = digits.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

QStringList textLines(const QByteArray& Bytes)
{
    QString text = Cp1250ToWide(Bytes);
    // CR LF pairs go first; otherwise the next replacement would turn each into two breaks and add
    // empty lines.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Drops the empty piece after a final line break: "a\r\nb\r\n" gives two lines, and empty
    // input gives none. Further empty lines at the end stay, as ReadKrsLines goes by position.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

void ReadKrsLines(const QStringList& Lines)
{
    // The meaning of a line is its position: number, mode, field lock, limit. A missing line
    // switches its flag off, while the lower limit keeps its former value unless the fourth line
    // gives one.
    TOppPackage& package = OppPackage();
    TOppEditionFlags& flags = OppEditionFlags();
    package.FeaturedOppKrs = Lines.value(0).trimmed();
    package.OppExclusive = Lines.size() >= 2 && Lines.at(1) == QStringLiteral("wyłączność");
    package.NoRandomOpp = Lines.size() >= 2 && Lines.at(1) == QLatin1String("bezLosowaniaOPP");
    flags.FieldsLocked = Lines.size() >= 3 && Lines.at(2) == QStringLiteral("blokadaPólOPP");
    if (Lines.size() > 3 && ExtractNamePart(Lines.at(3)) == QLatin1String("dolnyLimitOPP")) {
        // The amount is stored in ten-thousandths, so 12.50 becomes 125000. The bound of 1e12
        // keeps the product under 1e16, well inside qint64.
        const double zloty = leadingNumber(ExtractValuePart(Lines.at(3)));
        // an amount beyond any 1 % the program could compute is no limit at all
        if (std::fabs(zloty) < 1e12) {
            package.OppLowerLimit = Currency::fromUnits(static_cast<qint64>(std::llround(zloty * 10000)));
            flags.LowerLimitGiven = true;
        }
    }
}

void ReadInfoExBytes(const QByteArray& Bytes)
{
    for (const QString& line : textLines(Bytes))
        if (ExtractNamePart(line) == QLatin1String("CelSzczegolowy")) {
            // 0xFF stands for a line break inside the one-line value
            QString value = ExtractValuePart(line);
            // 0x02D9 is the character that byte 0xFF becomes in code page 1250. It is replaced
            // only after the text was split, so the new breaks cannot cut the value.
            value.replace(QChar(0x02D9), QLatin1String("\r\n"));
            OppPackage().SpecificPurposeText = value;
            return;
        }
}

void ReadAddedOppBytes(const QByteArray& Bytes)
{
    QStringList& added = AddedOppKrs();
    // Each reading replaces the list, so numbers of an earlier one do not pile up.
    added.clear();
    for (const QString& line : textLines(Bytes))
        if (!line.trimmed().isEmpty())
            added << line.trimmed();
}

QString EditionInfoPackageFile()
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // completeBaseName() cuts only the last suffix: "tool.v1.exe" gives "tool.v1_html.zqf".
    return program.absolutePath() + QLatin1Char('/') + program.completeBaseName() + QStringLiteral("_html.zqf");
}

TPackageResult ReadEditionPackages(const QString& InfoPackageFile)
{
    TPackageResult result;
    // The portal has its own try block, so a damaged one does not keep the information package
    // from being read.
    if (QIODevice* portal = GetMemFile(QStringLiteral("portal.hta"))) {
        try {
            tHTAFile archive;
            archive.FileName = QStringLiteral("portal.hta");
            archive.LoadFromStream(portal);
            result.PortalMenu = archive.HasMember(QStringLiteral("index_menu.html"));
            if (archive.HasMember(QStringLiteral("dodajOPP.txt")))
                ReadAddedOppBytes(archive.Extract(QStringLiteral("dodajOPP.txt")));
        } catch (const std::exception&) {
            // the edition's extra pages are optional: a damaged archive only leaves them out
        }
    }
    if (InfoPackageFile.isEmpty() || !QFileInfo::exists(InfoPackageFile))
        return result;
    try {
        TZQFFile container(InfoPackageFile, false);
        container.Reset();
        QString name;
        if (container.Eof())
            return result;
        // The container's entries are told apart by order, not by name: the first is the
        // information archive, the second the welcome text.
        QBuffer first;
        first.open(QIODevice::ReadWrite);
        container.ReadNext(&first, name);
        if (first.size() > 0) {
            // Rewound so that the copy starts at the first byte, wherever ReadNext left the
            // position.
            first.seek(0);
            PutMemFile(QStringLiteral("infoTop.hta"), first);
            // Set before the archive is opened, so it stays true when a member cannot be read.
            result.InfoTop = true;
            // This inner try keeps a damaged first archive from stopping the second entry.
            try {
                tHTAFile archive;
                archive.FileName = QStringLiteral("infoTop.hta");
                archive.LoadFromStream(GetMemFile(QStringLiteral("infoTop.hta")));
                if (archive.HasMember(QStringLiteral("KRS.htm")))
                    ReadKrsLines(textLines(archive.Extract(QStringLiteral("KRS.htm"))));
                if (archive.HasMember(QStringLiteral("INFOEx.htm")))
                    ReadInfoExBytes(archive.Extract(QStringLiteral("INFOEx.htm")));
            } catch (const std::exception&) {
                // the edition's extra pages are optional: a damaged archive only leaves them out
            }
        }
        if (!container.Eof()) {
            QBuffer second;
            second.open(QIODevice::ReadWrite);
            container.ReadNext(&second, name);
            if (second.size() > 0) {
                second.seek(0);
                PutMemFile(QStringLiteral("odAutora.hta"), second);
                // A text of 10 bytes or fewer is still put in memory, but not reported.
                result.OdAutora = second.size() > 10;
            }
        }
    } catch (const std::exception&) {
        // the edition's extra pages are optional: a damaged archive only leaves them out
    }
    return result;
}

QList<QPair<QString, QString>> ParseHtmlCommandArgs(const QString& Args)
{
    QList<QPair<QString, QString>> items;
    QString item;
    bool quoted = false, any = false;
    // Closes the current item. Runs of separators and a lone "" add nothing, and an item without
    // "=" gets an empty value.
    const auto flush = [&] {
        if (any && !item.isEmpty())
            items.append({ExtractNamePart(item), item.contains(QLatin1Char('=')) ? ExtractValuePart(item) : QString()});
        item.clear();
        any = false;
    };
    for (qsizetype i = 0; i < Args.size(); ++i) {
        const QChar c = Args.at(i);
        // Quotes may open in the middle of an item and are dropped, while separators inside them
        // are kept: Tytul="a & b"&cmd=BPW gives Tytul with "a & b", then cmd with "BPW".
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < Args.size() && Args.at(i + 1) == QLatin1Char('"')) {
                    item += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                item += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char('&') || c.unicode() <= 32) {
            flush();
        } else {
            item += c;
            any = true;
        }
    }
    // The last item has no separator behind it; an unclosed quote makes the rest of the text one
    // item.
    flush();
    return items;
}

QString HtmlArg(const QList<QPair<QString, QString>>& Items, const QString& Name)
{
    // The first of several items with the same name wins.
    for (const auto& item : Items)
        if (item.first.compare(Name, Qt::CaseInsensitive) == 0)
            return item.second;
    return QString();
}

QStringList BpwDataText(const QString& Args)
{
    const QList<QPair<QString, QString>> items = ParseHtmlCommandArgs(Args);
    if (HtmlArg(items, QStringLiteral("cmd")) != QLatin1String("BPW"))
        return {};
    const auto value = [&](const char* Name) {
        QString v = HtmlArg(items, QString::fromLatin1(Name));
        // Only a quoted argument can still hold this text, since the parser splits an unquoted one
        // at "&".
        v.replace(QLatin1String("&nbsp;"), QLatin1String(" "), Qt::CaseInsensitive);
        for (QChar& c : v)  // a quoted argument may hold line breaks: never a line of its own
            if (c.unicode() < 32)
                c = QLatin1Char(' ');
        return v;
    };
    TDoc doc;
    doc.SetSymbol(QStringLiteral("BPW5_1"));
    doc.SetAlias(QStringLiteral("BPW"));
    // every value goes through the writer's quoting: no argument adds a line of its own
    doc.SetText(1, value("Nazwa"));
    // The second name line, like the second title line below, is set only when given; the other
    // fields are set even when empty.
    if (!HtmlArg(items, QStringLiteral("Nazwa2")).isEmpty())
        doc.SetText(2, value("Nazwa2"));
    doc.SetText(4, value("Konto"));
    doc.SetText(11, value("Tytul"));
    if (!HtmlArg(items, QStringLiteral("Tytul2")).isEmpty())
        doc.SetText(12, value("Tytul2"));
    QStringList lines;
    doc.AppendDataText(lines);
    return lines;
}

QString OppListItems(TSpisOPP& List, const QString& PageText, int Count)
{
    TSpisOPP& list = List;
    // The filter is not put back afterwards, so the caller's List stays changed.
    list.SetFilter(QString());
    QString html;
    int made = 0;
    for (int i = 0; i < list.GetLines().size(); ++i) {
        // Both are searched as plain substrings. An empty string occurs in any text, so a row
        // without a number or name is left out.
        const QString krs = list.GetKRS(i), name = list.GetNazwa(i);
        if (PageText.contains(krs) || PageText.contains(name))
            continue;
        // The two-argument arg() fills both places in one pass, so a "%1" inside a name stays as
        // it is.
        html += QStringLiteral("<li><a href=\"cmd:spisopp.krs%1\">%2</a></li>")
                    .arg(krs.toHtmlEscaped(), name.toHtmlEscaped());
        // Only rows that were added count towards Count, not the skipped ones.
        if (Count > 0 && ++made >= Count)
            break;
    }
    return html;
}
