// Build-time tool: packs one text definition into its definition project.
//
//   defpack <SYMBOL>.def <project file> <date yyyy-MM-dd>
//
// The definition is UTF-8 in the repository; the project holds it in code page 1250, so a
// character that code page lacks stops the build with the file and line named. The project
// is a Zqf container with one scrambled, compressed text entry named after the symbol:
// the block header ".DIG_V_1.0.0#D=<date>##" on its first line, the definition after it.
// Every line is packed as it stands, comments included, so that line numbers in messages
// about a definition match its source.

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/ZQF.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cstdio>

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "defpack: %s\n", message.toUtf8().constData());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return fail(QStringLiteral("usage: defpack <SYMBOL>.def <project file> <yyyy-MM-dd>"));
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    const QString date = QString::fromLatin1(argv[3]);
    if (!QDate::fromString(date, QStringLiteral("yyyy-MM-dd")).isValid())
        return fail(QStringLiteral("not a date: %1").arg(date));
    const QString symbol = QFileInfo(source).completeBaseName();
    if (!QRegularExpression(QStringLiteral("^[A-Za-z0-9_]{1,40}$")).match(symbol).hasMatch())
        return fail(QStringLiteral("%1: the file name is no form symbol").arg(source));

    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: %2").arg(source, file.errorString()));
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QList<QByteArray> rawLines = bytes.split('\n');

    QStringList lines{QStringLiteral(".DIG_V_1.0.0#D=%1##").arg(date)};
    for (qsizetype n = 0; n < rawLines.size(); ++n) {
        QByteArray raw = rawLines[n];
        if (n == rawLines.size() - 1 && raw.isEmpty())
            break;  // the line feed that ends the file
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString where = QStringLiteral("%1:%2").arg(source).arg(n + 1);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString line = utf8.decode(raw);
        if (utf8.hasError())
            return fail(QStringLiteral("%1: the line is not UTF-8").arg(where));
        if (!IsCp1250Text(line)) {
            for (const QChar c : line)
                if (!IsCp1250Text(QString(c)))
                    return fail(QStringLiteral("%1: the character U+%2 \"%3\" has no place in code page 1250")
                                    .arg(where)
                                    .arg(c.unicode(), 4, 16, QLatin1Char('0'))
                                    .arg(c));
        }
        lines.append(line);
    }

    try {
        TZQFFile project(target, true);
        // a fixed id: the same definition always packs to the same project
        project.FileId = symbol + QLatin1Char('-') + QString(date).remove(QLatin1Char('-'));
        project.Rewrite();
        QString entry;
        project.AddStrings(&lines, true, QStringLiteral("C"), false, entry, symbol);
        project.Flush();
    } catch (const EQelError& e) {
        return fail(QStringLiteral("%1: %2").arg(target, e.message()));
    }
    return 0;
}
