#pragma once

#include "efiling/core/QelXSDXML.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <ostream>

// Readable failures.
inline void PrintTo(const QString& Text, std::ostream* Out)
{
    *Out << '"' << Text.toStdString() << '"';
}
inline void PrintTo(const QStringList& Lines, std::ostream* Out)
{
    *Out << "[\n";
    for (const QString& l : Lines)
        *Out << "  \"" << l.toStdString() << "\"\n";
    *Out << "]";
}

// A schema wrapped as the tests write it: the xsd prefix bound, and Body inside xsd:schema.
QString SchemaText(const QString& Body, const QString& SchemaAttributes = QString());

// A generator wired to in-memory schema files and scripted answers. A value definition text
// is looked up in Answers ("-" answers the empty text, "!" leaves the element out); a
// condition text starting with "1" is true. Every question and finding is recorded.
class XsdHarness {
public:
    explicit XsdHarness(const QString& Schema);

    TQelXSDXML Gen;
    std::map<QString, QByteArray> Files; // by file name; "main.xsd" is the schema
    std::map<QString, QVariant> Answers;
    QStringList Findings;
    QStringList ValueCalls;     // "definition text#item index"
    QStringList ConditionCalls; // the same for conditions
    std::function<void(const QString& Def, int Index, bool& Use, QVariant& Value)> OnValue;

    // The definition: key = text for values and conditions.
    XsdHarness& Value(const QString& Key, const QString& Text);
    XsdHarness& Condition(const QString& Key, const QString& Text);
    // Generates and returns the XML text.
    QString Run();
    // The document line of the XML text (without declaration and line breaks).
    QString Body() const;
    // The message part of every finding (what follows "Komunikat: ", without the final ".").
    QStringList Messages() const;

private:
    QString m_xml;
};

// libxml2's verdict on a document.
struct Verdict {
    bool valid = false;
    QStringList errors;
};

// Validates Document against the schema held in memory, or read from the file SchemaPath
// (whose imports libxml2 resolves beside it).
Verdict libxmlValidate(const QByteArray& Schema, const QByteArray& Document, const QString& SchemaPath = QString());
