#pragma once

#include <QStringList>

class TFormulData;

// The set-exchange text: an INI text that carries whole declaration sets between this
// program and the maker's sister forms program. Section [Zestawy] counts the sets; each set
// [Zest_k] names its forms ("form_i", "Alias_i"); each form section holds "Symbol" and one
// line "p" + field key per field.

// Writes the sets reachable from Data (each root document with its sub documents) into
// Lines; 1, or 0 without Data or Lines or when an error occurred (Lines is then untouched).
int DocumentsToSetExchange(TFormulData* Data, QStringList* Lines, bool CanonicalValues, bool ExtKeys);

// Appends one data text per form of the exchange text to DataText; 1 when the text counts
// sets, -1 when it counts none (nothing is appended), 0 without either list. Every form may
// name the same section, so the data texts can be far longer than the exchange text: past
// kMaxDataTextLength they are refused whole, 0 with the reason in Error (nothing appended).
int SetExchangeToDataText(const QStringList* ExchangeText, QStringList* DataText, bool SysValues, bool ExtSymbols,
                          QString* Error = nullptr);

// The refusal of data texts past kMaxDataTextLength.
QString SetExchangeTooLongError();
