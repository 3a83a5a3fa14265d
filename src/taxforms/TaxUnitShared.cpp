#include "taxforms/TaxUnitShared.h"

#include "base/Cp1250.h"
#include "base/QelFields.h"
#include "base/QelUtils.h"
#include "base/ScopeExit.h"
#include "base/Seams.h"
#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/document/DataText.h"
#include "formmodel/fields/ErrorList.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/document/SetPersons.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/rules/IdentifierChecks.h"
#include "formmodel/rules/TaxYearRules.h"

#include <algorithm>
#include <iterator>

QString CaptionLines(std::initializer_list<QString> Lines)
{
    QString text;
    for (const QString& line : Lines) {
        if (!text.isEmpty())
            text += DataTextLineBreak;
        text += line;
    }
    return text;
}

QString CaptionFromBars(const QString& Text)
{
    QString text = Text;
    text.replace(QLatin1Char('|'), DataTextLineBreak);
    return text;
}

QString MissingPositionText(const QString& Label)
{
    return QStringLiteral("Nie wypełniono poz.") + Label + QStringLiteral(".");
}

double FirstDayOfTaxYear()
{
    double serial = 0;
    EncodeDateSerial(2012, 1, 1, serial);
    return serial;
}

QString NameDescription(TPITFormulCalc* E, const QString& Name, int YearPosition, std::initializer_list<int> NamePositions)
{
    QString text = Name + QStringLiteral(" - ") + QString::number(GetPozDatePart(E, YearPosition, 1)) + QStringLiteral(",");
    for (const int n : NamePositions)
        text += QLatin1Char(' ') + GetPozText(E, n);
    return E->DescriptionToPChar(text);
}

int CountPitZGCopies(TPITFormulCalc* E, const QString& Pattern, bool& Any)
{
    Any = false;
    int count = 0;
    for (int n = 1; n <= 10; ++n) {
        const QString alias = ExpandAliasNumber(Pattern, n);
        if (!HasSubDocument(E, alias))
            break;
        Any = true;
        if (IsPozInSetOf(E, alias, 0, TChoiceSet()))
            ++count;
    }
    return count;
}

void FormatLumpSumSubFields(TPITFormulCalc* E, int LumpFirst)
{
    for (int i = 0; i < 4; ++i) {
        if (TFormulField* f = FindFieldNo(E, LumpFirst + 200 + i)) {
            f->SetRoundUp(true);
            f->SetDecimals(2);
        }
        if (TFormulField* f = FindFieldNo(E, LumpFirst + 300 + i))
            f->SetDecimals(i == 0 ? 0 : 2);
    }
}

void AddUnitMessage(TCustomFormulCalc* E, TMessageKind Kind, const QString& Text)
{
    if (E->MessageField()) {
        E->AddMessage(Kind, Text);
        return;
    }
    if (!E->FormulData() || !E->RecordsChecks())
        return;
    E->FormulData()->Messages().Add(Text, Kind, QStringLiteral("calc"));
}

void RecalcWithinCalc(TPITFormulCalc* E)
{
    const TCalcRound round(E->CalcManager());
    E->Recalc(nullptr, {.Full = true});
}

void SetLinksForPitDOwner(TPITFormulCalc* E)
{
    bool disable = E->CalcManager() && E->CalcManager()->RecalcDepth() > 0;
    // spelled once: every pass start asks
    static const std::pair<QString, int> OwnerPositions[] = {
        {QStringLiteral("PIT36_18"), 318}, {QStringLiteral("PIT36_18_M"), 318}, {QStringLiteral("PIT37_18"), 132},
        {QStringLiteral("PIT37_18_M"), 132}, {QStringLiteral("P28_16A"), 135},  {QStringLiteral("P28_16A_M"), 135}};
    // a return with no edited position (most of them) reads no number: an empty text is 0
    const auto isTrigger = [](const QString& Symbol, int Pos) { return !Symbol.isEmpty() && StrToIntVal(Symbol) == Pos; };
    for (const auto& [alias, pos] : OwnerPositions)
        disable = disable || isTrigger(E->GetTriggerSymbolOf(alias), pos);
    SetLinksDisabled(E, disable);
}

namespace {

// The positions that say where the set's PIT/D goes, of the taxpayer's returns and then of the
// spouse's, with the hidden position that remembers what they were last aligned with.
struct TPitDMark {
    QString Alias;
    int Pos;
    int State;
};
const TPitDMark PitDMarks[] = {
    {QStringLiteral("PIT36_18"), 318, 705},   {QStringLiteral("PIT37_18"), 132, 702},
    {QStringLiteral("P28_16A"), 135, 702},    {QStringLiteral("PIT36_18_M"), 318, 705},
    {QStringLiteral("PIT37_18_M"), 132, 702}, {QStringLiteral("P28_16A_M"), 135, 702}};
const QString PitDAlias = QStringLiteral("PITD");

bool isSpouseMark(const TPitDMark* M)
{
    return M - PitDMarks >= 3;
}

// The mark of the return of alias Alias, null for another alias.
const TPitDMark* markOf(const QString& Alias)
{
    const TPitDMark* m = std::find_if(std::begin(PitDMarks), std::end(PitDMarks),
                                      [&](const TPitDMark& M) { return SameTextPL(Alias, M.Alias); });
    return m == std::end(PitDMarks) ? nullptr : m;
}

// The box the mark M holds when the PIT/D is tied to the return of Tied: none on that return,
// 1 on the same person's other return, 2 on the other person's returns.
int tiedBox(const TPitDMark* M, const TPitDMark* Tied)
{
    return M == Tied ? 0 : isSpouseMark(M) == isSpouseMark(Tied) ? 1 : 2;
}

// The return of the set the PIT/D is tied to (MDID1), null when it is tied to none of them.
const TPitDMark* pitDTie(TPITFormulCalc* E)
{
    const TCustomFormulCalc* pitD = E->LookupCalc(PitDAlias);
    const TFormulData* data = pitD ? pitD->FormulData() : nullptr;
    if (!data || data->MainDataCount() == 0 || !data->GetMainData(0))
        return nullptr;
    return markOf(data->GetMainData(0)->GetAlias());
}

} // namespace

bool PitDTiedToOtherPerson(TPITFormulCalc* E, bool TaxpayerReturn)
{
    const TPitDMark* tied = pitDTie(E);
    return tied && isSpouseMark(tied) == TaxpayerReturn;
}

void AlignPitDMarksToTie(TPITFormulCalc* E, int OwnState)
{
    // most refreshes come after the first alignment: this return's own state says so at once
    if (const TFormulField* own = E->FindPositionField(OwnState); own && !own->GetValueText().isEmpty())
        return;
    const auto present = [E](const QString& Alias) { return HasSetDocumentP(E, Alias) && IsPozInSetOf(E, Alias, 0, TChoiceSet()); };
    const TPitDMark* tied = pitDTie(E);
    if (!tied || !present(PitDAlias) || !present(tied->Alias))
        return;
    // Positions as they stand: a read through the engine would calculate them, and with them
    // the alignment of their return, before the context of this refresh is read.
    const auto field = [E](const TPitDMark& M, int Pos) {
        const TCustomFormulCalc* calc = E->LookupCalc(M.Alias);
        return calc ? calc->FindPositionField(Pos) : nullptr;
    };
    // a mark the user ticked, or marks a return has once aligned, are the user's and the
    // returns' to keep
    for (const TPitDMark& m : PitDMarks) {
        if (!present(m.Alias))
            continue;
        const TFormulField* state = field(m, m.State);
        TFormulField* mark = field(m, m.Pos);
        if ((state && !state->GetValueText().isEmpty()) || (mark && mark->GetChoices().any()))
            return;
    }
    for (const TPitDMark& m : PitDMarks) {
        if (!present(m.Alias))
            continue;
        const int box = tiedBox(&m, tied);
        if (box != 0)
            SetPozTextOf(E, m.Alias, m.Pos, box == 1 ? QStringLiteral("01") : QStringLiteral("001"));
    }
}

namespace {

// The box a return's mark of where the PIT/D goes holds: 0 none, 1 or 2, 3 both.
int markBox(TFormulField* Mark)
{
    if (!Mark)
        return 0;
    const TChoiceSet boxes = Mark->GetChoices();
    return (boxes.test(1) ? 1 : 0) | (boxes.test(2) ? 2 : 0);
}

} // namespace

QStringList CheckPitDTieAgainstMarks(const std::vector<TFormulData*>& Documents, size_t Index)
{
    TFormulData* pitD = Documents[Index];
    if (!SameTextPL(pitD->GetAlias(), PitDAlias) || pitD->MainDataCount() == 0 || !pitD->GetMainData(0))
        return {};
    TFormulData* tiedReturn = pitD->GetMainData(0);
    const TPitDMark* tied = markOf(tiedReturn->GetAlias());
    if (!tied)
        return {};
    // the returns of the couple, as the text wrote their marks and the states the program keeps
    // beside them
    struct TWritten {
        const TPitDMark* Mark = nullptr;
        TFormulData* Return = nullptr;
        TFormulField* Box = nullptr;
        TFormulField* State = nullptr;
        int Written = 0;
    };
    std::vector<TWritten> returns;
    for (TFormulData* r : TSetPersons::GroupReturnsOf(tiedReturn, Documents))
        if (const TPitDMark* m = markOf(r->GetAlias());
            m && std::none_of(returns.begin(), returns.end(), [m](const TWritten& W) { return W.Mark == m; })) {
            TFormulField* box = r->Fields().PositionField(m->Pos);
            returns.push_back({m, r, box, r->Fields().PositionField(m->State), markBox(box)});
        }
    const auto pattern = [&](const TPitDMark* Tie) {
        return std::all_of(returns.begin(), returns.end(), [Tie](const TWritten& W) { return W.Written == tiedBox(W.Mark, Tie); });
    };
    if (pattern(tied))
        return {};
    // Every return holds the program's state beside its mark: the marks are the program's own,
    // written for the set as it was (no PIT/D, or one tied to another of its returns). They
    // follow the tie: cleared with their states, they are aligned anew when calculated.
    const bool programs = std::all_of(returns.begin(), returns.end(), [](const TWritten& W) {
        return W.State && !W.State->GetValueText().isEmpty();
    });
    if (programs
        && (std::all_of(returns.begin(), returns.end(), [](const TWritten& W) { return W.Written == 0; })
            || std::any_of(returns.begin(), returns.end(), [&](const TWritten& W) { return pattern(W.Mark); }))) {
        for (const TWritten& w : returns) {
            if (w.Box)
                w.Box->SetValue(QString());
            w.State->SetValue(QString());
        }
        return {};
    }
    // Marks a person wrote: an empty one is the program's to fill, a box that names another
    // return than the tie is a contradiction. Beside the program's states an empty mark says
    // that its return carries the PIT/D.
    QStringList contrary;
    for (const TWritten& w : returns) {
        const int expected = tiedBox(w.Mark, tied);
        if (w.Written == expected || (w.Written == 0 && !programs))
            continue;
        const QString says = w.Written == 1   ? QStringLiteral("do drugiego zeznania tej samej osoby")
                             : w.Written == 2 ? QStringLiteral("do zeznania małżonka")
                             : w.Written == 3 ? QStringLiteral("oba kwadraty")
                                              : QStringLiteral("pusta: do tego zeznania");
        contrary << QStringLiteral("%1 (ID=%2) poz. %3=%4 (%5)")
                        .arg(w.Return->GetAlias(), w.Return->GetID(), QString::number(w.Mark->Pos),
                             DataTextQuoted(w.Box ? w.Box->GetValueText() : QString()), says);
    }
    if (contrary.isEmpty())
        return {};
    return {QStringLiteral("Blok %1 (%2, ID=%3) jest dołączony (MDID1) do %4 (ID=%5), a zeznania mówią, że PIT/D dołączono "
                           "gdzie indziej: %6. Wpisz w MDID1 ID zeznania, do którego dołączono PIT/D, albo popraw "
                           "poz. 132 (PIT-37), 318 (PIT-36) i 135 (PIT-28): w zeznaniu z PIT/D żaden kwadrat, w drugim "
                           "zeznaniu tej samej osoby kwadrat 1, w zeznaniach małżonka kwadrat 2 (pustą pozycję program "
                           "zaznaczy sam).")
                .arg(QString::number(Index + 1), pitD->FormSymbol, pitD->GetID(), tiedReturn->GetAlias(), tiedReturn->GetID(),
                     contrary.join(QStringLiteral(", ")))};
}

void SuggestIdentifierMark(TPITFormulCalc* E, int N, int First, int IdPosition)
{
    if (IsPozInSet(E, First, {1}) || IsPozInSet(E, First + 1, {1}))
        return;
    const int kind = GetIdentifierKind(GetPozText(E, IdPosition));
    const bool marked = N == First ? kind == 3 : kind == 2;
    SetResultText(E, marked ? QStringLiteral("01") : QString());
}

void InitJointReturnLinks(TPITFormulCalc* E, bool TaxpayerReturn, bool SpouseFilesOwn, int OtherPersonPos)
{
    // read as it stands: the links are made while the round is being prepared
    TFormulField* method = FindFieldNo(E, 6);
    TChoiceSet jointSet;
    jointSet.set(2);
    jointSet.set(3);
    const bool joint = method && (method->GetChoices() & jointSet).any();
    if (method)
        for (int i = 0; i < method->ChildCount(); ++i) {
            TFormulField* box = method->GetChild(i);
            box->SetNoEdit(!(joint && (box->ChoiceNo() == 2 || box->ChoiceNo() == 3)));
        }
    E->ClearFieldLinks();
    const QStringList idName = {QStringLiteral("NIP_PESEL")};
    const auto link = [E, &idName](int Id, int First, const QString& Prefix) {
        std::vector<int> numbers;
        for (int n = First; n <= First + 12; ++n)
            numbers.push_back(n);
        E->AddFieldLinksNamed({Id}, Prefix, idName, true);
        E->AddFieldLinks({9}, Prefix);
        E->AddFieldLinks(numbers, Prefix);
    };
    link(1, 11, TaxpayerReturn ? QStringLiteral("1") : QStringLiteral("2"));
    if (TaxpayerReturn && !SpouseFilesOwn && joint)
        link(2, 24, QStringLiteral("2"));
    if (TFormulField* other = FindFieldNo(E, OtherPersonPos))
        other->SetComplementKeys(QStringLiteral("NIP_PESEL"));
}

void AskCopyAddressToSpouse(TPITFormulCalc* E)
{
    const int answer = UserInterface().MessageBox(
        QStringLiteral("Czy przepisać dane adresowe podatnika do danych adresowych małżonka?"),
        QStringLiteral("Pytanie o adres małżonka"), MB::YESNO | MB::ICONQUESTION);
    if (answer != ID::YES)
        return;
    for (int n = 14; n <= 23; ++n)
        SetPozText(E, n + 13, GetPozText(E, n));
    E->Recalc(nullptr, {.Full = true});
}

void TEmployeeCostLimitPick::Pick(int LumpSum)
{
    const auto lim = [this](int J) { return EmployeeCostLimit(J, Year); };
    int j = LumpSum + 1;
    if (LumpSum == 0 && lim(1) == L)
        j = 2;
    else if (LumpSum == 0 && lim(3) == L)
        j = 4;
    else if (LumpSum == 2 && (lim(3) == L || lim(1) == L))
        j = 4;
    const long double a = lim(j);
    if (a > L) {
        L = a;
        Kind = j;
    }
}
