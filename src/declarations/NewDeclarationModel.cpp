/*
 * Holds the state and rules of the new-declaration wizard without its window. Static tables
 * describe the controls of each tab (PageItems) and tie the buttons to documents (LinkRows);
 * TWizardPage keeps the live state of one tab, and Links holds the link rows in use. A click goes
 * through ButtonClicked, which settles conflicts, lets UpdateEnabled work out what may be chosen
 * and then refreshes the dependent controls. ApplyDocuments goes from an existing document list to
 * pressed buttons, and Accept goes back from the buttons to Documents. The same link rows also
 * give the program its tables of which returns take an attachment.
 */
#include "declarations/NewDeclarationModel.h"
#include "declarations/DocumentList.h"
#include "declarations/SendPreparation.h"

#include "base/QelUtils.h"
#include "base/Seams.h"
#include "formmodel/rules/TaxYearRules.h"
#include "sets/DocumentSet.h"

#include <algorithm>

// The tests run from weak to strong and a later one overwrites an earlier one. A deceased spouse
// has both Razem and Zmarly set and must end as sr_MalzonekZmarly; with no flag set the result is
// sr_Podatnik.
int TSituationFlags::Code() const
{
    int code = sr_Podatnik;
    if (Samotna)
        code = sr_Samotna;
    if (Razem)
        code = sr_MalzonkowieRazem;
    if (Zmarly)
        code = sr_MalzonekZmarly;
    if (Osobno)
        code = sr_MalzonkowieOsobno;
    if (Separacja)
        code = sr_Separacja;
    return code;
}

// One list shared by the whole run; callers get a reference and may change it in place.
QStringList& KZIdentityLines()
{
    static QStringList lines;
    return lines;
}

// ---- pages ------------------------------------------------------------------------------

namespace {

using K = TPageItem;

TPageItem sec(const char* Name, bool Hidden = false) { return {K::Section, Name, 0, 0, Hidden}; }
TPageItem btn(const char* Name, int Group = 0) { return {K::Button, Name, Group, 0, false}; }
TPageItem cnt(const char* Name, int Max) { return {K::Count, Name, 0, Max, false}; }
TPageItem fmt(const char* Name) { return {K::Format, Name, 0, 0, false}; }

// The order carries meaning: a control belongs to the last section named before it. Buttons of one
// section with the same group number above 0 exclude each other, as b_PIT36 and b_PIT37 do with 5;
// group 0 leaves a button independent. The single-parent tab uses this table too, and SetTab hides
// what does not apply there.
const std::vector<TPageItem> PodatnikItems = {
    sec("Panel2"),     btn("b_PIT36", 5),      btn("b_PIT37", 5),      btn("b_PIT36L", 6),
    btn("b_PIT28DG", 4), btn("b_PIT28N", 4),   btn("b_PIT38", 7),      btn("b_PIT39", 8),
    sec("JvRollOut1"), btn("b_PITD"),          btn("b_PIT2K"),         btn("b_PITO36"),
    cnt("e_IlePITO36", 20), btn("b_PITO28"),   cnt("e_IlePITO28", 20),
    sec("JvRollOut4"), btn("b_PITB36"),        btn("b_PITB"),          cnt("e_ILEPITB", 5),
    btn("b_PITZ"),     btn("b_PIT28A"),        cnt("e_ilePIT28A", 4),  btn("b_PIT28B"),
    cnt("e_ilePIT28B", 3),
    sec("JvRollOut6", true), btn("b_SSER"),    btn("b_SSERA"),         cnt("e_ileSSERA", 5),
    btn("b_SSEA"),     cnt("e_IleSSEA", 5),
    sec("JvRollOut2"), btn("b_PITM"),          cnt("e_IlePITM", 2),    btn("b_PITZG"),
    cnt("e_IlePITZG", 10), btn("b_PITZG36L"),  cnt("e_IlePITZG36L", 10), btn("b_PITZG38"),
    cnt("e_IlePITZG38", 10), btn("b_PITZG39"), cnt("e_ilePITZG39", 10),
    sec("JvRollOut5"), btn("b_Prz"),           fmt("c_prz"),
};

// The two joint returns exclude each other through group 2. The endings "_p" and "_m" separate the
// controls of the two spouses, and "_w" marks those they share. Names must match razemRows letter
// for letter, "e_ile" and "e_Ile" included.
const std::vector<TPageItem> RazemItems = {
    sec("Panel3"),     btn("b_PIT36_w", 2),    btn("b_PIT37_w", 2),
    sec("r_zeznania"), btn("b_PIT28N_p"),      btn("b_PIT38_p"),       btn("b_PIT39_p"),
    btn("b_PIT28N_m"), btn("b_PIT38_m"),       btn("b_PIT39_m"),
    sec("JvRollOut1"), btn("b_PITD_w"),        btn("b_PIT2K_w"),       btn("b_PITO_w"),
    cnt("e_IlePITO_w", 20), btn("b_PITO28_wp"), cnt("e_IlePITO28_wp", 20), btn("b_PITO28_wm"),
    cnt("e_IlePITO28_wm", 20),
    sec("JvRollOut4"), btn("b_PITB_p"),        cnt("e_ILEPITB_p", 5),  btn("b_PITZ_p"),
    btn("b_PIT28A_p"), cnt("e_ilePIT28A_p", 4), btn("b_PITB_m"),       cnt("e_ILEPITB_m", 5),
    btn("b_PITZ_m"),   btn("b_PIT28A_m"),      cnt("e_IlePIT28A_m", 4),
    sec("JvRollOut6", true), btn("b_SSER_p"),  btn("b_SSERA_p"),       cnt("e_ileSSERA_p", 5),
    btn("b_SSEA_p"),   cnt("e_IleSSEA_p", 5),  btn("b_SSER_m"),        btn("b_SSERA_m"),
    cnt("e_ileSSERA_m", 5), btn("b_SSEA_m"),   cnt("e_IleSSEA_m", 5),
    sec("JvRollOut2"), btn("b_PITM_p"),        cnt("e_IlePITM_p", 2),  btn("b_PITZG_p"),
    cnt("e_IlePITZG_p", 10), btn("b_PITZG38_p"), cnt("e_IlePITZG38_p", 10), btn("b_PITZG39_p"),
    cnt("e_IlePITZG39_p", 10), btn("b_PITM_m"), cnt("e_IlePITM_m", 2), btn("b_PITZG_m"),
    cnt("e_IlePITZG_m", 10), btn("b_PITZG38_m"), cnt("e_IlePITZG38_m", 10), btn("b_PITZG39_m"),
    cnt("e_IlePITZG39_m", 10),
    sec("JvRollOut5"), btn("b_Prz_w"),         fmt("c_prz_w"),
    sec("JvRollOut10", true), btn("b_UPL1"),
};

// The separate page: the taxpayer page once per spouse, with the spouse's suffix and groups.
std::vector<TPageItem> osobnoItems()
{
    // The items keep bare pointers into these arrays, so the arrays must live as long as the
    // program. PageItems calls this function once and stores the result.
    static std::vector<QByteArray> names;  // keeps the made names alive for the const char*
    std::vector<TPageItem> items;
    struct Spouse {
        const char* Suffix;
        const char* Panel;
        const char* Sections[5];
        // Exclusion compares the section as well as the group, so the numbers matter only among
        // buttons of one panel.
        int Groups[5];  // PIT-36/37, PIT-28, PIT-36L, PIT-38, PIT-39
    };
    const Spouse spouses[] = {
        {"_op", "Panel10", {"ro_odliczenia_op", "ro_DG_op", "ro_sse_op", "ro_zagr_op", "ro_przel_op"}, {9, 8, 10, 34, 35}},
        {"_om", "Panel12", {"ro_odliczenia_om", "rok_DG_om", "ro_sse_om", "rok_zagr_om", "ro_przel_om"}, {46, 44, 47, 48, 49}},
    };
    const auto name = [](const char* Base, const char* Suffix) {
        names.push_back(QByteArray(Base) + Suffix);
        return names.back().constData();
    };
    // Each spouse needs 38 made names, 76 together, so the vector does not grow while the pointers
    // are handed out. Raise the number if controls are added beyond it.
    names.reserve(128);
    for (const Spouse& s : spouses) {
        const char* x = s.Suffix;
        items.push_back(sec(s.Panel));
        items.push_back(btn(name("b_PIT36", x), s.Groups[0]));
        items.push_back(btn(name("b_PIT37", x), s.Groups[0]));
        // The group index does not follow the order of the buttons: PIT-36L takes the third number
        // and the PIT-28 pair below takes the second.
        items.push_back(btn(name("b_PIT36L", x), s.Groups[2]));
        items.push_back(btn(name("b_PIT28DG", x), s.Groups[1]));
        items.push_back(btn(name("b_PIT28N", x), s.Groups[1]));
        items.push_back(btn(name("b_PIT38", x), s.Groups[3]));
        items.push_back(btn(name("b_PIT39", x), s.Groups[4]));
        items.push_back(sec(s.Sections[0]));
        items.push_back(btn(name("b_PITD", x)));
        items.push_back(btn(name("b_PIT2K", x)));
        items.push_back(btn(name("b_PITO36", x)));
        items.push_back(cnt(name("e_IlePITO36", x), 20));
        items.push_back(btn(name("b_PITO28", x)));
        items.push_back(cnt(name("e_IlePITO28", x), 20));
        items.push_back(sec(s.Sections[1]));
        items.push_back(btn(name("b_PITB36", x)));
        items.push_back(btn(name("b_PITB", x)));
        items.push_back(cnt(name("e_ILEPITB", x), 5));
        items.push_back(btn(name("b_PITZ", x)));
        items.push_back(btn(name("b_PIT28A", x)));
        items.push_back(cnt(name("e_ilePIT28A", x), 4));
        items.push_back(btn(name("b_PIT28B", x)));
        items.push_back(cnt(name("e_ilePIT28B", x), 3));
        items.push_back(sec(s.Sections[2], true));
        items.push_back(btn(name("b_SSER", x)));
        items.push_back(btn(name("b_SSERA", x)));
        items.push_back(cnt(name("e_ileSSERA", x), 5));
        items.push_back(btn(name("b_SSEA", x)));
        items.push_back(cnt(name("e_IleSSEA", x), 5));
        items.push_back(sec(s.Sections[3]));
        items.push_back(btn(name("b_PITM", x)));
        items.push_back(cnt(name("e_IlePITM", x), 2));
        items.push_back(btn(name("b_PITZG", x)));
        items.push_back(cnt(name("e_IlePITZG", x), 10));
        items.push_back(btn(name("b_PITZG36L", x)));
        items.push_back(cnt(name("e_IlePITZG36L", x), 10));
        items.push_back(btn(name("b_PITZG38", x)));
        items.push_back(cnt(name("e_IlePITZG38", x), 10));
        items.push_back(btn(name("b_PITZG39", x)));
        items.push_back(cnt(name("e_IlePITZG39", x), 10));
        items.push_back(sec(s.Sections[4]));
        items.push_back(btn(name("b_Prz", x)));
        items.push_back(fmt(name("c_prz", x)));
    }
    return items;
}

// Both "%s" are filled from the chosen print format, see formatCodes. The text is also compared
// there, so a change here must be made in both places.
const char* const USP = "USP%s_%s";

// A row gives the button, form symbol, alias pattern, count edit, format list, the buttons it
// depends on, the buttons that rule it out, and whether it is a return. One button may have
// several rows: b_Prz has five, one for each kind of return a slip can belong to. Returns must
// stand before their attachments, because Accept works downwards. samotnaRows picks from this
// table by position, so inserting or moving a row means correcting the indexes there.
std::vector<TLinkRow> podatnikRows()
{
    return {
        {"b_PIT28DG", "P28_16A", "P28_16A", nullptr, nullptr, {}, {}, true},
        {"b_PIT28N", "P28_16A", "P28N_16A", nullptr, nullptr, {}, {}, true},
        {"b_PIT36", "PIT36_18", "PIT36_18", nullptr, nullptr, {}, {}, true},
        {"b_PIT36L", "PIT36L_8", "PIT36L_8", nullptr, nullptr, {}, {}, true},
        {"b_PIT37", "PIT37_18", "PIT37_18", nullptr, nullptr, {}, {}, true},
        {"b_PIT38", "PIT38_8", "PIT38_8", nullptr, nullptr, {}, {}, true},
        {"b_PIT39", "PIT39_4", "PIT39_4", nullptr, nullptr, {}, {}, true},
        {"b_PITD", "PITD_22A", "PITD", nullptr, nullptr, {"b_PIT28DG", "b_PIT28N", "b_PIT36", "b_PIT37"}},
        {"b_PIT2K", "PIT2K_6", "PIT2K", nullptr, nullptr, {"b_PITD"}},
        {"b_PITO28", "PITO_18A", "PITO_28_Z%n", "e_IlePITO28", nullptr, {"b_PIT28DG", "b_PIT28N"}},
        {"b_PITO36", "PITO_18A", "PITO_Z%n", "e_IlePITO36", nullptr, {"b_PIT36", "b_PIT37"}},
        {"b_PIT28A", "P28A_13", "PIT28A_Z%n", "e_ilePIT28A", nullptr, {"b_PIT28DG", "b_PIT28N"}},
        {"b_PIT28B", "P28B_11", "PIT28B_Z%n", "e_ilePIT28B", nullptr, {"b_PIT28DG"}},
        {"b_PITM", "PITM_5", "PITM_Z%n", "e_IlePITM", nullptr, {"b_PIT36"}},
        {"b_PITZG", "PITZG_4A", "PITZG_Z%n", "e_IlePITZG", nullptr, {"b_PIT36"}},
        {"b_PITZG36L", "PITZG_4A", "PITZG36L_Z%n", "e_IlePITZG36L", nullptr, {"b_PIT36L"}},
        {"b_PITZG38", "PITZG_4A", "PITZG38_Z%n", "e_IlePITZG38", nullptr, {"b_PIT38"}},
        {"b_PITZG39", "PITZG_4A", "PITZG39_Z%n", "e_ilePITZG39", nullptr, {"b_PIT39"}},
        {"b_PITB36", "PITB_11", "PITB_Z%n", "e_ILEPITB", nullptr, {"b_PIT36"}, {"b_PIT36L"}},
        {"b_PITB", "PITB_11", "PITB_Z%n", "e_ILEPITB", nullptr, {"b_PIT36L"}},
        {"b_PITZ", "PITZ_3", "PITZ", nullptr, nullptr, {"b_PITB36", "b_PITB"}},
        {"b_SSER", "SSER_2", "SSER", nullptr, nullptr, {"b_PIT36"}, {"b_PIT36L"}},
        {"b_SSERA", "SERA_2", "SERA_Z%n", "e_ileSSERA", nullptr, {"b_SSER"}, {"b_PIT36L"}},
        {"b_SSEA", "SSEA_1A", "SSEA_Z%n", "e_IleSSEA", nullptr, {"b_SSER"}, {"b_PIT36L"}},
        {"b_Prz", USP, "USPW", nullptr, "c_prz", {"b_PIT36", "b_PIT37"}},
        {"b_Prz", USP, "USPW_28", nullptr, "c_prz", {"b_PIT28DG", "b_PIT28N"}},
        {"b_Prz", USP, "USPW_36", nullptr, "c_prz", {"b_PIT36L"}},
        {"b_Prz", USP, "USPW_38", nullptr, "c_prz", {"b_PIT38"}},
        {"b_Prz", USP, "USPW_39", nullptr, "c_prz", {"b_PIT39"}},
    };
}

// Takes over the taxpayer rows by index, leaving out 3, 15 and 26, which belong to PIT-36L. Rows
// 18 and 20 are replaced by versions without it.
std::vector<TLinkRow> samotnaRows()
{
    const std::vector<TLinkRow> p = podatnikRows();
    std::vector<TLinkRow> rows;
    for (int i : {2, 4, 5, 6, 0, 1})  // mains: PIT-36, 37, 38, 39, business and rental PIT-28
        rows.push_back(p[i]);
    for (int i = 7; i <= 14; ++i)  // PIT/D to PIT/ZG
        rows.push_back(p[i]);
    rows.push_back(p[16]);
    rows.push_back(p[17]);
    rows.push_back({"b_PITB36", "PITB_11", "PITB_Z%n", "e_ILEPITB", nullptr, {"b_PIT36"}});
    // This row depends on b_PIT36L, which SetTab releases and hides on this tab. Keeping it is
    // what disables b_PITB, since UpdateEnabled touches only buttons that have a link.
    rows.push_back(p[19]);
    rows.push_back({"b_PITZ", "PITZ_3", "PITZ", nullptr, nullptr, {"b_PITB36"}});
    for (int i : {21, 22, 23, 24, 25, 27, 28})
        rows.push_back(p[i]);
    return rows;
}

// The second spouse's documents get aliases of their own, such as PIT38_8_M beside PIT38_8, so
// that both can stand in one set under the same form symbol.
std::vector<TLinkRow> razemRows()
{
    // One of the two is enough, as the buttons a row depends on are joined by "or". The spouses'
    // own returns below depend on these and are still marked as returns: they are offered beside a
    // joint return, but their documents are added without a parent.
    const std::vector<const char*> joint = {"b_PIT36_w", "b_PIT37_w"};
    return {
        {"b_PIT36_w", "PIT36_18", "PIT36_18", nullptr, nullptr, {}, {}, true},
        {"b_PIT37_w", "PIT37_18", "PIT37_18", nullptr, nullptr, {}, {}, true},
        {"b_PIT28N_p", "P28_16A", "P28N_16A", nullptr, nullptr, joint, {}, true},
        {"b_PIT28N_m", "P28_16A", "P28N_16A_M", nullptr, nullptr, joint, {}, true},
        {"b_PIT38_p", "PIT38_8", "PIT38_8", nullptr, nullptr, joint, {}, true},
        {"b_PIT38_m", "PIT38_8", "PIT38_8_M", nullptr, nullptr, joint, {}, true},
        {"b_PIT39_p", "PIT39_4", "PIT39_4", nullptr, nullptr, joint, {}, true},
        {"b_PIT39_m", "PIT39_4", "PIT39_4_M", nullptr, nullptr, joint, {}, true},
        {"b_PITD_w", "PITD_22A", "PITD", nullptr, nullptr, {"b_PIT36_w", "b_PIT37_w", "b_PIT28N_p", "b_PIT28N_m"}},
        {"b_PIT2K_w", "PIT2K_6", "PIT2K", nullptr, nullptr, {"b_PITD_w"}},
        {"b_PITO_w", "PITO_18A", "PITO_Z%n", "e_IlePITO_w", nullptr, joint},
        {"b_PITO28_wp", "PITO_18A", "PITO_28_Z%n", "e_IlePITO28_wp", nullptr, {"b_PIT28N_p"}},
        {"b_PITO28_wm", "PITO_18A", "PITO_28_MAL_Z%n", "e_IlePITO28_wm", nullptr, {"b_PIT28N_m"}},
        {"b_Prz_w", USP, "USPW", nullptr, "c_prz_w", joint},
        {"b_Prz_w", USP, "USPW_38", nullptr, "c_prz_w", {"b_PIT38_p"}},
        {"b_Prz_w", USP, "USPW_38_M", nullptr, "c_prz_w", {"b_PIT38_m"}},
        {"b_Prz_w", USP, "USPW_39", nullptr, "c_prz_w", {"b_PIT39_p"}},
        {"b_Prz_w", USP, "USPW_39_M", nullptr, "c_prz_w", {"b_PIT39_m"}},
        {"b_Prz_w", USP, "USPW_28", nullptr, "c_prz_w", {"b_PIT28N_p"}},
        {"b_Prz_w", USP, "USPW_28_M", nullptr, "c_prz_w", {"b_PIT28N_m"}},
        {"b_PITM_p", "PITM_5", "PITM_Z%n", "e_IlePITM_p", nullptr, {"b_PIT36_w"}},
        {"b_PITM_m", "PITM_5", "PITM_M_Z%n", "e_IlePITM_m", nullptr, {"b_PIT36_w"}},
        {"b_PITZG_p", "PITZG_4A", "PITZG_Z%n", "e_IlePITZG_p", nullptr, {"b_PIT36_w"}},
        {"b_PITZG_m", "PITZG_4A", "PITZG_M_Z%n", "e_IlePITZG_m", nullptr, {"b_PIT36_w"}},
        {"b_PITZG38_p", "PITZG_4A", "PITZG38_Z%n", "e_IlePITZG38_p", nullptr, {"b_PIT38_p"}},
        {"b_PITZG38_m", "PITZG_4A", "PITZG38_M_Z%n", "e_IlePITZG38_m", nullptr, {"b_PIT38_m"}},
        {"b_PITZG39_p", "PITZG_4A", "PITZG39_Z%n", "e_IlePITZG39_p", nullptr, {"b_PIT39_p"}},
        {"b_PITZG39_m", "PITZG_4A", "PITZG39_M_Z%n", "e_IlePITZG39_m", nullptr, {"b_PIT39_m"}},
        {"b_PITB_p", "PITB_11", "PITB_Z%n", "e_ILEPITB_p", nullptr, {"b_PIT36_w"}},
        {"b_PITB_m", "PITB_11", "PITB_M_Z%n", "e_ILEPITB_m", nullptr, {"b_PIT36_w"}},
        {"b_PITZ_p", "PITZ_3", "PITZ", nullptr, nullptr, {"b_PITB_p"}},
        {"b_PITZ_m", "PITZ_3", "PITZ_M", nullptr, nullptr, {"b_PITB_m"}},
        {"b_SSER_p", "SSER_2", "SSER", nullptr, nullptr, {"b_PIT36_w"}},
        {"b_SSER_m", "SSER_2", "SSER_MAL", nullptr, nullptr, {"b_PIT36_w"}},
        {"b_SSERA_p", "SERA_2", "SERA_Z%n", "e_ileSSERA_p", nullptr, {"b_SSER_p"}},
        {"b_SSERA_m", "SERA_2", "SERA_MAL_Z%n", "e_ileSSERA_m", nullptr, {"b_SSER_m"}},
        {"b_SSEA_p", "SSEA_1A", "SSEA_Z%n", "e_IleSSEA_p", nullptr, {"b_SSER_p"}},
        {"b_SSEA_m", "SSEA_1A", "SSEA_MAL_Z%n", "e_IleSSEA_m", nullptr, {"b_SSER_m"}},
        {"b_PIT28A_p", "P28A_13", "PIT28A_Z%n", "e_ilePIT28A_p", nullptr, {"b_PIT28N_p"}},
        {"b_PIT28A_m", "P28A_13", "PIT28A_MAL_Z%n", "e_IlePIT28A_m", nullptr, {"b_PIT28N_m"}},
        {"b_UPL1", "UPL1_1", "UPL1", nullptr, nullptr, {"b_PIT36_w", "b_PIT37_w", "b_PIT28N_p", "b_PIT38_p", "b_PIT39_p"}},
    };
}

// The same rows for both spouses, with "_M" or "_MAL" in the second one's aliases. PIT/D and
// PIT-2K are the exception: one document serves both, so only the "_op" buttons have rows, and
// ButtonClicked carries a click on the "_om" ones over.
std::vector<TLinkRow> osobnoRows()
{
    return {
        {"b_PIT28DG_op", "P28_16A", "P28_16A", nullptr, nullptr, {}, {}, true},
        {"b_PIT28N_op", "P28_16A", "P28N_16A", nullptr, nullptr, {}, {}, true},
        {"b_PIT36_op", "PIT36_18", "PIT36_18", nullptr, nullptr, {}, {}, true},
        {"b_PIT36L_op", "PIT36L_8", "PIT36L_8", nullptr, nullptr, {}, {}, true},
        {"b_PIT37_op", "PIT37_18", "PIT37_18", nullptr, nullptr, {}, {}, true},
        {"b_PIT38_op", "PIT38_8", "PIT38_8", nullptr, nullptr, {}, {}, true},
        {"b_PIT39_op", "PIT39_4", "PIT39_4", nullptr, nullptr, {}, {}, true},
        {"b_PIT28DG_om", "P28_16A", "P28_16A_M", nullptr, nullptr, {}, {}, true},
        {"b_PIT28N_om", "P28_16A", "P28N_16A_M", nullptr, nullptr, {}, {}, true},
        {"b_PIT36_om", "PIT36_18", "PIT36_18_M", nullptr, nullptr, {}, {}, true},
        {"b_PIT36L_om", "PIT36L_8", "PIT36L_8_M", nullptr, nullptr, {}, {}, true},
        {"b_PIT37_om", "PIT37_18", "PIT37_18_M", nullptr, nullptr, {}, {}, true},
        {"b_PIT38_om", "PIT38_8", "PIT38_8_M", nullptr, nullptr, {}, {}, true},
        {"b_PIT39_om", "PIT39_4", "PIT39_4_M", nullptr, nullptr, {}, {}, true},
        {"b_PITD_op", "PITD_22A", "PITD", nullptr, nullptr,
         {"b_PIT28DG_op", "b_PIT28N_op", "b_PIT36_op", "b_PIT37_op", "b_PIT28DG_om", "b_PIT28N_om", "b_PIT36_om", "b_PIT37_om"},
         {}, false, true},
        {"b_PIT2K_op", "PIT2K_6", "PIT2K", nullptr, nullptr, {"b_PITD_op"}, {}, false, true},
        {"b_PITO28_op", "PITO_18A", "PITO_28_Z%n", "e_IlePITO28_op", nullptr, {"b_PIT28DG_op", "b_PIT28N_op"}},
        {"b_PITO28_om", "PITO_18A", "PITO_28_MAL_Z%n", "e_IlePITO28_om", nullptr, {"b_PIT28DG_om", "b_PIT28N_om"}},
        {"b_PITO36_op", "PITO_18A", "PITO_Z%n", "e_IlePITO36_op", nullptr, {"b_PIT36_op", "b_PIT37_op"}},
        {"b_PITO36_om", "PITO_18A", "PITO_M_Z%n", "e_IlePITO36_om", nullptr, {"b_PIT36_om", "b_PIT37_om"}},
        {"b_PIT28A_op", "P28A_13", "PIT28A_Z%n", "e_ilePIT28A_op", nullptr, {"b_PIT28DG_op", "b_PIT28N_op"}},
        {"b_PIT28A_om", "P28A_13", "PIT28A_MAL_Z%n", "e_ilePIT28A_om", nullptr, {"b_PIT28DG_om", "b_PIT28N_om"}},
        {"b_PIT28B_op", "P28B_11", "PIT28B_Z%n", "e_ilePIT28B_op", nullptr, {"b_PIT28DG_op"}},
        {"b_PIT28B_om", "P28B_11", "PIT28B_MAL_Z%n", "e_ilePIT28B_om", nullptr, {"b_PIT28DG_om"}},
        {"b_PITM_op", "PITM_5", "PITM_Z%n", "e_IlePITM_op", nullptr, {"b_PIT36_op"}},
        {"b_PITM_om", "PITM_5", "PITM_M_Z%n", "e_IlePITM_om", nullptr, {"b_PIT36_om"}},
        {"b_PITZG_op", "PITZG_4A", "PITZG_Z%n", "e_IlePITZG_op", nullptr, {"b_PIT36_op"}},
        {"b_PITZG36L_op", "PITZG_4A", "PITZG36L_Z%n", "e_IlePITZG36L_op", nullptr, {"b_PIT36L_op"}},
        {"b_PITZG38_op", "PITZG_4A", "PITZG38_Z%n", "e_IlePITZG38_op", nullptr, {"b_PIT38_op"}},
        {"b_PITZG39_op", "PITZG_4A", "PITZG39_Z%n", "e_IlePITZG39_op", nullptr, {"b_PIT39_op"}},
        {"b_PITZG_om", "PITZG_4A", "PITZG_M_Z%n", "e_IlePITZG_om", nullptr, {"b_PIT36_om"}},
        {"b_PITZG36L_om", "PITZG_4A", "PITZG36L_M_Z%n", "e_IlePITZG36L_om", nullptr, {"b_PIT36L_om"}},
        {"b_PITZG38_om", "PITZG_4A", "PITZG38_M_Z%n", "e_IlePITZG38_om", nullptr, {"b_PIT38_om"}},
        {"b_PITZG39_om", "PITZG_4A", "PITZG39_M_Z%n", "e_IlePITZG39_om", nullptr, {"b_PIT39_om"}},
        {"b_PITB36_op", "PITB_11", "PITB_Z%n", "e_ILEPITB_op", nullptr, {"b_PIT36_op"}, {"b_PIT36L_op"}},
        {"b_PITB_op", "PITB_11", "PITB_Z%n", "e_ILEPITB_op", nullptr, {"b_PIT36L_op"}},
        {"b_PITB36_om", "PITB_11", "PITB_M_Z%n", "e_ILEPITB_om", nullptr, {"b_PIT36_om"}, {"b_PIT36L_om"}},
        {"b_PITB_om", "PITB_11", "PITB_M_Z%n", "e_ILEPITB_om", nullptr, {"b_PIT36L_om"}},
        {"b_PITZ_op", "PITZ_3", "PITZ", nullptr, nullptr, {"b_PITB36_op", "b_PITB_op"}},
        {"b_PITZ_om", "PITZ_3", "PITZ_M", nullptr, nullptr, {"b_PITB36_om", "b_PITB_om"}},
        {"b_SSER_op", "SSER_2", "SSER", nullptr, nullptr, {"b_PIT36_op"}},
        {"b_SSER_om", "SSER_2", "SSER_MAL", nullptr, nullptr, {"b_PIT36_om"}},
        {"b_SSERA_op", "SERA_2", "SERA_Z%n", "e_ileSSERA_op", nullptr, {"b_SSER_op"}},
        {"b_SSERA_om", "SERA_2", "SERA_MAL_Z%n", "e_ileSSERA_om", nullptr, {"b_SSER_om"}},
        {"b_SSEA_op", "SSEA_1A", "SSEA_Z%n", "e_IleSSEA_op", nullptr, {"b_SSER_op"}},
        {"b_SSEA_om", "SSEA_1A", "SSEA_MAL_Z%n", "e_IleSSEA_om", nullptr, {"b_SSER_om"}},
        {"b_Prz_op", USP, "USPW", nullptr, "c_prz_op", {"b_PIT36_op", "b_PIT37_op"}},
        {"b_Prz_om", USP, "USPW_M", nullptr, "c_prz_om", {"b_PIT36_om", "b_PIT37_om"}},
        {"b_Prz_op", USP, "USPW_28", nullptr, "c_prz_op", {"b_PIT28DG_op", "b_PIT28N_op"}},
        {"b_Prz_om", USP, "USPW_28_M", nullptr, "c_prz_om", {"b_PIT28DG_om", "b_PIT28N_om"}},
        {"b_Prz_op", USP, "USPW_36", nullptr, "c_prz_op", {"b_PIT36L_op"}},
        {"b_Prz_om", USP, "USPW_36L_M", nullptr, "c_prz_om", {"b_PIT36L_om"}},
        {"b_Prz_op", USP, "USPW_38", nullptr, "c_prz_op", {"b_PIT38_op"}},
        {"b_Prz_om", USP, "USPW_38_M", nullptr, "c_prz_om", {"b_PIT38_om"}},
        {"b_Prz_op", USP, "USPW_39", nullptr, "c_prz_op", {"b_PIT39_op"}},
        {"b_Prz_om", USP, "USPW_39_M", nullptr, "c_prz_om", {"b_PIT39_om"}},
    };
}

QStringList toList(const std::vector<const char*>& Names)
{
    QStringList list;
    for (const char* n : Names)
        list << QString::fromLatin1(n);
    return list;
}

// The codes a print format puts into a slip pattern, by the list's item index.
QStringList formatCodes(const QString& Symbol, int Index)
{
    // Index 0 turns "USP%s_%s" into "USP1_2", index 1 into "USP5_2" and index 2 into "USP4_2". The
    // order must stay that of PaymentSlipFormats.
    static const char* const usp[] = {"1,2", "5,2", "4,2"};
    static const char* const bpw[] = {"5", "2", "4"};
    if (Index < 0 || Index > 2)
        return {};
    if (Symbol.compare(QLatin1String("USP%s_%s"), Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(usp[Index]).split(QLatin1Char(','));
    if (Symbol.compare(QLatin1String("BPW%s_1"), Qt::CaseInsensitive) == 0)
        return {QString::fromLatin1(bpw[Index])};
    // No codes for a symbol without a known pattern; ResolveSymbol takes the empty list as a sign
    // to keep the symbol as it is.
    return {};
}

} // namespace

const std::vector<TPageItem>& PageItems(TWizardTab Tab)
{
    // Built on first use and kept, so the returned reference stays valid. The home tab has no
    // controls and gets the empty list.
    static const std::vector<TPageItem> none;
    static const std::vector<TPageItem> osobno = osobnoItems();
    switch (Tab) {
    case TWizardTab::Podatnik:
    case TWizardTab::Samotna: return PodatnikItems;
    case TWizardTab::Razem: return RazemItems;
    case TWizardTab::Osobno: return osobno;
    case TWizardTab::Home: break;
    }
    return none;
}

const std::vector<TLinkRow>& LinkRows(TWizardTab Tab)
{
    static const std::vector<TLinkRow> none;
    // These vectors are made once and not changed afterwards. TRowReturn keeps pointers to their
    // rows, which is why the function hands out a reference and callers must not work on a copy
    // that dies earlier.
    static const std::vector<TLinkRow> podatnik = podatnikRows(), samotna = samotnaRows(), razem = razemRows(),
                                       osobno = osobnoRows();
    switch (Tab) {
    case TWizardTab::Podatnik: return podatnik;
    case TWizardTab::Samotna: return samotna;
    case TWizardTab::Razem: return razem;
    case TWizardTab::Osobno: return osobno;
    case TWizardTab::Home: break;
    }
    return none;
}

namespace {

// Symbol against a symbol pattern, both in capitals: "%S" stands for any run of characters.
bool MatchesSymbolPattern(const QString& Symbol, const QString& Pattern)
{
    // "USP%S_%S" splits into "USP", "_" and an empty text. For "USP1_2" the search starts at 3,
    // finds "_" at 4 and goes on from 5; one character is left, which the empty ending accepts.
    const QStringList parts = Pattern.split(QLatin1String("%S"));
    // The length test keeps the first and the last part from matching the same characters of a
    // short symbol.
    if (!Symbol.startsWith(parts.first()) || Symbol.size() < parts.first().size() + parts.last().size())
        return false;
    qsizetype at = parts.first().size();
    for (qsizetype i = 1; i + 1 < parts.size(); ++i) {
        at = Symbol.indexOf(parts[i], at);
        if (at < 0)
            return false;
        at += parts[i].size();
    }
    // Without "%S" there is one part and the symbol must equal it. Otherwise the ending must begin
    // no earlier than the place where the middle parts stopped.
    return parts.size() == 1 ? Symbol.size() == at : Symbol.size() - parts.last().size() >= at && Symbol.endsWith(parts.last());
}

} // namespace

// Follows the buttons a row depends on up to the returns. For b_PIT2K that leads through b_PITD to
// both PIT-28, PIT-36 and PIT-37, and Through is the row of b_PITD, the first step on the way; it
// is null when the return is reached directly. A row that is itself a return gives an empty
// result. The pointers lead into Rows, which must outlive the result.
std::vector<TRowReturn> RowReturns(const std::vector<TLinkRow>& Rows, const TLinkRow& Row)
{
    std::vector<TRowReturn> returns;
    // A lambda cannot name itself, so it is handed in as Self for the recursion.
    const auto collect = [&](const auto& Self, const TLinkRow& Of, const TLinkRow* Through, int Depth) -> void {
        for (const char* button : Of.Mains) {
            const auto main = std::find_if(Rows.begin(), Rows.end(),
                                           [button](const TLinkRow& R) { return qstrcmp(R.Button, button) == 0; });
            if (main == Rows.end())
                continue;
            if (main->IsMain || main->Mains.empty()) {
                // A return reached by two ways is listed once, with the first way found.
                if (std::none_of(returns.begin(), returns.end(), [&](const TRowReturn& R) { return R.Return == &*main; }))
                    returns.push_back({&*main, Through});
            } else if (Depth < 4) {
                // The depth limit ends the walk even if rows were to depend on each other in a
                // circle. Through keeps the first step and is not replaced further up.
                Self(Self, *main, Through ? Through : &*main, Depth + 1);
            }
        }
    };
    if (!Row.IsMain)
        collect(collect, Row, nullptr, 0);
    return returns;
}

namespace {

// What a table made once from the link rows holds for each attachment form: by its symbol, or
// by the pattern of a payment slip's row ("USP%S_%S"), which a symbol no row names is tried
// against.
template <class T>
struct TBySymbol {
    QHash<QString, T> Exact;
    std::vector<std::pair<QString, T>> Patterns;

    // The entry of a row's symbol, made when new.
    T& Entry(const QString& RowSymbol)
    {
        // Upper-casing turns the "%s" of the tables into "%S", which the test below and
        // MatchesSymbolPattern look for.
        const QString symbol = RowSymbol.toUpper();
        // The reference returned from here should be used before the next Entry call, since adding
        // an entry can move the ones already there.
        if (!symbol.contains(QLatin1String("%S")))
            return Exact[symbol];
        auto it = std::find_if(Patterns.begin(), Patterns.end(), [&](const auto& P) { return P.first == symbol; });
        if (it == Patterns.end())
            it = Patterns.insert(Patterns.end(), {symbol, T()});
        return it->second;
    }
    const T* Find(const QString& Symbol) const
    {
        const QString symbol = Symbol.toUpper();
        // An exact symbol wins over a pattern; among patterns the first one added that fits is
        // taken. The pointer leads into the table, and null means that no row names the symbol.
        if (const auto exact = Exact.constFind(symbol); exact != Exact.constEnd())
            return &*exact;
        for (const auto& [pattern, entry] : Patterns)
            if (MatchesSymbolPattern(symbol, pattern))
                return &entry;
        return nullptr;
    }
};

// Visit(Row, Returns, Tab) for every row of every page whose documents are tied to returns.
template <class TVisit>
void forEachAttachmentRow(TVisit&& Visit)
{
    for (const TWizardTab tab : {TWizardTab::Podatnik, TWizardTab::Samotna, TWizardTab::Razem, TWizardTab::Osobno}) {
        const std::vector<TLinkRow>& rows = LinkRows(tab);
        for (const TLinkRow& row : rows)
            if (const std::vector<TRowReturn> returns = RowReturns(rows, row); !returns.empty())
                Visit(row, returns, tab);
    }
}

// Each attachment's symbol with the symbols of the returns its documents are tied to
// (Takers), and with its alias patterns and the alias patterns of the returns that take each
// (Aliases): both from one walk of the link rows, made once.
struct TAttachmentTables {
    TBySymbol<QStringList> Takers;
    TBySymbol<std::vector<TAttachmentAlias>> Aliases;
};

const TAttachmentTables& attachmentTables()
{
    // The lambda runs on the first call and its result is kept for the rest of the run.
    static const TAttachmentTables tables = [] {
        TAttachmentTables t;
        forEachAttachmentRow([&](const TLinkRow& Row, const std::vector<TRowReturn>& Returns, TWizardTab Tab) {
            const QString symbol = QString::fromLatin1(Row.Symbol);
            QStringList& takers = t.Takers.Entry(symbol);
            // The same form appears on several tabs, often for the same return, so a symbol is
            // added only if it is not yet listed.
            for (const TRowReturn& r : Returns)
                if (const QString taker = QString::fromLatin1(r.Return->Symbol); !takers.contains(taker))
                    takers << taker;
            std::vector<TAttachmentAlias>& uses = t.Aliases.Entry(symbol);
            const QString pattern = QString::fromLatin1(Row.AliasPattern);
            // Rows with an equal alias pattern share one entry: "PITO_Z%n" occurs on all four
            // tabs, and the returns of each are gathered under it.
            auto use = std::find_if(uses.begin(), uses.end(), [&](const TAttachmentAlias& U) { return U.Pattern == pattern; });
            if (use == uses.end()) {
                // a pattern no rule counts is taken to the most copies any return counts
                const int most = RoleCopiesMax(pattern);
                // When RoleCopiesMax gives a negative number, a numbered pattern gets 20, the
                // largest count on the pages, and a pattern without "%n" gets 0.
                use = uses.insert(uses.end(), {pattern, most >= 0 ? most : (pattern.contains(QLatin1String("%n")) ? 20 : 0), {}, {}});
            }
            // the spouse's attachment of the couple's joint page (its button ends in "_m") in the
            // joint return itself (not in a return of the spouse's own, "_M"), which no other
            // page gives the joint return
            const bool spouses = Tab == TWizardTab::Razem && qstrlen(Row.Button) > 2
                                 && qstrcmp(Row.Button + qstrlen(Row.Button) - 2, "_m") == 0;
            for (const TRowReturn& r : Returns) {
                const QString taker = QString::fromLatin1(r.Return->AliasPattern);
                if (!use->Returns.contains(taker))
                    use->Returns << taker;
                // b_PITB_m hangs on the joint return PIT36_18 and is recorded here. b_PITZG38_m
                // hangs on PIT38_8_M, the spouse's own return, and is not.
                if (spouses && !taker.endsWith(QLatin1String("_M")) && !use->JointReturns.contains(taker))
                    use->JointReturns << taker;
            }
        });
        return t;
    }();
    return tables;
}

} // namespace

// An unknown symbol gives an empty list. A slip's actual symbol, such as "USP1_2", is found
// through its pattern.
QStringList ReturnsTakingAttachment(const QString& Symbol)
{
    const QStringList* takers = attachmentTables().Takers.Find(Symbol);
    return takers ? *takers : QStringList();
}

const std::vector<TAttachmentAlias>& AttachmentAliases(const QString& Symbol)
{
    static const std::vector<TAttachmentAlias> none;
    const std::vector<TAttachmentAlias>* uses = attachmentTables().Aliases.Find(Symbol);
    return uses ? *uses : none;
}

// Hands over the lookup functions and not their results; the tables behind the first two are made
// when one of them is first called.
void InstallAttachmentTable()
{
    InstallAttachmentTakers(ReturnsTakingAttachment);
    InstallAttachmentAliases(AttachmentAliases);
    InstallOnePersonReturn(OnePersonReturn);
}

// The position in this list is the format index used by formatCodes and TWizardFormat, so texts
// must not be reordered or added on their own.
QStringList PaymentSlipFormats()
{
    return {QStringLiteral("1 odcinek (na \"przebitce\")"), QStringLiteral("1x2 (1 strona 2 odcinki)"),
            QStringLiteral("1x4 (1 strona 4 odcinki) ")};
}

// ---- page state -------------------------------------------------------------------------

TWizardPage::TWizardPage(TWizardTab Tab) : m_tab(Tab)
{
    QString section;
    for (const TPageItem& item : PageItems(Tab)) {
        const QString name = QString::fromLatin1(item.Name);
        switch (item.kind) {
        case TPageItem::Section:
            section = name;
            m_sections.push_back({name, !item.Hidden, true});
            break;
        case TPageItem::Button: m_buttons.push_back({name, section, item.Group}); break;
        case TPageItem::Count: m_counts.push_back({name, section, 1, item.Max, 1, false}); break;
        case TPageItem::Format: m_formats.push_back({name, section, 1, false}); break;
        }
    }
}

// Gives null for an unknown name, as the three lookups below do. The comparison minds letter case,
// so a name that differs between the page and the link tables is simply not found.
TWizardButton* TWizardPage::Button(const QString& Name)
{
    for (TWizardButton& b : m_buttons)
        if (b.Name == Name)
            return &b;
    return nullptr;
}

TWizardSection* TWizardPage::Section(const QString& Name)
{
    for (TWizardSection& s : m_sections)
        if (s.Name == Name)
            return &s;
    return nullptr;
}

TWizardCount* TWizardPage::Count(const QString& Name)
{
    for (TWizardCount& c : m_counts)
        if (c.Name == Name)
            return &c;
    return nullptr;
}

TWizardFormat* TWizardPage::Format(const QString& Name)
{
    for (TWizardFormat& f : m_formats)
        if (f.Name == Name)
            return &f;
    return nullptr;
}

// Being pressed is not enough: the button must be enabled and its section visible and enabled.
// Buttons of a section hidden in the table, like the SSE ones, therefore do not count as chosen,
// even when a document has pressed them.
bool TWizardPage::IsButtonSelected(const QString& Name)
{
    const TWizardButton* b = Button(Name);
    if (!b || !b->Down || !b->Enabled)
        return false;
    const TWizardSection* s = Section(b->Section);
    return !s || (s->Visible && s->Enabled);
}

bool TWizardPage::SectionHasSelection(const QString& Name)
{
    for (const TWizardButton& b : m_buttons)
        if (b.Section == Name && IsButtonSelected(b.Name))
            return true;
    return false;
}

// Pressing a grouped button releases the others of its group in the same section. Releasing one
// leaves the rest alone, so a group may end with nothing pressed.
void TWizardPage::SetDown(const QString& Name, bool Down)
{
    TWizardButton* b = Button(Name);
    if (!b)
        return;
    b->Down = Down;
    if (Down && b->Group > 0)
        for (TWizardButton& other : m_buttons)
            if (&other != b && other.Group == b->Group && other.Section == b->Section)
                other.Down = false;
}

// ---- links ------------------------------------------------------------------------------

QString TRLinkControl::ExpandAlias(int N) const
{
    return ExpandAliasPattern(AliasPattern, N);
}

TNewDeclarationModel::TNewDeclarationModel() = default;

QString TNewDeclarationModel::UnavailableHint()
{
    return QStringLiteral("Tego formularza nie ma jeszcze w tej wersji programu.");
}

void TNewDeclarationModel::RunPosted()
{
    while (!m_posted.empty()) {
        // The action is taken out of the queue before it runs, because it may post another one and
        // so move the queue's contents. Actions added that way are run by the same loop.
        std::function<void()> action = std::move(m_posted.front());
        m_posted.erase(m_posted.begin());
        action();
    }
}

// Copies the page's rows into Links, limited to the given situations. The old links go first, so
// pointers from FindByButton or FindByAlias and the noted document indexes are lost with each
// call.
void TNewDeclarationModel::BuildLinks(TLinkSituations Situations)
{
    const bool Podatnik = Situations.Podatnik, Samotna = Situations.Samotna, Razem = Situations.Razem;
    const bool Zmarly = Situations.Zmarly, Osobno = Situations.Osobno, Separacja = Situations.Separacja;
    Links.clear();
    if (!m_page)
        return;
    // No situation at all means no limit: the rows of the current tab are taken whole, those
    // barred for separation included. That is what the calls with {} rely on.
    const bool all = !Podatnik && !Samotna && !Razem && !Zmarly && !Osobno && !Separacja;
    const TWizardTab tab = m_page->Tab();
    // A deceased spouse belongs to the joint tab and separation to the separate one, so either
    // flag alone is enough to build that tab's links.
    const bool wanted = all || (tab == TWizardTab::Podatnik && Podatnik) || (tab == TWizardTab::Samotna && Samotna) ||
                        (tab == TWizardTab::Razem && (Razem || Zmarly)) ||
                        (tab == TWizardTab::Osobno && (Osobno || Separacja));
    if (!wanted)
        return;
    for (const TLinkRow& row : LinkRows(tab)) {
        if (row.NotWithSeparation && Separacja && !all)
            continue;
        TRLinkControl link;
        link.Button = QString::fromLatin1(row.Button);
        link.Symbol = QString::fromLatin1(row.Symbol);
        link.AliasPattern = QString::fromLatin1(row.AliasPattern);
        link.MainButtons = toList(row.Mains);
        link.ExcludeButtons = toList(row.Excludes);
        link.CountEdit = row.Count ? QString::fromLatin1(row.Count) : QString();
        link.FormatCombo = row.Format ? QString::fromLatin1(row.Format) : QString();
        link.IsMain = row.IsMain;
        Links.push_back(std::move(link));
    }
}

// Uses the stored flags and not the check box, while Accept passes the state of the box.
void TNewDeclarationModel::buildActiveLinks()
{
    BuildLinks({.Podatnik = m_tab == TWizardTab::Podatnik,
                .Samotna = m_tab == TWizardTab::Samotna,
                .Razem = m_tab == TWizardTab::Razem,
                .Zmarly = ZmarlyFlag,
                .Osobno = m_tab == TWizardTab::Osobno,
                .Separacja = SeparacjaFlag});
}

bool TNewDeclarationModel::anySelected(const QStringList& Buttons)
{
    for (const QString& b : Buttons)
        if (m_page->IsButtonSelected(b))
            return true;
    return false;
}

bool TNewDeclarationModel::linkSelected(const TRLinkControl& Link)
{
    return m_page && m_page->IsButtonSelected(Link.Button);
}

// Recomputes which buttons may be pressed and releases those that may not. A button is offered
// when any one of its links has no condition or has a selected main.
void TNewDeclarationModel::UpdateEnabled()
{
    if (!m_page)
        return;
    // One pass reads the state the previous one left, so changes travel one level per pass. If
    // PIT-36 is released while PIT/D and PIT-2K are down, the first pass switches off PIT/D, and
    // only the second finds PIT-2K without its main.
    for (int pass = 1; pass <= 3; ++pass) {
        QStringList candidates;
        for (const TRLinkControl& link : Links)
            if (link.MainButtons.isEmpty() || anySelected(link.MainButtons))
                candidates << link.Button;
        // Exclusions wait until the first pass has settled the buttons. With PIT-36 and PIT-36L
        // both selected, b_PITB36 is dropped here and b_PITB remains, so one of the two serves the
        // shared count edit.
        if (pass >= 2)
            for (const TRLinkControl& link : Links)
                if (!link.ExcludeButtons.isEmpty() && anySelected(link.ExcludeButtons))
                    candidates.removeOne(link.Button);
        for (const TRLinkControl& link : Links) {
            TWizardButton* b = m_page->Button(link.Button);
            if (!b)
                continue;
            b->Enabled = candidates.contains(link.Button);
            // A disabled button must not stay pressed, or it would count as chosen again as soon
            // as it is enabled.
            if (!b->Enabled)
                b->Down = false;
        }
    }
    // Comes last, since the passes above enable buttons without asking whether the program has
    // their form.
    applyAvailability();
}

// In AttachMode a form already in the set keeps its button on offer, even if FormAvailable would
// refuse it. The limit of 20 equals the highest count in the page tables; a larger Max there needs
// a change here.
bool TNewDeclarationModel::heldByTheSet(const TRLinkControl& Link) const
{
    if (!AttachMode)
        return false;
    for (int i = 0; i < Documents.Count(); ++i) {
        const QString alias = Documents.GetAlias(i);
        if (alias.compare(Link.AliasPattern, Qt::CaseInsensitive) == 0)
            return true;
        if (!Link.CountEdit.isEmpty())
            for (int k = 1; k <= 20; ++k)
                if (alias.compare(Link.ExpandAlias(k), Qt::CaseInsensitive) == 0)
                    return true;
    }
    return false;
}

void TNewDeclarationModel::applyAvailability()
{
    // Without a FormAvailable callback nothing is restricted.
    if (!m_page || !FormAvailable)
        return;
    // A button is offered when any of its links names a form the program has.
    QHash<QString, bool> offered;
    for (const TRLinkControl& link : Links) {
        bool ok = heldByTheSet(link);
        if (!ok) {
            if (!link.FormatCombo.isEmpty()) {
                const TWizardFormat* f = m_page->Format(link.FormatCombo);
                ok = FormAvailable(ResolveSymbolForFormat(link, f ? f->Index : 1));
            } else {
                ok = FormAvailable(link.Symbol);
            }
        }
        // Results are joined by "or" over the links of a button, as b_Prz has one for each kind of
        // return.
        offered[link.Button] = offered.value(link.Button) || ok;
    }
    for (auto it = offered.cbegin(); it != offered.cend(); ++it) {
        TWizardButton* b = m_page->Button(it.key());
        if (!b)
            continue;
        b->Unavailable = !it.value();
        if (b->Unavailable) {
            // This only takes away: an available button keeps the state UpdateEnabled gave it.
            b->Enabled = false;
            b->Down = false;
        }
    }
}

TRLinkControl* TNewDeclarationModel::FindByButton(const QString& Button)
{
    for (TRLinkControl& link : Links)
        if (link.Button == Button)
            return &link;
    return nullptr;
}

// Looks first for an alias equal to the pattern and then for a numbered copy within the range of
// the count edit. Two links may fit: "PITB_Z1" belongs to both b_PITB36 and b_PITB. The one whose
// button is enabled wins, and without one the last fit is returned, so the answer can change as
// buttons change.
TRLinkControl* TNewDeclarationModel::FindByAlias(const QString& Alias)
{
    TRLinkControl* candidate = nullptr;
    for (TRLinkControl& link : Links) {
        if (link.AliasPattern.compare(Alias, Qt::CaseInsensitive) == 0)
            return &link;
        if (link.CountEdit.isEmpty() || !m_page)
            continue;
        const TWizardCount* edit = m_page->Count(link.CountEdit);
        if (!edit)
            continue;
        for (int k = edit->Min; k <= edit->Max; ++k)
            if (link.ExpandAlias(k).compare(Alias, Qt::CaseInsensitive) == 0) {
                candidate = &link;
                const TWizardButton* b = m_page->Button(link.Button);
                if (b && b->Enabled)
                    return &link;
                break;
            }
    }
    return candidate;
}

// Replaces the "%s" from left to right: index 0 makes "USP%s_%s" first "USP1_%s" and then
// "USP1_2". A link without a format list gives an empty text, and an index outside the list leaves
// the pattern as it is.
QString TNewDeclarationModel::ResolveSymbolForFormat(const TRLinkControl& Link, int FormatIndex) const
{
    if (Link.FormatCombo.isEmpty())
        return QString();
    QString symbol = Link.Symbol;
    for (const QString& code : formatCodes(Link.Symbol, FormatIndex)) {
        const qsizetype at = symbol.indexOf(QLatin1String("%s"), 0, Qt::CaseInsensitive);
        if (at < 0)
            break;
        symbol.replace(at, 2, code);
    }
    return symbol;
}

// Unlike ResolveSymbolForFormat, this falls back to the link's own symbol when there is no format
// list, so it can be used for every link.
QString TNewDeclarationModel::ResolveSymbol(const TRLinkControl& Link) const
{
    if (Link.FormatCombo.isEmpty() || !m_page)
        return Link.Symbol;
    const TWizardFormat* f = m_page->Format(Link.FormatCombo);
    if (!f || formatCodes(Link.Symbol, f->Index).isEmpty())
        return Link.Symbol;
    return ResolveSymbolForFormat(Link, f->Index);
}

int TNewDeclarationModel::GetCopyCount(const TRLinkControl& Link) const
{
    if (Link.CountEdit.isEmpty() || !m_page)
        return 1;
    const TWizardCount* edit = m_page->Count(Link.CountEdit);
    return edit ? edit->Value : 1;
}

// Adds nothing for a link whose button is not selected. MainIndexes are positions in Documents, so
// documents must not be removed or moved while links are being worked through.
void TNewDeclarationModel::AddCopies(TRLinkControl& Link, const TIntegers& MainIndexes)
{
    if (!linkSelected(Link))
        return;
    const int n = qMax(GetCopyCount(Link), 1);
    for (int k = 1; k <= n; ++k) {
        const int index = Documents.Add(Link.ExpandAlias(k), ResolveSymbol(Link), MainIndexes);
        // Only the first copy is noted, as the place other documents attach to.
        if (k == 1)
            Link.DocIndex = index;
    }
}

// Gathers the positions of the returns a link's documents belong to. It reads DocIndex, which
// AddCopies has set for returns already added, so those must come first. An attachment that hangs
// on another attachment, such as PIT-2K on PIT/D, is followed up to the returns themselves. False
// means that no return was found, and Accept then leaves the link out.
bool TNewDeclarationModel::CollectMains(const TRLinkControl& Link, TIntegers& Mains)
{
    bool appended = false;
    for (const QString& button : Link.MainButtons) {
        const TRLinkControl* p = FindByButton(button);
        if (!p || !(p->MainButtons.isEmpty() || anySelected(p->MainButtons)))
            continue;
        if (p->MainButtons.isEmpty() || p->IsMain) {
            // A negative index means that the return has no document in the list.
            if (p->DocIndex >= 0) {
                Mains << p->DocIndex;
                appended = true;
            }
        } else if (CollectMains(*p, Mains)) {
            appended = true;
        }
    }
    return appended;
}

// ---- situation and tabs -----------------------------------------------------------------

bool TNewDeclarationModel::IsZmarly() const
{
    return m_tab == TWizardTab::Razem && m_page && m_page->CheckBox;
}

bool TNewDeclarationModel::IsSeparacja() const
{
    return m_tab == TWizardTab::Osobno && m_page && m_page->CheckBox;
}

// Noted before SetTab changes the tab. If the joint page is open, its box is simply set; clearing
// the flag while another tab is open does not change the tab.
void TNewDeclarationModel::SetZmarly(bool Value)
{
    ZmarlyFlag = Value;
    const bool existed = m_page && m_tab == TWizardTab::Razem;
    if (Value && !existed)
        SetTab(TWizardTab::Razem);  // the new page takes the box from the flag
    else if (existed)
        m_page->CheckBox = Value;
}

void TNewDeclarationModel::SetSeparacja(bool Value)
{
    SeparacjaFlag = Value;
    const bool existed = m_page && m_tab == TWizardTab::Osobno;
    if (Value && !existed)
        SetTab(TWizardTab::Osobno);  // the new page takes the box from the flag: one notice
    else if (existed)
        SetCheckBox(Value);
}

// On the separate tab, ticking the box is answered with a notice and a move to the single-taxpayer
// tab, so the box does not stay ticked there.
void TNewDeclarationModel::SetCheckBox(bool Checked)
{
    if (!m_page)
        return;
    m_page->CheckBox = Checked;
    if (m_tab != TWizardTab::Osobno || !Checked)
        return;
    // Spouses under legal separation file as two taxpayers, each in a set of their own.
    ShowMessageBox(QStringLiteral("Dla rozliczenia małżonków będących w separacji orzeczonej przez sąd należy "
                                  "utworzyć odrębne zeznania dwóch podatników."),
                   QStringLiteral("Rozliczenia małżonków w separacji"), MB::OK | MB::ICONINFORMATION);
    m_page->CheckBox = false;
    // The change of tab is put off because SetTab itself calls this function while setting up a
    // new page; switching at once would destroy the page under that call. Without a Post callback
    // the action waits for RunPosted. It holds a plain pointer to the model, which must still
    // exist when it runs.
    const auto toTaxpayer = [this] { SetTab(TWizardTab::Podatnik); };
    if (Post)
        Post(toTaxpayer);
    else
        m_posted.push_back(toTaxpayer);
}

// Opens a tab and fills it from Documents. Calling it for the tab already open keeps the page and
// its state and applies the documents again.
void TNewDeclarationModel::SetTab(TWizardTab Tab)
{
    if (m_page && m_page->Tab() != Tab) {
        // Leaving a tab drops its flag, so that a later visit does not begin with the old box
        // ticked. The flag of the tab being opened is untouched, which lets SetZmarly and
        // SetSeparacja set it beforehand.
        if (m_page->Tab() == TWizardTab::Razem)
            ZmarlyFlag = false;  // IsZmarly of a tab no longer active
        if (m_page->Tab() == TWizardTab::Osobno)
            SeparacjaFlag = false;
        m_page.reset();
    }
    m_tab = Tab;
    if (Tab != TWizardTab::Home && !m_page) {
        m_page = std::make_unique<TWizardPage>(Tab);
        if (Tab == TWizardTab::Osobno)
            SetCheckBox(SeparacjaFlag);
        if (Tab == TWizardTab::Razem)
            m_page->CheckBox = ZmarlyFlag;
        // The tab shares its table with the taxpayer tab, so the three buttons are sure to exist.
        // They are hidden because samotnaRows has no links for them.
        if (Tab == TWizardTab::Samotna)
            for (const char* name : {"b_PIT36L", "b_PIT28DG", "b_PITZG36L"}) {
                TWizardButton* b = m_page->Button(QString::fromLatin1(name));
                b->Down = false;
                b->Visible = false;
            }
    }
    ApplyDocuments();
    ButtonClicked(QString());
}

// Raising Zmarly or Separacja is enough to open the matching page, because their setters call
// SetTab when it is not open.
void TNewDeclarationModel::ApplyFlags(const TSituationFlags& Flags)
{
    SelectRazem(Flags.Razem);
    SetZmarly(Flags.Zmarly);
    SelectSamotna(Flags.Samotna);
    SelectOsobno(Flags.Osobno);
    SetSeparacja(Flags.Separacja);
    SelectPodatnik(Flags.Podatnik);
}

// Flags may overlap: the joint tab with its box ticked sets Razem and Zmarly together, and Code
// then decides between them. On the home tab they are all false.
TSituationFlags TNewDeclarationModel::ResultFlags() const
{
    TSituationFlags f;
    f.Razem = m_tab == TWizardTab::Razem;
    f.Zmarly = IsZmarly();
    f.Samotna = m_tab == TWizardTab::Samotna;
    f.Osobno = m_tab == TWizardTab::Osobno;
    f.Separacja = IsSeparacja();
    f.Podatnik = m_tab == TWizardTab::Podatnik;
    return f;
}

// ---- clicks and refresh -----------------------------------------------------------------

void TNewDeclarationModel::ButtonClicked(const QString& Button, bool Toggle)
{
    if (!m_page)
        return;
    TWizardPage& p = *m_page;
    if (Toggle && !Button.isEmpty())
        if (const TWizardButton* b = p.Button(Button))
            p.SetDown(Button, !b->Down);
    const auto release = [&](const char* Name) {
        if (TWizardButton* b = p.Button(QString::fromLatin1(Name)))
            b->Down = false;
    };
    const auto down = [&](const char* Name) {
        const TWizardButton* b = p.Button(QString::fromLatin1(Name));
        return b && b->Down;
    };
    const auto is = [&](const char* Name) { return Button == QLatin1String(Name); };
    if (m_tab == TWizardTab::Samotna) {
        // These exclusions cross group borders, which SetDown does not handle. The case of an
        // empty name covers a refresh after documents have pressed PIT-36.
        if (is("b_PIT36") || is("b_PIT37") || is("b_PIT36L") || (Button.isEmpty() && down("b_PIT36")))
            release("b_PIT28DG");
        if (is("b_PIT28DG")) {
            release("b_PIT36");
            release("b_PIT36L");
            release("b_PIT37");
        }
    }
    if (m_tab == TWizardTab::Osobno) {
        // PIT-36L and the business PIT-28 rule each other out for the same spouse; the other
        // spouse's buttons are left alone.
        if (is("b_PIT36L_op"))
            release("b_PIT28DG_op");
        if (is("b_PIT28DG_op"))
            release("b_PIT36L_op");
        if (is("b_PIT36L_om"))
            release("b_PIT28DG_om");
        if (is("b_PIT28DG_om"))
            release("b_PIT36L_om");
        // the wife's housing-relief buttons mirror the husband's, which carry the links
        if (is("b_PITD_om"))
            p.Button(QStringLiteral("b_PITD_op"))->Down = down("b_PITD_om");
        if (is("b_PIT2K_om"))
            p.Button(QStringLiteral("b_PIT2K_op"))->Down = down("b_PIT2K_om");
    }
    UpdateEnabled();
    RefreshDependentControls(Button);
}

void TNewDeclarationModel::RefreshDependentControls(const QString& Button)
{
    if (!m_page)
        return;
    TWizardPage& p = *m_page;
    if (m_tab == TWizardTab::Osobno) {
        for (const auto& [wife, husband] : {std::pair{"b_PITD_om", "b_PITD_op"}, std::pair{"b_PIT2K_om", "b_PIT2K_op"}}) {
            TWizardButton* w = p.Button(QString::fromLatin1(wife));
            TWizardButton* h = p.Button(QString::fromLatin1(husband));
            // After a click on the wife's button its state goes to the husband's; in every other
            // case it is copied the other way. Whether it is enabled or unavailable comes from the
            // husband's button, as hers has no link to work it out from.
            if (Button == w->Name)
                h->Down = w->Down;
            else
                w->Down = h->Down;
            w->Enabled = h->Enabled;
            w->Unavailable = h->Unavailable;
        }
    }
    if (m_tab == TWizardTab::Samotna) {
        // In samotnaRows these three returns have no condition, so UpdateEnabled offers them
        // freely. The rule that they need PIT-36 or PIT-37 beside them is kept here and must run
        // after it.
        const bool withReturn = p.IsButtonSelected(QStringLiteral("b_PIT36")) || p.IsButtonSelected(QStringLiteral("b_PIT37"));
        for (const char* name : {"b_PIT28N", "b_PIT38", "b_PIT39"}) {
            TWizardButton* b = p.Button(QString::fromLatin1(name));
            if (!withReturn) {
                b->Down = false;
                b->Enabled = false;
            }
        }
    }
    // count edits and slip formats follow the selection of their buttons
    for (TWizardCount& c : p.Counts()) {
        c.Enabled = false;
        for (const TRLinkControl& link : Links)
            if (link.CountEdit == c.Name && p.IsButtonSelected(link.Button))
                c.Enabled = true;
    }
    for (TWizardFormat& f : p.Formats()) {
        f.Enabled = false;
        for (const TRLinkControl& link : Links)
            if (link.FormatCombo == f.Name && p.IsButtonSelected(link.Button))
                f.Enabled = true;
    }
}

// ---- pre-selection and acceptance -------------------------------------------------------

void TNewDeclarationModel::ApplyDocuments()
{
    if (!m_page)
        return;
    TWizardPage& p = *m_page;
    BuildLinks({});
    for (const TRLinkControl& link : Links)
        if (TWizardButton* b = p.Button(link.Button))
            b->Enabled = link.MainButtons.isEmpty();
    applyAvailability();
    buildActiveLinks();
    for (int i = 0; i < Documents.Count(); ++i) {
        const TRDocumentList* item = Documents.GetItem(i);
        TRLinkControl* link = FindByAlias(item->Alias);
        if (!link)
            continue;
        if (TWizardCount* edit = link->CountEdit.isEmpty() ? nullptr : p.Count(link->CountEdit))
            for (int k = edit->Min; k <= edit->Max; ++k)
                if (link->ExpandAlias(k) == item->Alias) {
                    // The highest copy number found becomes the count: PITO_Z1 and PITO_Z3 give 3,
                    // not 2.
                    edit->Value = qMax(edit->Value, k);
                    break;
                }
        if (TWizardFormat* combo = link->FormatCombo.isEmpty() ? nullptr : p.Format(link->FormatCombo))
            for (int q = 0; q < PaymentSlipFormats().size(); ++q)
                if (ResolveSymbolForFormat(*link, q) == item->Symbol) {
                    combo->Index = q;
                    break;
                }
        TWizardButton* b = p.Button(link->Button);
        if (b && b->Enabled)
            p.SetDown(b->Name, true);
    }
    for (int i = 0; i < Documents.Count(); ++i) {
        // The link is looked up again because the enabled buttons have changed since the first
        // round, and with them the choice between two links sharing an alias.
        TRLinkControl* link = FindByAlias(Documents.GetAlias(i));
        if (!link)
            continue;
        p.SetDown(link->Button, true);
        // The refresh after each document releases the button again if its main is not down.
        // Documents are taken in list order, so PIT/D has to come before PIT-2K, which is how
        // Accept adds them.
        ButtonClicked(QString());
    }
    if (m_tab == TWizardTab::Osobno) {
        p.Button(QStringLiteral("b_PITD_om"))->Down = p.Button(QStringLiteral("b_PITD_op"))->Down;
        p.Button(QStringLiteral("b_PIT2K_om"))->Down = p.Button(QStringLiteral("b_PIT2K_op"))->Down;
    }
    // Leaves the unrestricted links of the tab in place for the clicks that follow.
    BuildLinks({});
}

// Rebuilds Documents from the selected buttons and returns whether there is anything to create. On
// the home tab it stops before touching the list; when nothing is selected, the old contents are
// already gone.
bool TNewDeclarationModel::Accept()
{
    RefreshDependentControls(QString());
    if (m_tab == TWizardTab::Home) {
        ShowMessageBox(QStringLiteral("Wybierz sposób rozliczenia !"), QStringLiteral("UWAGA !"), MB::OK | MB::ICONERROR);
        return false;
    }
    {
        // The block ends the wait cursor before a message box can appear.
        TWaitCursor wait;
        Documents.Clear();
        // Stored now, so that the situation remains known after the dialog's page is gone.
        ZmarlyFlag = IsZmarly();
        SeparacjaFlag = IsSeparacja();
        BuildLinks({.Podatnik = m_tab == TWizardTab::Podatnik,
                    .Samotna = m_tab == TWizardTab::Samotna,
                    .Razem = m_tab == TWizardTab::Razem,
                    .Zmarly = IsZmarly(),
                    .Osobno = m_tab == TWizardTab::Osobno,
                    .Separacja = IsSeparacja()});
        // Goes down the rows in table order, returns first. With b_PIT36_w and two copies of
        // b_PITB_p, PIT36_18 gets position 0, and PITB_Z1 and PITB_Z2 are then added with 0 as
        // their main.
        for (TRLinkControl& link : Links) {
            if (link.MainButtons.isEmpty() || link.IsMain) {
                AddCopies(link, {});
                continue;
            }
            TIntegers mains;
            if (CollectMains(link, mains))
                AddCopies(link, mains);
        }
        // Back to the unrestricted links, which also drops the document positions noted during
        // this run.
        BuildLinks({});
    }
    if (Documents.Count() == 0) {
        ShowMessageBox(QStringLiteral("Nie wybrano zeznania!"), QStringLiteral("UWAGA!"), MB::OK | MB::ICONERROR);
        return false;
    }
    return true;
}
