#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class TFormulData;

// What the set window tells the electronic filing about a return it hands over: the filing
// deadline, whether the return is a correction and the way of taxation; and the one warning
// that lists the errors of the set.

// 31 January 2013 for PIT-28, else 30 April 2013; a weekend moves to the Monday.
QDate GetFilingDeadline(const TFormulData* Document);
// The purpose choice of the return is "korekta" (choice 2 alone).
bool IsCorrection(const TFormulData* Document);
// 1, 2 or 4 from the way of settling (field 6) of PIT-36 and PIT-37; 1 for other forms.
int GetTaxationMethod(const TFormulData* Document);
// Why a PIT-36 or PIT-37 is one person's: its way of settling (field 6) ticks box 1 (alone) or
// box 4 (a single parent) only, "w poz. 6 zaznaczono kwadrat 1"; empty when it is filed
// jointly, ticks nothing, or the form is another.
QString OnePersonReturn(const TFormulData* Document);
