// A field's error code, its texts, and the descriptions and hints shown for it.
#include "formmodel/fields/FormulField.h"
#include "formmodel/fields/FieldDescriptions.h"

#include "base/FormUtils.h"
#include "base/QelUtils.h"
#include "formmodel/document/FormulData.h"

#include <algorithm>
#include <ostream>

// --- errors and hints -------------------------------------------------------------------

void TFormulField::SetErrorCode(TFieldError Code)
{
    // While m_calcErrorsOnly is set, a code that IsCalcError refuses leaves the earlier code
    // standing.
    if (m_calcErrorsOnly && !IsCalcError(Code))
        return;
    // Going back to None neither touches the calculation state nor sets fmResetWork.
    if (Code != TFieldError::None) {
        touchCalcState();
        setMark(fmResetWork, true);
    }
    m_errorCode = Code;
}

void TFormulField::touchCalcState() const
{
    if (m_document)
        m_document->CalcStateTouched();
}

QString TFormulField::GetErrorText() const
{
    // Mismatch and TooLong fall back on a standard text when the field has none of its own;
    // Notice, Hint, Error and Severe have no such fallback, so their text can be empty.
    switch (m_errorCode) {
    case TFieldError::BadText: return ErrInvalidText;
    case TFieldError::BadDate: return ErrInvalidDate;
    case TFieldError::BadNumber: return ErrInvalidNumber;
    case TFieldError::BadAmount: return ErrInvalidAmount;
    case TFieldError::Mismatch: return ErrorText().isEmpty() ? ErrMismatch : ErrorText();
    case TFieldError::Notice:
    case TFieldError::Hint:
    case TFieldError::Error:
    case TFieldError::Severe: return ErrorText();
    case TFieldError::TooLong: return ErrorText().isEmpty() ? ErrTooLong : ErrorText();
    case TFieldError::None:
    case TFieldError::Reserved10:
    case TFieldError::Reserved11: return QString();
    }
    return QString();
}

std::optional<TMessageWeight> FieldErrorWeight(TFieldError Code)
{
    switch (Code) {
    case TFieldError::None: return std::nullopt;
    case TFieldError::BadText:
    case TFieldError::BadDate:
    case TFieldError::BadNumber:
    case TFieldError::BadAmount: return TMessageWeight::High;
    case TFieldError::Mismatch: return TMessageWeight::Mid;
    case TFieldError::Notice:
    case TFieldError::Error:
    case TFieldError::Hint:
    // The cast needs these four codes to have the same numbers in TFieldError and TMessageKind;
    // renumbering one enum alone would give wrong weights.
    case TFieldError::Severe: return MessageKindInfo(TMessageKind(Code)).Weight;
    case TFieldError::TooLong: return TMessageWeight::Low;
    case TFieldError::Reserved10:
    case TFieldError::Reserved11: break;
    }
    return TMessageWeight::Info;
}

void PrintTo(TFieldError Code, std::ostream* Out)
{
    *Out << int(Code);
}

// Any code but None counts, even Notice or Hint, while a message counts only when its kind is
// marked CountsAsError.
bool TFormulField::HasError() const
{
    if (m_errorCode != TFieldError::None)
        return true;
    for (int i = 0; i < m_messages.Count(); ++i)
        if (MessageKindInfo(m_messages.GetKind(i)).CountsAsError)
            return true;
    return false;
}

void TFormulField::AddDescription(const QString& Text, const QString& ParagraphNo, const QString& GroupNo,
                                  bool IsDescription)
{
    // Works on a copy, because the interned list is kept once and can serve several fields; the
    // longer list is interned in its turn, and a repeated text leaves m_descriptions as it was.
    QStringList entries = Descriptions();
    if (AddDescriptionEntry(entries, Text, ParagraphNo, GroupNo, IsDescription))
        m_descriptions = InternDescriptions(entries);
}

const QStringList& TFormulField::Descriptions() const
{
    static const QStringList none;
    // the build leaves the descriptions with the document's list until they are first read
    if (m_document)
        m_document->Fields().GiveDeferredDescriptions();
    return m_descriptions ? MadeDescriptions(*m_descriptions) : none;
}

QString TFormulField::GetHintText() const
{
    QStringList entries = Descriptions();
    // The first nine characters are group, paragraph and entry number, three each, padded so that
    // comparing them as text follows their numbers. A blank sorts before a zero, so description
    // group "  1" comes before hint group "001". Only the local copy is sorted; the field keeps
    // its order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const QString& a, const QString& b) { return a.left(9) < b.left(9); });
    QString text;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Drops the nine-character prefix: "  1002000Tekst" is shown as "Tekst".
        text += entries[i].mid(9);
        if (i + 1 < entries.size())
            text += QStringLiteral("\r\n");
        if (i > 0 && entries[i].mid(3, 3) != entries[i - 1].mid(3, 3))
            text += QStringLiteral("\r\n");
    }
    // Puts a blank line before a section only when some text already stands, so a field with
    // nothing but a note starts directly with "Notatka:".
    const auto section = [&text](const QString& s) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += s;
    };
    if (!Note().isEmpty())
        section(QStringLiteral("Notatka:\n") + Note());
    if (!AdderData().isEmpty())
        section(QStringLiteral("To pole posiada dane w sumatorze lub oknie obliczeniowym."));
    if (m_noCalc)
        section(QStringLiteral("Użytkownik zablokował obliczanie tego pola."));
    return text;
}
