/*
 * Keeps the ordered list of documents of a declaration set and names each document by its role in
 * the set. The list part stores alias, symbol and the indexes of main returns, which refer to
 * positions in the same list. The caption part searches the RoleRules table by alias: RoleCaption
 * joins an ordinal, the form's name and a suffix for the spouse or taxpayer, and
 * SetRoleShortCaption adds the main documents and writes the result to the document.
 */
#include "declarations/DocumentList.h"

#include "formmodel/document/FormulData.h"
#include "formmodel/rules/TaxYearRules.h"

// Items are held by unique_ptr, so a pointer from GetItem stays valid when the vector grows; Clear
// ends it. The returned index is what other items may put in their MainIndexes.
int TDocumentList::Add(const QString& Alias, const QString& Symbol, const TIntegers& MainIndexes)
{
    auto item = std::make_unique<TRDocumentList>();
    item->Alias = Alias;
    item->Symbol = Symbol;
    item->MainIndexes = MainIndexes;
    m_items.push_back(std::move(item));
    return Count() - 1;
}

int TDocumentList::AddItem(const TRDocumentList* Item)
{
    return Item ? Add(Item->Alias, Item->Symbol, Item->MainIndexes) : -1;
}

// Replaces the whole content; a null Source leaves the list empty. Copying from index 0 in order
// keeps every position, so the copied MainIndexes still point at the right items. Opened documents
// are not carried over.
void TDocumentList::Assign(const TDocumentList* Source)
{
    Clear();
    if (!Source)
        return;
    for (int i = 0; i < Source->Count(); ++i)
        AddItem(Source->GetItem(i));
}

// Only J is checked softly. Index must be a valid position, since GetItem uses at(), which throws
// std::out_of_range otherwise.
int TDocumentList::GetMainIndex(int Index, int J) const
{
    const TIntegers& mains = GetItem(Index)->MainIndexes;
    return J >= 0 && J < mains.size() ? mains.at(J) : -1;
}

int TDocumentList::IndexOfAlias(const QString& Alias, int StartIndex) const
{
    // A negative StartIndex counts as 0. To go through all documents with the same alias, pass the
    // last result plus 1 until -1 comes back.
    for (int i = qMax(StartIndex, 0); i < Count(); ++i)
        if (GetItem(i)->Alias == Alias)
            return i;
    return -1;
}

// ---- role captions ----------------------------------------------------------------------

namespace {

QString ordinal(int K)
{
    static const char* const words[] = {"drugi ",       "trzeci ",     "czwarty ",     "piąty ",
                                        "szósty ",      "siódmy ",     "ósmy ",        "dziewiąty ",
                                        "dziesiąty ",   "jedenasty ",  "dwunasty ",    "trzynasty ",
                                        "czternasty ",  "piętnasty ",  "szesnasty ",   "siedemnasty ",
                                        "osiemnasty ",  "dziewiętnasty ", "dwudziesty "};
    // The first copy carries no ordinal. The table starts at the second, hence K - 2: 2 takes
    // words[0], 20 takes words[18], the last entry. Each word ends in a space because the form's
    // name follows directly.
    if (K <= 1)
        return QString();
    if (K <= 20)
        return QString::fromUtf8(words[K - 2]);
    return QString::number(K) + QLatin1Char(' ');
}

// Suffix kinds of the caption rules.
enum TSuffix { sfNone, sfR1, sfR2, sfA1, sfA2 };

// Caption is read as UTF-8 because it may hold Polish letters, while Pattern is read as Latin-1
// and stays plain ASCII. RoleCopiesMax relies on that when it compares lengths.
struct TRoleRule {
    const char* Pattern;  // an alias, or a pattern with "%n" for the copy number
    int MaxK;             // 0: a single alias
    const char* Caption;
    TSuffix Suffix;
};

// Tried in this order; the first match names the document.
const TRoleRule RoleRules[] = {
    {"PIT36_18", 0, "PIT-36", sfR1},        {"PIT37_18", 0, "PIT-37", sfR1},
    {"PIT38_8", 0, "PIT-38", sfR1},         {"PIT39_4", 0, "PIT-39", sfR1},
    {"PIT36L_8", 0, "PIT-36L", sfR1},       {"P28_16A", 0, "PIT-28", sfR1},
    {"PIT36_18_M", 0, "PIT-36", sfR2},      {"PIT37_18_M", 0, "PIT-37", sfR2},
    {"PIT38_8_M", 0, "PIT-38", sfR2},       {"PIT39_4_M", 0, "PIT-39", sfR2},
    {"PIT36L_8_M", 0, "PIT-36L", sfR2},     {"P28_16A_M", 0, "PIT-28", sfR2},
    {"PITD", 0, "PIT/D", sfNone},           {"PIT2K", 0, "PIT-2K", sfNone},
    {"PITZ", 0, "PIT/Z", sfA1},             {"SSER", 0, "SSE-R", sfA1},
    {"SERA_Z%n", 5, "SSE-R/A", sfA1},       {"SSEA_Z%n", 5, "SSE/A", sfA1},
    {"PITB_Z%n", 5, "PIT/B", sfA1},         {"PITO_Z%n", 20, "PIT/O", sfNone},
    {"PITO_28_Z%n", 20, "PIT/O", sfNone},   {"PIT28A_Z%n", 10, "PIT-28/A", sfA1},
    {"PIT28B_Z%n", 10, "PIT-28/B", sfA1},   {"PITM_Z%n", 2, "PIT/M", sfA1},
    {"PITZG_Z%n", 10, "PIT/ZG", sfA1},      {"PITZG36L_Z%n", 10, "PIT/ZG", sfA1},
    {"PITZG38_Z%n", 10, "PIT/ZG", sfA1},    {"PITZG39_Z%n", 10, "PIT/ZG", sfA1},
    {"USPW", 0, "Zapłata podatku", sfNone}, {"USPW_28", 0, "Zapłata podatku", sfNone},
    {"USPW_36", 0, "Zapłata podatku", sfNone}, {"USPW_38", 0, "Zapłata podatku", sfNone},
    {"USPW_39", 0, "Zapłata podatku", sfNone}, {"UPL1", 0, "UPL-1", sfNone},
    {"BPW_%n", 3, "Wpłata dla O.P.P.", sfNone}, {"BPW_28_%n", 3, "Wpłata dla O.P.P.", sfNone},
    {"PITD_M", 0, "PIT/D", sfNone},         {"PITD_P", 0, "PIT/D", sfNone},
    {"PIT2K_M", 0, "PIT-2K", sfNone},       {"PIT2K_P", 0, "PIT-2K", sfNone},
    {"PITZ_M", 0, "PIT/Z", sfA2},           {"SSER_MAL", 0, "SSE-R", sfA2},
    {"SERA_MAL_Z%n", 5, "SSE-R/A", sfA2},   {"SSEA_MAL_Z%n", 5, "SSE/A", sfA2},
    {"PITB_M_Z%n", 5, "PIT/B", sfA2},       {"PITO_M_Z%n", 20, "PIT/O", sfNone},
    {"PITO_28_MAL_Z%n", 20, "PIT/O", sfNone}, {"PIT28A_MAL_Z%n", 4, "PIT-28/A", sfA2},
    {"PIT28B_MAL_Z%n", 3, "PIT-28/B", sfA2}, {"PITM_M_Z%n", 5, "PIT/M", sfA2},
    {"PITZG_M_Z%n", 10, "PIT/ZG", sfA2},    {"PITZG36L_M_Z%n", 10, "PIT/ZG", sfA2},
    {"PITZG38_M_Z%n", 10, "PIT/ZG", sfA2},  {"PITZG39_M_Z%n", 10, "PIT/ZG", sfA2},
    {"USPW_M", 0, "Zapłata podatku", sfNone}, {"USPW_28_M", 0, "Zapłata podatku", sfNone},
    {"USPW_36L_M", 0, "Zapłata podatku", sfNone}, {"USPW_38_M", 0, "Zapłata podatku", sfNone},
    {"USPW_39_M", 0, "Zapłata podatku", sfNone}, {"BPW_%n_M", 3, "Wpłata dla O.P.P.", sfNone},
    {"BPW_28_%n_M", 3, "Wpłata dla O.P.P.", sfNone},
};

// Each suffix begins with a space, as it is appended directly. For PIT37_18_M, Joint gives "PIT-37
// małżonka" and Separate gives "PIT-37 żony"; for PIT37_18 only Separate adds anything, "PIT-37
// męża". With neither flag no suffix is added.
QString suffix(TSuffix Kind, bool Joint, bool Separate)
{
    switch (Kind) {
    case sfR1: return Separate ? QStringLiteral(" męża") : QString();
    case sfR2: return Joint ? QStringLiteral(" małżonka") : Separate ? QStringLiteral(" żony") : QString();
    case sfA1: return Joint ? QStringLiteral(" podatnika") : QString();
    case sfA2: return Joint ? QStringLiteral(" małżonka") : QString();
    case sfNone: break;
    }
    return QString();
}

} // namespace

std::optional<QString> RoleCaption(const QString& Alias, bool Joint, bool Separate)
{
    for (const TRoleRule& rule : RoleRules) {
        const QString pattern = QString::fromLatin1(rule.Pattern);
        const QString caption = QString::fromUtf8(rule.Caption) + suffix(rule.Suffix, Joint, Separate);
        if (rule.MaxK == 0) {
            if (Alias == pattern)
                return caption;
            continue;
        }
        // Tries the pattern expanded for each copy number up to MaxK. PITB_Z%n matching at k = 2
        // with Joint gives "drugi PIT/B podatnika"; a copy beyond MaxK matches nothing here and,
        // unless a later rule takes it, ends as nullopt.
        for (int k = 1; k <= rule.MaxK; ++k)
            if (Alias == ExpandAliasPattern(pattern, k))
                return ordinal(k) + caption;
    }
    return std::nullopt;
}

// Looks for the pattern itself, not for an expanded alias, and ignores letter case, unlike
// RoleCaption: "pitb_z%n" gives 5, "UPL1" gives 0 and "PITB_Z2" gives -1. Callers must keep 0, a
// known single document, apart from -1.
int RoleCopiesMax(const QString& Pattern)
{
    for (const TRoleRule& rule : RoleRules) {
        // a rule of another length is passed without a comparison of letters (ASCII keeps its
        // length in either case)
        const QLatin1String pattern(rule.Pattern);
        if (pattern.size() == Pattern.size() && Pattern.compare(pattern, Qt::CaseInsensitive) == 0)
            return rule.MaxK;
    }
    return -1;
}

void SetRoleShortCaption(TFormulData* Data, bool Joint, bool Separate)
{
    if (!Data)
        return;
    std::optional<QString> caption = RoleCaption(Data->GetAlias(), Joint, Separate);
    if (!caption)
        return;
    // An attachment also names the documents it belongs to: "drugi PIT/B" with mains "PIT-36"
    // becomes "drugi PIT/B do: PIT-36". An empty mains text leaves the role alone.
    const QString mains = Data->GetMainDatasCaption();
    if (!mains.isEmpty())
        *caption += QStringLiteral(" do: ") + mains;
    Data->SetVariable(QStringLiteral("ShortUserCaption"), *caption);
    // The caption is read back from the variable, so it shows what the document holds after
    // SetVariable and not the local string; the variable must therefore be set first.
    Data->SetShortUserCaption(Data->GetVariable(QStringLiteral("ShortUserCaption")).toString());
}
