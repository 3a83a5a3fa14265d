/*
 * Supplies the layout model tests with input: fixture files read as text, page markup wrapped into
 * a whole layout, a model loaded from such text, and a document bound to that model's first
 * definition.
 */
#pragma once

#include "layoutlib/model/Kvd2Render.h"

#include <QFile>
#include <QString>

QString Kvd2TestDir();

inline QString Kvd2Fixture(const QString& name)
{
    return QStringLiteral(KVD2_FIXTURES_DIR "/") + name;
}

inline QString ReadKvd2Fixture(const QString& name)
{
    // A file that cannot be opened gives an empty string, not a failure.
    QFile f(Kvd2Fixture(name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

inline std::unique_ptr<formqel::TKVD2Formuls> LoadLayout(const QString& text)
{
    auto m = std::make_unique<formqel::TKVD2Formuls>();
    m->LoadFromStrings(text);
    return m;
}

// A layout text with one page holding the given elements (and a design around them).
inline QString OnePageLayout(const QString& pageBody, const QString& graphicsTail = {})
{
    // graphicsTail lands after the page but inside GRAPH, the place for figures and field
    // definitions.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><FDEF SYMBOL=\"T\" VERSION=\"1\"><GRAPH>"
                          "<PD ID=\"1\"><R>0,0,21000,29700</R>")
        + pageBody + QStringLiteral("</PD>") + graphicsTail + QStringLiteral("</GRAPH></FDEF></root>");
}

// A document of the first definition filled from a values file (symbol=text lines).
inline QString FillDocument(formqel::TKVD2Formuls& m, const QString& valuesFile)
{
    // The model must already hold a definition, so load the layout first.
    formqel::TKVD2FormulDefinition* def = m.FormulDefinition(0);
    m.LoadFromStrings(formqel::TKVD2FormulData::MakeDocDataXML(QStringLiteral("doc"), def->Symbol, def->Version, {}, {}, {}, {}));
    formqel::TKVD2FormulData* d = m.FormulDataByID(QStringLiteral("doc"));
    if (!valuesFile.isEmpty())
        for (const QString& line : ReadKvd2Fixture(valuesFile).split(QLatin1Char('\n'))) {
            // The value starts after the first "=", so later ones stay in it; lines without a
            // symbol, lines starting with "[" and unknown symbols are skipped.
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq > 0 && !line.startsWith(QLatin1Char('[')))
                if (auto* v = d->FieldDataList().ItemBySymbol(line.left(eq)))
                    v->SetValueVisible(0, line.mid(eq + 1).replace(QLatin1String("\\n"), QLatin1String("\n")));
        }
    return d->DocID();
}
