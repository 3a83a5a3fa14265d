// The values file of kvd2render and formqelhost (written by layoutcompare): per document a
// line [SYMBOL], then field=text lines, "\n" standing for a line break; # starts a comment.
#pragma once

#include <QFile>
#include <QString>

#include <utility>
#include <vector>

using TValuesDocuments = std::vector<std::pair<QString, std::vector<std::pair<QString, QString>>>>;

inline bool ReadValues(const QString& path, TValuesDocuments& docs, QString& err)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        err = QStringLiteral("nie można otworzyć pliku %1").arg(path);
        return false;
    }
    const QString text = QString::fromUtf8(f.readAll());
    int lineNo = 0;
    for (QString line : text.split(QLatin1Char('\n'))) {
        ++lineNo;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.trimmed().endsWith(QLatin1Char(']'))) {
            const QString t = line.trimmed();
            docs.push_back({t.mid(1, t.size() - 2).trimmed(), {}});
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || docs.empty()) {
            err = QStringLiteral("%1:%2: oczekiwano [symbol] lub pole=tekst").arg(path).arg(lineNo);
            return false;
        }
        QString value = line.mid(eq + 1);
        value.replace(QLatin1String("\\n"), QLatin1String("\n"));
        docs.back().second.emplace_back(line.left(eq).trimmed(), value);
    }
    return true;
}
