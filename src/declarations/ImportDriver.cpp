/*
 * Decides how gathered import data lands in the current set, without touching any window itself.
 * Identity lines are edited in place first, so that a report built from them afterwards shows what
 * was really kept; housing amounts become a ready transfer with its own report text. The guarded
 * apply step wraps the writing and puts the saved text back when an error is raised. Nothing is
 * held between calls.
 */
#include "declarations/ImportDriver.h"

#include "base/QelError.h"

#include <exception>

// Lines carry a person prefix, "1_" for the taxpayer and "2_" for the spouse, and only that prefix
// is rewritten. Situation code 0 counts as 1.
void EditImportIdentityLines(QStringList& Lines, int SituationCode, int Current, const TImportOptions& Options)
{
    const int code = SituationCode == 0 ? 1 : SituationCode;
    const bool currentSingle = Current == 1 || Current == 2;
    const bool currentCouple = Current >= 3 && Current <= 6;
    // Walks from the end because removeAt shifts the later lines down; going forward would skip
    // the line after each one removed.
    for (qsizetype i = Lines.size() - 1; i >= 0; --i) {
        QString& line = Lines[i];
        if ((code == 1 || code == 2) && Options.DaneZony) {
            if (!line.startsWith(QLatin1String("1_"))) {
                Lines.removeAt(i);
                continue;
            }
            line.replace(0, 2, QStringLiteral("2_"));
        } else if (code >= 3 && code <= 6) {
            if (currentCouple && Options.ZamienDane) {
                // The swap overwrites the first two characters: "1_imie1=Jan" becomes
                // "2_imie1=Jan", and a line not starting with "1_" gets "1_".
                line.replace(0, 2, line.startsWith(QLatin1String("1_")) ? QStringLiteral("2_") : QStringLiteral("1_"));
            } else if (currentSingle && Options.ZDanychMal) {
                if (!line.startsWith(QLatin1String("2_"))) {
                    Lines.removeAt(i);
                    continue;
                }
                line.replace(0, 2, QStringLiteral("1_"));
            }
        }
        // Tested after the renaming, so a set of one taxpayer also loses lines that were "1_"
        // until DaneZony turned them into "2_".
        if (currentSingle && line.startsWith(QLatin1String("2_")))
            Lines.removeAt(i);
    }
}

QStringList ImportIdentityReport(const QStringList& Lines)
{
    QStringList report{QStringLiteral("Przeniesiono dane identyfikacyjne:")};
    // Cuts at the first "=" only, so a value that holds "=" itself stays whole.
    for (const QString& line : Lines)
        report << line.section(QLatin1Char('='), 1);
    return report;
}

// Write stays false for codes 5 and 6, and for code 4 when Current is neither 1 to 4.
TPitdTransfer ImportPitdTransfer(const TImport2011& I, int Current)
{
    const int code = I.SituationCode == 0 ? 1 : I.SituationCode;
    const Currency t39 = I.HousingPIT28.First + I.HousingPIT37.First + I.HousingPIT36.First;
    const Currency t48 = I.HousingPIT28.Second + I.HousingPIT37.Second + I.HousingPIT36.Second;
    const Currency s39 = I.HousingPIT28Spouse.First + I.HousingPIT37Spouse.First + I.HousingPIT36Spouse.First;
    const Currency s48 = I.HousingPIT28Spouse.Second + I.HousingPIT37Spouse.Second + I.HousingPIT36Spouse.Second;
    TPitdTransfer t;
    const auto set = [&](Currency A, Currency B, const char* Text) {
        t.Write = true;
        t.Pos39 = A;
        t.Pos48 = B;
        t.ReportText = QString::fromUtf8(Text) + QStringLiteral("39 i 48.");
    };
    const bool single = Current == 1 || Current == 2;
    if (code == 3)
        set(t39 + s39, t48 + s48, "Przeniesiono kwoty ze wspólnego rozliczenia małżonków do PIT/D do poz. ");
    else if (code == 4 && single && I.Options.ZDanychMal)
        set(s39, s48, "Przeniesiono kwoty z rozliczenia małżonka do PIT/D do poz. ");
    else if (code == 4 && single)
        set(t39, t48, "Przeniesiono kwoty z rozliczenia podatnika do PIT/D do poz. ");
    else if (code == 4 && (Current == 3 || Current == 4))
        set(t39 + s39, t48 + s48, "Przeniesiono kwoty z rozliczenia podatnika i małżonka do PIT/D do poz. ");
    else if (code == 1 || code == 2)
        set(t39, t48, "Przeniesiono kwoty rozliczenia podatnika do PIT/D do poz. ");
    return t;
}

QString ImportNoPitdMessage()
{
    return QStringLiteral("Są kwoty do przeniesienia. Jeśli odliczasz wydatki mieszkaniowe dołącz załącznik PIT/D i ponów import.");
}

// Save runs before the try block: if it raises, nothing was changed yet and there is nothing to
// restore.
QString ApplyImportGuarded(const std::function<QStringList()>& Save, const std::function<void(const QStringList&)>& Restore,
                           const std::function<void()>& Apply)
{
    const QStringList kept = Save();
    QString error;
    try {
        Apply();
        return {};
    } catch (const EQelError& e) {
        error = e.message();
    } catch (const std::exception& e) {
        error = QStringLiteral("Import przerwany: %1").arg(QString::fromLocal8Bit(e.what()));
    }
    Restore(kept);
    return error;
}
