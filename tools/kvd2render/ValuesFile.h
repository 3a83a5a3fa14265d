// The values file of kvd2render and formqelhost (written by layoutcompare): per document a
// line [SYMBOL], then field=text lines, "\n" standing for a line break; # starts a comment.
// A file or a field text beyond the layout reader's limits is refused whole.
#pragma once

#include "layoutlib/model/Kvd2Limits.h"

#include <QFile>
#include <QString>

#include <utility>
#include <vector>

using TValuesDocuments = std::vector<std::pair<QString, std::vector<std::pair<QString, QString>>>>;

// Name is the file's name in messages.
inline bool ReadValuesText(const QByteArray& bytes, const QString& name, TValuesDocuments& docs, QString& err)
{
    if (bytes.size() > formqel::kKvd2MaxFileBytes) {
        err = QStringLiteral("%1: %2").arg(name, formqel::Kvd2FileSizeError());
        return false;
    }
    const QString text = QString::fromUtf8(bytes);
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
            err = QStringLiteral("%1:%2: oczekiwano [symbol] lub pole=tekst").arg(name).arg(lineNo);
            return false;
        }
        QString value = line.mid(eq + 1);
        const QString field = line.left(eq).trimmed();
        if (value.toUtf8().size() > formqel::kKvd2MaxTextBytes) {
            err = QStringLiteral("%1:%2: %3").arg(name).arg(lineNo).arg(
                formqel::Kvd2TextSizeError(QStringLiteral("pole %1").arg(field.left(40))));
            return false;
        }
        value.replace(QLatin1String("\\n"), QLatin1String("\n"));
        docs.back().second.emplace_back(field, value);
    }
    return true;
}

inline bool ReadValues(const QString& path, TValuesDocuments& docs, QString& err)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        err = QStringLiteral("nie można otworzyć pliku %1").arg(path);
        return false;
    }
    // one byte past the limit tells a file that is too large, whatever its size claims
    return ReadValuesText(f.read(formqel::kKvd2MaxFileBytes + 1), path, docs, err);
}
