// xsdgen [--format] SCHEMA DEFINITION
//
// Builds the declaration XML of a schema and a definition whose values and conditions are
// literals: "-" (empty content), a word in double quotes (for a date element a date,
// "1970-01-31", or a date and time, "2013-04-30T12:00:00"), a whole number, a number with "."
// as decimal point; conditions empty, or starting with "0" or "1". An element "P_n" with an
// empty value text is treated as a field of a return, of which there is none here. Anything
// else is a finding. Included and imported schema files are looked up by file name in the
// schema's folder only.
//
// The XML goes to standard output (with --format the indented copy), each finding line to
// standard error. Exit status: 0 without findings, 1 with findings, 2 when the definition
// cannot be read or a named file is missing.

#include "base/QelError.h"
#include "efiling/core/DigxDefinition.h"
#include "efiling/core/QelXSDXML.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cstdio>

namespace {

void printLine(FILE* to, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
    std::fputc('\n', to);
}

std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly) || file.size() > MaxXmlInputSize)
        return std::nullopt;
    return file.readAll();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool format = args.removeAll(QStringLiteral("--format")) > 0;
    if (args.size() != 2) {
        printLine(stderr, QStringLiteral("Użycie: xsdgen [--format] SCHEMAT DEFINICJA"));
        return 2;
    }
    const QFileInfo schema(args[0]);
    if (!schema.isFile()) {
        printLine(stderr, QStringLiteral("Brak pliku %1").arg(args[0]));
        return 2;
    }
    const std::optional<QByteArray> definition = readFile(args[1]);
    if (!definition) {
        printLine(stderr, QStringLiteral("Nie można odczytać pliku %1").arg(args[1]));
        return 2;
    }

    QStringList findings;
    TQelXSDXML generator;
    try {
        ReadDefinitionStream(generator, *definition);
    } catch (const EQelError& e) {
        printLine(stderr, e.message());
        return 2;
    }
    const QDir folder = schema.absoluteDir();
    generator.Active = true;
    generator.XSDFileName = schema.fileName();
    generator.OnGetXSDStream = [&folder](TQelXSDXML*, const QString& url, std::optional<QByteArray>& stream) {
        const QString name = url.mid(url.lastIndexOf(u'/') + 1);
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'\\'))
            return;
        stream = readFile(folder.filePath(name));
    };
    generator.OnErrors = [&findings](TXSDClass*, const QString&, TXSDClass*, int, const QStringList& errors) {
        findings.append(errors);
    };
    generator.OnGetValue = [&findings](TXSDClass* sender, const QString& def, quint16, int, bool& use,
                                       QVariant& value) {
        use = true;
        const QString text = def.trimmed();
        QString upper = text.toUpper();
        if (upper.isEmpty() && sender->Name.startsWith(QLatin1String("P_")))
            upper = QStringLiteral("P") + sender->Name.mid(2);
        if (upper == QLatin1String("-")) {
            value = QString();
        } else if (upper.size() > 1 && upper[0] == u'P' && upper[1].isDigit()) {
            use = false; // a field of the return; there is no return here
        } else if (text.startsWith(u'"')) {
            QString word = text.mid(1);
            if (word.endsWith(u'"'))
                word.chop(1);
            value = word;
            // a date element takes a word written as a date ("1970-01-31") or a date and time
            // ("2013-04-30T12:00:00")
            const TXSDCheck check = XSDBuiltinType(sender->BaseType).Check;
            if (check == TXSDCheck::Date || check == TXSDCheck::DateTime || check == TXSDCheck::Time) {
                if (const QDate date = QDate::fromString(word, Qt::ISODate); date.isValid() && word.size() == 10)
                    value = date;
                else if (const QDateTime time = QDateTime::fromString(word, Qt::ISODate); time.isValid())
                    value = time;
                else
                    findings.append(QStringLiteral("%1: wartość \"%2\" nie jest datą; datę zapisz jako \"RRRR-MM-DD\", "
                                                   "datę z godziną jako \"RRRR-MM-DDTGG:MM:SS\".")
                                        .arg(sender->Name, word));
            }
        } else if (!text.isEmpty() && text[0].isDigit()) {
            bool ok = false;
            if (text.contains(u'.')) {
                const double d = QLocale::c().toDouble(text, &ok);
                if (ok)
                    value = d;
            } else {
                const qint64 i = text.toLongLong(&ok);
                if (ok)
                    value = i;
            }
            if (!ok) {
                findings.append(QStringLiteral("%1: wartość \"%2\" nie jest liczbą").arg(sender->Name, def));
                use = false;
            }
        } else if (!text.isEmpty()) {
            findings.append(QStringLiteral("%1: definicja wartości \"%2\" nie jest dosłowną wartością").arg(sender->Name, def));
            use = false;
        }
    };
    generator.OnGetCondition = [&findings](TXSDClass* sender, const QString& condition, int, bool& use) {
        const QString text = condition.trimmed();
        if (text.isEmpty())
            use = true;
        else if (text.startsWith(u'0') || text.startsWith(u'1'))
            use = text.startsWith(u'1');
        else {
            findings.append(QStringLiteral("%1: warunek \"%2\" nie jest dosłowną wartością")
                                .arg(sender->Name.isEmpty() ? sender->Kind : sender->Name, condition));
            use = false;
        }
    };

    QString xml;
    generator.GenerateXML(true, xml);
    const QByteArray out = (format ? generator.LogicalXMLBody : xml).toUtf8();
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
    // a finding whose message has its own full stop ends with one, not two
    for (const QString& f : std::as_const(findings))
        printLine(stderr, f.endsWith(QLatin1String("..")) ? f.chopped(1) : f);
    return findings.isEmpty() ? 0 : 1;
}
