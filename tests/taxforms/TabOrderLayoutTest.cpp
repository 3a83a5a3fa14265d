// The tab order of every form against its pages: a keyboard user typing a page top to bottom
// reaches every field he types in, in the order the printed form shows them. What the test
// walks is what Tab walks: the document's tab queue, stopping at the fields that take typing
// (placed on a page, editable, in the tab order, not filled by the calculation) and passing
// the sub-fields, which have no box of their own. Where Tab stops at a position with
// sub-fields, their frame opens over it and Tab goes on through the sub-fields the frame gives
// a tab stop, from the one it opens at. Where a field stands is read from its element in the
// definition (a sub-field stands where its position does). A position its unit gives an
// editor of its own is typed in that editor, which opens where Tab stops at the position.

#include "TaxUnitTestSupport.h"

#include "formmodel/definitions/SourceElement.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/engine/PITFormulCalc.h"
#include "formmodel/engine/PITUnitManager.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/fields/FormulFieldList.h"
#include "pages/fieldframes/AutoField.h"

#include <QRect>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

namespace {

// The element a field is drawn by: its own, else its position's.
const TSourceElement* placeOf(const TFormulField* F)
{
    for (const TFormulField* f = F; f; f = f->LinkField())
        if (const TSourceElement* e = f->Element(); e && e->Page > 0 && !f->Hidden())
            return e;
    return nullptr;
}

QRect rectOf(const TSourceElement* E)
{
    return QRect(QPoint(std::min(E->X1, E->X2), std::min(E->Y1, E->Y2)), QPoint(std::max(E->X1, E->X2), std::max(E->Y1, E->Y2)));
}

QString nameOf(const TFormulField* F)
{
    const QString ext = F->ExtSymbol().isEmpty() ? F->Symbol() : F->ExtSymbol();
    return F->SubSymbol().isEmpty() ? ext : ext + QLatin1Char('/') + F->SubSymbol();
}

// A square drawn over a word of the page (the strike-out of "NIP" or "PESEL"): a mark made by
// a click on the word, not a field typed in.
bool overText(const TFormulData* Doc, const TSourceElement* E)
{
    const QPoint centre = rectOf(E).center();
    const TSourceElementList& elements = Doc->Elements();
    for (int i = 0; i < elements.Count(); ++i) {
        const TSourceElement* t = elements.GetElement(i);
        if (t->Page == E->Page && std::strcmp(t->ClassName(), "TSourceText") == 0 && rectOf(t).contains(centre))
            return true;
    }
    return false;
}

// A field Tab stops at: typed by the user, where a user sees it (Tab passes over what the
// calculation set, without an error: the editor's mark of a calculated field, Calculated and
// AllowNegative together). A sub-field its unit takes out of the tab order is still one the
// user types in its frame (the name of an organisation not on the list): Tab must reach it.
bool typed(const TFormulField* F)
{
    const bool calculated = F && F->Calculated() && F->AllowNegative();
    return F && !F->NoEdit() && (!F->NoTab() || F->LinkField()) && F->GetPage() != 0 && placeOf(F) &&
           !(calculated && !F->HasError()) &&
           F->DataType() != fdt_Choices &&
           !(F->DataType() == fdt_CheckBox && F->Element() && overText(F->Document(), F->Element()));
}

bool setByCalculation(const TFormulField* F)
{
    return F && F->Calculated() && F->AllowNegative();
}

const TFormulField* ownEditorAt(const TFormulField* Stop, TCustomFormulCalc* Calc);

// The fields Tab stops at, in the order of the document's tab queue: an entry the calculation
// set stands for the first of its sub-fields that takes typing, as the editor opens its frame
// there; a sub-field's own entry is passed (the page has no box of it to open). In the frame
// of a position's sub-fields (not an editor of the unit's own) Tab goes on from the sub-field
// it opened at through the sub-fields after it that have a tab stop in the frame.
std::vector<const TFormulField*> tabStops(TFormulData* Doc, TCustomFormulCalc* Calc)
{
    std::vector<const TFormulField*> stops;
    std::set<const TFormulField*> seen;
    const auto& queue = Doc->SharedTabsQueue();
    if (!queue)
        return stops;
    for (const TRecTabsQueue& entry : *queue) {
        TFormulField* f = Doc->FindField(entry.Symbol, entry.SubSymbol);
        if (!f || f->Hidden())
            continue;
        if (!f->NoEdit() && !f->NoTab() && setByCalculation(f) && !f->HasError())
            for (int i = 0; i < f->LinkedCount(); ++i)
                if (!setByCalculation(f->GetLinked(i))) {
                    f = f->GetLinked(i);
                    break;
                }
        if (!typed(f) || !seen.insert(f).second)
            continue;
        stops.push_back(f);
        TFormulField* position = f->LinkField() ? f->LinkField() : f;
        if (position->LinkedCount() == 0 || ownEditorAt(f, Calc))
            continue;
        // the frame opens at the position's first sub-field that takes typing
        const TFormulField* opened = f;
        for (int i = 0; f == position && i < position->LinkedCount(); ++i)
            if (!setByCalculation(position->GetLinked(i))) {
                opened = position->GetLinked(i);
                break;
            }
        if (opened != f && typed(opened) && seen.insert(opened).second)
            stops.push_back(opened);
        bool after = false;
        for (const TAutoFieldEntry& e : AutoFieldOrder(Doc, position)) {
            if (after && e.InTab && !e.Field->NoTab() && typed(e.Field) && seen.insert(e.Field).second)
                stops.push_back(e.Field);
            after = after || e.Field == opened;
        }
    }
    return stops;
}

// The position of a stop whose unit opens an editor of its own there (the window asks the unit
// for it with the position, when the editor opens on it or on one of its sub-fields): the
// sub-fields of that position are typed in the editor, not reached by the document's queue.
const TFormulField* ownEditorAt(const TFormulField* Stop, TCustomFormulCalc* Calc)
{
    TFormulField* position = const_cast<TFormulField*>(Stop->LinkField() ? Stop->LinkField() : Stop);
    const TPITUIFunc ui = FormulInfoProcs()->Find(Stop->Document()->FormSymbol);
    auto* engine = dynamic_cast<TPITFormulCalc*>(Calc);
    if (!ui || !engine)
        return nullptr;
    return ui(PITUI::FieldEditor, nullptr, engine, nullptr, position).toString().isEmpty() ? nullptr : position;
}

struct FormCase {
    const char* symbol;
    const char* alias;
    const char* parent;  // the return an attachment belongs to, or null
    std::function<void(TaxFormSet&)> state;  // the state whose order is checked
    // Known and not yet mended: typed fields Tab does not reach, and steps back on the page.
    const char* unreached = "";
    const char* back = "";
};

// The returns and PIT/O in the state that takes the most of their fields into the order: a
// couple's return taxed jointly, PIT/O under such a return; PIT-36 also as one person's return.
const auto kJoint = [](TaxFormSet& S) { S.Tick(6, {2}); };
const auto kAlone = [](TaxFormSet& S) { S.Tick(6, {1}); };
const FormCase kForms[] = {
    {"PIT37_18", "PIT37_18", nullptr, kJoint},
    {"PIT36_18", "PIT36_18", nullptr, kJoint},
    // (one person's return: Tab leaves out the spouse's identifier, data and column and the
    // spouse's boxes and sub-fields, as the unit's order for one person does)
    {"PIT36_18", "PIT36_18", nullptr, kAlone,
     "2, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 42, 586, 90, 91, 93, 595, 99, 101, 104, 605, 109, 610, 611, "
     "114, 615, 616, 119, 621, 124, 130, 132, 134, 136, 140, 144, 147, 152, 154, 167, 177, 179, 190, 217, 218, 219, 220, "
     "221, 222, 223, 224, 225, 226, 227, 228, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 265, 266, 267, "
     "268, 269, 270, 271, 272, 273, 274, 275, 276, 289, 290, 291, 292, 293, 294, 295, 296, 297, 298, 299, 300, 322, 8/1, "
     "100a, 100b, 87, 87, 87, 87, 87, 87, 94a, 94b, 98a, 98b, 106, 106, 106, 106, 106, 106, 106, 120a, 120b, 120c, 138a, "
     "154a, 154b, 154c, 172a, 172b, 175a, 192a, 192b, 194a, 194b, 196a, 196b, 198a, 198b"},
    {"PIT36L_8", "PIT36L_8", nullptr, nullptr},
    {"PIT38_8", "PIT38_8", nullptr, nullptr},
    {"PIT39_4", "PIT39_4", nullptr, nullptr},
    {"P28_16A", "P28_16A", nullptr, nullptr},
    {"PITO_18A", "PITO_Z1", "PIT37_18", kJoint},
    // The attachments under a return that takes them, in the state that leaves most of their
    // fields in the order: PIT/D under a return neither joint nor of a single parent (both leave
    // out the shares of the spouse), the others under a joint return.
    {"PITB_11", "PITB_Z1", "PIT36_18", kJoint},
    {"PITZ_3", "PITZ", "PIT36_18", kJoint},
    {"PITZG_4A", "PITZG_Z1", "PIT36_18", kJoint},
    {"PITM_5", "PITM_Z1", "PIT36_18", kJoint},
    {"PITD_22A", "PITD", "PIT37_18", nullptr},
    {"PIT2K_6", "PIT2K", "PIT37_18", kJoint},
    {"P28A_13", "PIT28A_Z1", "P28_16A", nullptr},
    {"P28B_11", "PIT28B_Z1", "P28_16A", nullptr},
    // the payment slip in each of its three layouts
    {"USP1_2", "USPW", "PIT37_18", nullptr, "21, 2, 22, 23, 26, 36, 27, 8, 28, 16, 33, 4/1, 4/2", "13 -> 14"},
    {"USP4_2", "USPW", "PIT37_18", nullptr, "21, 2, 22, 23, 26, 36, 27, 8, 28, 16, 33, 4/1, 4/2", "13 -> 14"},
    {"USP5_2", "USPW", "PIT37_18", nullptr, "21, 2, 22, 23, 26, 36, 27, 8, 28, 16, 33, 4/1, 4/2", "13 -> 14"},
};

// Every field a user types in on a page is a stop of the tab order, and from each stop the
// next one on the same page lies on the same row to the right of it or on a row below it; a
// stop on another page is on a later page.
TEST(TabOrderLayout, EveryTypedFieldOfAPageIsReachedByTabInTheOrderOfThePage)
{
    for (const FormCase& form : kForms) {
        SCOPED_TRACE(testing::Message() << form.symbol << " (row " << &form - kForms << ")");
        TaxFormSet set(QString::fromLatin1(form.parent ? form.parent : form.symbol),
                       QString::fromLatin1(form.parent ? form.parent : form.alias));
        TFormulData* doc = form.parent ? set.Add(QString::fromLatin1(form.symbol), QString::fromLatin1(form.alias), set.Return())
                                       : set.Return();
        if (form.state)
            form.state(set);
        set.Recalc();
        set.Recalc(doc);
        const std::vector<const TFormulField*> stops = tabStops(doc, set.Calc(doc));
        ASSERT_FALSE(stops.empty());
        const std::set<const TFormulField*> inOrder(stops.begin(), stops.end());
        std::set<const TFormulField*> ownEditors;
        for (const TFormulField* stop : stops)
            if (const TFormulField* position = ownEditorAt(stop, set.Calc(doc)))
                ownEditors.insert(position);
        QStringList missing;
        const TFormulFieldList& fields = doc->Fields();
        for (int i = 0; i < fields.Count(); ++i) {
            // (a position typed in its sub-fields is reached in them: its frame opens on them;
            // a sub-field of a position whose own editor opens on Tab is reached in that editor)
            const TFormulField* f = fields.GetField(i);
            const auto reachedInSubFields = [&] {
                for (int k = 0; k < f->LinkedCount(); ++k)
                    if (inOrder.count(f->GetLinked(k)))
                        return true;
                return false;
            };
            const bool inOwnEditor = f->LinkField() && ownEditors.count(f->LinkField());
            if (typed(f) && !inOrder.count(f) && !reachedInSubFields() && !inOwnEditor)
                missing << nameOf(f);
        }
        EXPECT_EQ(missing.join(QLatin1String(", ")).toStdString(), form.unreached) << "typed fields Tab never reaches";
        QStringList against;
        for (size_t i = 1; i < stops.size(); ++i) {
            const TSourceElement* a = placeOf(stops[i - 1]);
            const TSourceElement* b = placeOf(stops[i]);
            const QRect ra = rectOf(a), rb = rectOf(b);
            const bool sameRow = rb.top() <= ra.bottom() && ra.top() <= rb.bottom();
            const bool back = b->Page < a->Page ||
                              (b->Page == a->Page && (rb.bottom() < ra.top() || (sameRow && rb.right() < ra.left())));
            if (back)
                against << nameOf(stops[i - 1]) + QStringLiteral(" -> ") + nameOf(stops[i]);
        }
        EXPECT_EQ(against.join(QLatin1String(", ")).toStdString(), form.back) << "Tab goes back on the page";
    }
}

} // namespace
