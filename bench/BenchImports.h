/*
 * Writes one import file of 30 documents through TZQFFile. A single lambda turns each document's
 * symbol, alias and fields into section lines, pads them and hands them to AddStrings; Flush comes
 * once, after the last document.
 */
#pragma once

// Last year's declaration file of the import benchmarks: a PIT-36 with five PIT/B, twenty
// PIT/O, two PIT/M, a PIT/Z and a PIT/D (30 documents), every one with 400 more fields.

#include "base/ZQF.h"

#include <QStringList>

inline void WriteLastYearSet30(const QString& Path)
{
    TZQFFile file(Path, true);
    const auto add = [&](const QString& Symbol, const QString& Alias, QStringList Fields) {
        QStringList lines{QStringLiteral("[Files]"), QStringLiteral("ProjectSymbol=") + Symbol, QStringLiteral("[PARAM]"),
                          QStringLiteral("ALIAS=") + Alias, QStringLiteral("[FormulData]")};
        // The padding runs from 1001="1" to 1400="400", above every field number passed in below,
        // so it repeats none of them. Fields is the lambda's own copy, so main stays as it was.
        for (int n = 1; n <= 400; ++n)
            Fields << QStringLiteral("%1=\"%2\"").arg(n + 1000).arg(n);
        lines << Fields;
        QString name;
        file.AddStrings(&lines, true, QString(), false, name);
    };
    QStringList main;
    for (int n = 1; n <= 36; ++n)
        main << QStringLiteral("%1=\"Wartość %1\"").arg(n);
    // Field 6 now stands twice in the list: first as "Wartość 6" from the loop, then as "001".
    main << QStringLiteral("6=\"001\"") << QStringLiteral("150=\"1 234,50\"") << QStringLiteral("182=\"10\"");
    add(QStringLiteral("PIT36_17"), QStringLiteral("PIT36_17"), main);
    for (int k = 1; k <= 5; ++k)
        add(QStringLiteral("PITB_11"), QStringLiteral("PITB_Z%1").arg(k), {QStringLiteral("7=\"Handel\""), QStringLiteral("19=\"Spółka\"")});
    for (int k = 1; k <= 20; ++k)
        add(QStringLiteral("PITO_18"), QStringLiteral("PITO_Z%1").arg(k), {QStringLiteral("91=\"12345678901\"")});
    for (int k = 1; k <= 2; ++k)
        add(QStringLiteral("PITM_5"), QStringLiteral("PITM_Z%1").arg(k), {});
    add(QStringLiteral("PITZ_3"), QStringLiteral("PITZ"), {});
    add(QStringLiteral("PITD_22"), QStringLiteral("PITD"), {QStringLiteral("39=\"100\"")});
    file.Flush();
}
