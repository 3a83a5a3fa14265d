// The values file of kvd2render and formqelhost (written by layoutcompare): per document a
// line [SYMBOL], then field=text lines, "\n" standing for a line break; # starts a comment.
// A file or a field text beyond the layout reader's limits is refused whole. The tools that
// include this link the layout model (formqel_model) for its reader.
#pragma once

#include "layoutlib/model/Kvd2Limits.h"
#include "layoutlib/model/LibSafeFile.h"

#include <QString>
#include <QStringList>

#include <cerrno>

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

// A layout or values file the user named, whole: only a regular file is read and nothing is waited
// on (a pipe, a device). 0, or an errno with the message in err.
inline int ReadToolInput(const QString& path, QByteArray& bytes, QString& err)
{
    const int error = formqel::LibReadFile(path, formqel::kKvd2MaxFileBytes, bytes);
    if (error == EFBIG)
        err = QStringLiteral("%1: %2").arg(path, formqel::Kvd2FileSizeError());
    else if (error)
        err = QStringLiteral("nie można odczytać pliku %1: %2").arg(path, formqel::LibReadErrorText(error));
    return error;
}

inline bool ReadValues(const QString& path, TValuesDocuments& docs, QString& err)
{
    QByteArray bytes;
    return ReadToolInput(path, bytes, err) == 0 && ReadValuesText(bytes, path, docs, err);
}
