#pragma once

#include <QString>
#include <QStringList>

// What names a field and where it stands on its form: its position number, the number of its
// check box within the position, its alternative label and the label the engine gives a
// sub-field; its place in the tab order, its choice number and its page; whether its choice
// group is exclusive, the character that marks a ticked box, and the variable type its
// definition carries. The fields of every document of a form have the same ones, so each
// distinct record is kept once for the whole run: records are never changed and never freed,
// a field points at its record, and a field given another value takes the record of its new
// values.
struct TFieldIdentity {
    QString Symbol, SubSymbol, ExtSymbol, SubLabel;
    int TabOrder = 0, ChoiceNo = 0, Page = 0, VarType = 0;
    quint8 SingleChoice = 0;
    char16_t MarkChar = 0;

    bool operator==(const TFieldIdentity&) const = default;

    // The record of these values (made on first use; safe from any thread).
    static const TFieldIdentity* Intern(const TFieldIdentity& Values);
    // The record of a new field: every text empty, every number 0.
    static const TFieldIdentity* Empty();
};

// The hint entries of a field (TFormulField::AddDescription), each distinct list kept once for
// the whole run as the identities are: the same definitions give the same lists in every
// document. nullptr for no entries.
const QStringList* InternDescriptions(const QStringList& Entries);
