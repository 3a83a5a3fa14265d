#include "sets/PersonIdentity.h"

#include "formmodel/document/FormulData.h"
#include "formmodel/document/SetPersons.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/fields/FormulFieldList.h"
#include "formmodel/rules/IdentifierChecks.h"
#include "sets/BatchText.h"

#include <map>
#include <tuple>

namespace {

// The returns whose identity is compared: the position of the purpose of the form, whose box
// 2 alone makes the return a correction; whether a couple may file it jointly, with the
// spouse's identifier in 2; and how its calculation tells the spouse's return, whose fields it
// links with the spouse's: by the spouse's alias (the form's with "_M" after it), or by any
// alias other than the form's own.
struct TReturnForm {
    QLatin1StringView Symbol;
    int Purpose;
    bool Joint;
    bool SpouseByOtherAlias;
};
constexpr TReturnForm kReturnForms[] = {
    {QLatin1StringView("PIT36_18"), 10, true, false}, {QLatin1StringView("PIT37_18"), 10, true, false},
    {QLatin1StringView("P28_16A"), 6, false, false},  {QLatin1StringView("PIT36L_8"), 6, false, true},
    {QLatin1StringView("PIT38_8"), 6, false, true},   {QLatin1StringView("PIT39_4"), 6, false, true},
};

const TReturnForm* returnForm(const TFormulData* Doc)
{
    if (Doc->MainDataCount() > 0 || Doc->MainDataIDCount() > 0)
        return nullptr;
    for (const TReturnForm& form : kReturnForms)
        if (Doc->FormSymbol.compare(form.Symbol, Qt::CaseInsensitive) == 0)
            return &form;
    return nullptr;
}

TChoiceSet choicesOf(TFormulData* Doc, int Pos)
{
    TFormulField* field = Doc->Fields().PositionField(Pos);
    return field ? field->GetChoices() : TChoiceSet();
}

bool isCorrection(TFormulData* Doc, const TReturnForm& Form)
{
    const TChoiceSet purpose = choicesOf(Doc, Form.Purpose);
    return purpose.test(2) && purpose.count() == 1;
}

// A couple files it jointly: box 2 or 3 of position 6, as the return's links take it.
bool filedJointly(TFormulData* Doc, const TReturnForm& Form)
{
    if (!Form.Joint)
        return false;
    const TChoiceSet method = choicesOf(Doc, 6);
    return method.test(2) || method.test(3);
}

// A spouse's return carries its form's alias with "_M" after it ("PIT37_18_M").
bool spouseSide(const TFormulData* Doc, const TReturnForm& Form)
{
    const QString alias = Doc->GetAlias();
    if (Form.SpouseByOtherAlias)
        return alias.compare(Form.Symbol, Qt::CaseInsensitive) != 0;
    return alias.size() == Form.Symbol.size() + 2 && alias.startsWith(Form.Symbol, Qt::CaseInsensitive)
           && alias.endsWith(QLatin1String("_M"), Qt::CaseInsensitive);
}

// One identifier typed in a return, as compared (its digits) and as typed.
struct TTypedIdentity {
    size_t Block = 0;
    int Pos = 0;
    int Kind = 0; // 2 a NIP, 3 a PESEL (GetIdentifierKind)
    QString Digits;
    QString Typed;
};

bool typedIdentity(TFormulData* Doc, size_t Block, int Pos, TTypedIdentity& Identity)
{
    const TFormulField* field = Doc->Fields().PositionField(Pos);
    if (!field)
        return false;
    QString text = field->GetValueText();
    TrimBlanks(text);
    const int kind = GetIdentifierKind(text);
    if (kind < 2)
        return false;
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    Identity = {Block, Pos, kind, digits, text};
    return true;
}

} // namespace

TIdentityFindings IdentityFindings(const std::vector<TFormulData*>& Documents, const QStringList& Ids)
{
    TIdentityFindings result;
    const size_t count = Documents.size();
    const auto idOf = [&](size_t D) { return D < size_t(Ids.size()) ? Ids[qsizetype(D)] : Documents[D]->GetID(); };
    const auto blockName = [&](size_t D) { return BatchBlockName(qsizetype(D), Documents[D]->FormSymbol, idOf(D)); };
    std::vector<const TReturnForm*> forms(count);
    bool twoReturns = false;
    for (size_t d = 0, returns = 0; d < count; ++d)
        if ((forms[d] = returnForm(Documents[d])))
            twoReturns = ++returns > 1;
    if (!twoReturns)
        return result;

    // The groups of the set, the documents related through ties and links, which the
    // calculation links the fields of a person's returns in (the engine's own groups).
    const TSetPersons set(Documents);
    const auto groupOf = [&](size_t D) { return set.Group(D); };
    // A group where the spouse files a PIT-36 or PIT-37 of her own: her identifier in 2 of a
    // joint return is not taken over from it.
    std::vector<bool> spouseFilesOwn(count);
    for (size_t d = 0; d < count; ++d)
        if (forms[d] && forms[d]->Joint && spouseSide(Documents[d], *forms[d]))
            spouseFilesOwn[groupOf(d)] = true;

    // The persons of each group (a side of a couple) with the identifiers their returns type,
    // and the returns of one form by the identifier, in block order; a correction is a return
    // of its own.
    std::map<std::pair<size_t, bool>, size_t> personOf;
    std::vector<std::vector<TTypedIdentity>> persons;
    std::map<std::tuple<QString, int, QString>, size_t> formOf;
    std::vector<std::vector<TTypedIdentity>> sameForm;
    const auto note = [&](const TTypedIdentity& Identity, bool Spouse, bool Linked) {
        const size_t d = Identity.Block;
        if (Linked) {
            const auto [at, added] = personOf.try_emplace({groupOf(d), Spouse}, persons.size());
            if (added)
                persons.emplace_back();
            persons[at->second].push_back(Identity);
        }
        if (isCorrection(Documents[d], *forms[d]))
            return;
        const auto [at, added] =
            formOf.try_emplace({Documents[d]->FormSymbol.toUpper(), Identity.Kind, Identity.Digits}, sameForm.size());
        if (added)
            sameForm.emplace_back();
        sameForm[at->second].push_back(Identity);
    };
    for (size_t d = 0; d < count; ++d) {
        if (!forms[d])
            continue;
        TFormulData* doc = Documents[d];
        const bool spouse = spouseSide(doc, *forms[d]);
        TTypedIdentity identity;
        if (typedIdentity(doc, d, 1, identity))
            note(identity, spouse, true);
        if (filedJointly(doc, *forms[d]) && typedIdentity(doc, d, 2, identity))
            note(identity, !spouse, !spouse && !spouseFilesOwn[groupOf(d)]);
    }

    const auto shown = [](const TTypedIdentity& Identity) {
        return Identity.Pos == 1 ? QStringLiteral("%1 (poz. 1)").arg(Identity.Typed)
                                 : QStringLiteral("%1 (poz. %2, małżonek w zeznaniu wspólnym)")
                                       .arg(Identity.Typed, QString::number(Identity.Pos));
    };
    for (const std::vector<TTypedIdentity>& person : persons)
        for (const int kind : {3, 2}) {
            const TTypedIdentity* first = nullptr;
            for (const TTypedIdentity& identity : person) {
                if (identity.Kind != kind)
                    continue;
                if (!first) {
                    first = &identity;
                    continue;
                }
                if (identity.Digits == first->Digits || identity.Block == first->Block)
                    continue;
                result.OtherPersonLinked
                    << QStringLiteral("Bloki %1 i %2 są powiązane (LDID) jak zeznania jednej osoby, a podają różne "
                                      "numery %3: %4 i %5, więc program zastąpiłby identyfikator, nazwisko i adres "
                                      "z jednego z nich danymi z drugiego. Zeznań różnych osób nie wiąże się: usuń "
                                      "ich LDID (zeznanie małżonka ma ALIAS zakończony na _M).")
                           .arg(blockName(first->Block), blockName(identity.Block),
                                GetIdentifierKindName(first->Typed), shown(*first), shown(identity));
            }
        }

    for (const std::vector<TTypedIdentity>& returns : sameForm) {
        const TTypedIdentity& first = returns.front();
        for (const TTypedIdentity& other : returns) {
            if (other.Block == first.Block)
                continue;
            const QString where = first.Pos == 1 && other.Pos == 1
                                      ? QStringLiteral("w poz. 1 obu")
                                      : QStringLiteral("w poz. %1 bloku %2 i w poz. %3 bloku %4")
                                            .arg(QString::number(first.Pos), QString::number(first.Block + 1),
                                                 QString::number(other.Pos), QString::number(other.Block + 1));
            const QString symbol = Documents[first.Block]->FormSymbol;
            const QString advice =
                first.Pos == 1 && other.Pos == 1
                    ? QStringLiteral("Usuń powtórzony blok albo wpisz w nim identyfikator osoby, której jest "
                                     "zeznanie; korekta zeznania ma w poz. %1 zaznaczony kwadrat 2.")
                          .arg(forms[first.Block]->Purpose)
                    : QStringLiteral("Zeznanie wspólne obejmuje dochody obojga małżonków: małżonek nie składa "
                                     "osobno zeznania %1 (usuń jeden z bloków).")
                          .arg(symbol);
            result.OnePersonTwice << QStringLiteral("Bloki %1 i %2 to dwa zeznania %3 jednej osoby (%4 %5 %6), a "
                                                    "jedna osoba składa jedno zeznanie %3, więc program policzyłby i "
                                                    "zapisał oba, a jej dochody opodatkował dwa razy. %7")
                                         .arg(blockName(first.Block), blockName(other.Block), symbol,
                                              GetIdentifierKindName(first.Typed), first.Typed, where, advice);
        }
    }
    return result;
}
