#pragma once

#include <QString>

// What names a field and where it stands on its form: its position number, the number of its
// check box within the position and its alternative label; its place in the tab order, its
// choice number and its page; and the variable type its definition carries. The fields of
// every document of a form have the same ones, so each distinct record is kept once for the
// whole run: records are never changed and never freed, a field points at its record, and a
// field given another value takes the record of its new values.
struct TFieldIdentity {
    QString Symbol, SubSymbol, ExtSymbol;
    int TabOrder = 0, ChoiceNo = 0, Page = 0, VarType = 0;

    bool operator==(const TFieldIdentity&) const = default;

    // The record of these values (made on first use; safe from any thread).
    static const TFieldIdentity* Intern(const TFieldIdentity& Values);
    // The record of a new field: every text empty, every number 0.
    static const TFieldIdentity* Empty();
};
