/*
 * Builds the text form of documents and reads single fields back from such lines. Setters turn
 * amounts, floats and choices into text and pass it to SetValue, which keeps one "number=text"
 * line per field; AppendDataText then writes those lines between the header sections and the end
 * mark. A set writes its documents one after another in the order they were added.
 */
#include "formmodel/document/FormulDocs.h"

#include "base/Cp1250.h"
#include "base/QelFields.h"
#include "base/QelUtils.h"
#include "base/VersionInfo.h"
#include "formmodel/document/DataText.h"

#include <cstdlib>

namespace {

qsizetype indexOfLine(const QStringList& lines, const QString& name)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (SameTextPL(ExtractNamePart(lines[i]), name))
            return i;
    return -1;
}

// Units are ten-thousandths: 12350 gives 123 grosze and rest 50, which rounds to 124 and prints
// "1.24"; -12350 gives "-1.24". -49 rounds to 0 and prints "0.00" without a minus.
QString amountText(Currency value)
{
    // to grosze, half away from zero, in whole units so that no binary fraction creeps in
    const qint64 units = value.units();
    qint64 grosze = units / 100;
    const qint64 rest = units % 100;
    if (std::llabs(rest) >= 50)
        grosze += units < 0 ? -1 : 1;
    // Subtracting in unsigned arithmetic gives the magnitude without negating a signed value,
    // which could overflow at the minimum.
    const quint64 magnitude = grosze < 0 ? quint64(0) - quint64(grosze) : quint64(grosze);
    return (grosze < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) + QLatin1Char('.') +
           QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

TDoc::TDoc()
    : DocId(MakeUniqueId())
{
}

// Replaces the field's line where it stands or appends a new one, so lines keep the order in which
// fields were first set. Empty unquoted text removes the line; empty quoted text still writes one.
void TDoc::SetValue(int No, const QString& Text, bool Quoted)
{
    const QString name = QString::number(No);
    const qsizetype at = indexOfLine(m_lines, name);
    if (Text.isEmpty() && !Quoted) {
        if (at >= 0)
            m_lines.removeAt(at);
        return;
    }
    const QString line = name + QLatin1Char('=') + (Quoted ? DataTextQuoted(Text) : Text);
    if (at >= 0)
        m_lines[at] = line;
    else
        m_lines.append(line);
}

// With BlankZero a zero becomes empty text, so SetValue drops the field instead of writing "0.00".
void TDoc::SetAmountEx(int No, bool BlankZero, Currency Value)
{
    SetValue(No, BlankZero && Value.isZero() ? QString() : amountText(Value), false);
}

void TDoc::SetFloatEx(int No, bool BlankZero, long double Value)
{
    SetValue(No, BlankZero && Value == 0 ? QString() : DefaultRealText(Value), false);
}

void TDoc::SetChoice(int No, const TChoiceSet& Choices)
{
    SetValue(No, TFormulField::ChoicesToText(Choices), false);
}

// Empty and repeated IDs are ignored; the comparison is case-sensitive. The order of adding
// decides the MDID number.
void TDoc::AddMainId(const QString& Id)
{
    if (!Id.isEmpty() && !m_mainIds.contains(Id))
        m_mainIds.append(Id);
}

void TDoc::AddLinkedId(const QString& Id)
{
    if (!Id.isEmpty() && !m_linkedIds.contains(Id))
        m_linkedIds.append(Id);
}

void TDoc::AppendDataText(QStringList& Lines)
{
    // A newly made ID is stored, so writing the document again repeats the same ID.
    if (DocId.isEmpty())
        DocId = MakeUniqueId();
    Lines.append(QStringLiteral("[BEGINDATA]"));
    Lines.append(QStringLiteral("[Files]"));
    Lines.append(QStringLiteral("ProjectSymbol=") + Symbol);
    Lines.append(QStringLiteral("ProjectFileName=") + Symbol + QStringLiteral(".KVDDEF"));
    Lines.append(QStringLiteral("[PARAM]"));
    Lines.append(QStringLiteral("ID=") + DocId);
    // Numbering starts at 1: the first ID goes out as "MDID1=". The number is filled in before the
    // ID is joined on, so a percent sign in an ID is left alone.
    for (qsizetype i = 0; i < m_mainIds.size(); ++i)
        Lines.append(QStringLiteral("MDID%1=").arg(i + 1) + m_mainIds[i]);
    for (qsizetype i = 0; i < m_linkedIds.size(); ++i)
        Lines.append(QStringLiteral("LDID%1=").arg(i + 1) + m_linkedIds[i]);
    if (!Alias.isEmpty())
        Lines.append(QStringLiteral("ALIAS=") + Alias);
    if (SysValues)
        Lines.append(QStringLiteral("SysValues=1"));
    Lines.append(QStringLiteral("[FormulData]"));
    Lines.append(m_lines);
    Lines.append(QStringLiteral("[ENDDATA]"));
}

// Takes ownership of the document and returns its index, or -1 for null.
int TSetDocs::Add(std::unique_ptr<TDoc> Doc)
{
    if (!Doc)
        return -1;
    m_docs.push_back(std::move(Doc));
    return Count() - 1;
}

void TSetDocs::AppendDataText(QStringList& Lines)
{
    for (const auto& doc : m_docs)
        doc->AppendDataText(Lines);
}

QString DataTextValue(const QStringList& Lines, int No)
{
    const qsizetype at = indexOfLine(Lines, QString::number(No));
    if (at < 0)
        return QString();
    const QString value = ExtractValuePart(Lines[at]);
    // The size test keeps a lone quote, which both starts and ends with one, from being treated as
    // a quoted pair.
    if (value.size() < 2 || !value.startsWith(QLatin1Char('"')) || !value.endsWith(QLatin1Char('"')))
        return value;
    QString inner = value.mid(1, value.size() - 2);
    // Doubled quotes inside the outer pair become single: "a ""b""" reads as a "b".
    inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return inner;
}

// A missing field, unreadable text and a number that Currency can't take all give zero, so callers
// can't tell these from a stored zero.
Currency DataTextAmount(const QStringList& Lines, int No)
{
    long double x = 0;
    if (!TextToExtended(DataTextValue(Lines, No), QLatin1Char('.'), x))
        return Currency();
    return Currency::tryFromExtended(x).value_or(Currency());
}

QString GetDedicationName()
{
    return ModuleVersionInfo().GetProductName() + QStringLiteral(" wersja późniejsza od 1.0.0.0");
}

bool IsAcceptedDedicationId(const QString& Id)
{
    return SameTextPL(Id, QStringLiteral("TAVO2012NG")) || SameTextPL(Id, QStringLiteral("TAVO2012NG_2_0"));
}
