#pragma once

#include "base/Currency.h"
#include "formmodel/fields/FormulField.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Builders of data texts for documents made without a form on screen: the importers of
// other programs' files fill one TDoc per form with lines of a field number, "=" and a value,
// and a TSetDocs writes them all as data texts that the document window opens like a saved
// set. Values are written in canonical form (a point as decimal separator) by default.
class TDoc {
public:
    TDoc();

    QString Alias;
    QString DocId;
    QString Symbol;
    // Kept for the importer; not written.
    qint16 Number = 0;
    qint16 Year = 0;
    bool SysValues = true;
    // SetAmount writes a zero amount as no line at all.
    bool BlankZero = false;

    // Line No := Text, or Text in double quotes when Quoted; an empty unquoted Text removes
    // the line.
    void SetValue(int No, const QString& Text, bool Quoted);
    void SetText(int No, const QString& Text) { SetValue(No, Text, true); }
    // "1234.50"; nothing for zero with BlankZero.
    void SetAmountEx(int No, bool BlankZero, Currency Value);
    void SetAmount(int No, Currency Value) { SetAmountEx(No, BlankZero, Value); }
    // The run-time's default real text; nothing for zero with BlankZero.
    void SetFloatEx(int No, bool BlankZero, long double Value);
    void SetFloat(int No, long double Value) { SetFloatEx(No, true, Value); }
    // "0"/"1" per choice number from 0 up to the highest member; nothing for the empty set.
    void SetChoice(int No, const TChoiceSet& Choices);
    void AddMainId(const QString& Id);
    void AddLinkedId(const QString& Id);
    void SetAlias(const QString& Value) { Alias = Value; }
    void SetSymbol(const QString& Value) { Symbol = Value; }
    void SetNumber(qint16 Value) { Number = Value; }
    void SetYear(qint16 Value) { Year = Value; }

    const QStringList& Lines() const { return m_lines; }
    const QStringList& MainIds() const { return m_mainIds; }
    const QStringList& LinkedIds() const { return m_linkedIds; }

    // Appends the document as one data text, "[BEGINDATA]" to "[ENDDATA]".
    void AppendDataText(QStringList& Lines);

private:
    QStringList m_lines;
    QStringList m_mainIds, m_linkedIds;
};

// The documents of one set; it owns them.
class TSetDocs {
public:
    int Add(std::unique_ptr<TDoc> Doc);
    TDoc* GetDoc(int Index) const { return m_docs.at(size_t(Index)).get(); }
    int Count() const { return int(m_docs.size()); }
    void ClearDocs() { m_docs.clear(); }
    void AppendDataText(QStringList& Lines);

private:
    std::vector<std::unique_ptr<TDoc>> m_docs;
};

// The value of line No ("No=value") without its surrounding double quotes; "" gives the
// empty text.
QString DataTextValue(const QStringList& Lines, int No);
// That value read as a number with a point, as an amount; 0 when it cannot be read.
Currency DataTextAmount(const QStringList& Lines, int No);

// The dedication of saved files: the program's product name and a version note.
QString GetDedicationName();
// The identifiers a data file must carry to be read.
bool IsAcceptedDedicationId(const QString& Id);
