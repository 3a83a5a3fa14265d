/*
 * Holds the parsed elements of a form definition and the list that owns them. An element is a
 * movable block of plain properties plus members that stay with it, such as its picture name and
 * parse record. The list also carries results worked out from its elements for later documents to
 * reuse; adding, taking or freeing elements discards them, but editing an element in place does
 * not.
 */
#include "formmodel/definitions/SourceElement.h"

#include "base/Cp1250.h"
#include "base/FormUtils.h"

#include <utility>

const TSourceFormSettings& TSourceProperties::Form() const
{
    static const TSourceFormSettings none;
    return FormSettings ? *FormSettings : none;
}

TSourceFormSettings& TSourceProperties::WritableForm()
{
    if (!FormSettings)
        FormSettings = std::make_unique<TSourceFormSettings>();
    return *FormSettings;
}

TSourceElement::~TSourceElement()
{
    // The reference is released under the current name, so PictureName must not change while the
    // flag is set.
    if (HoldsPictureReference)
        ReleasePicture(PictureName);
}

void TSourceElement::SetP1(int X, int Y)
{
    // SetP1(10, 20) and then SetP1(30, 40) leave the first corner at 10, 20 and the current one at
    // 30, 40. A corner of 0, 0 counts as not given, so the call after it is still recorded as the
    // first.
    if (X1 == 0 && Y1 == 0 && FirstX1 == 0 && FirstY1 == 0) {
        FirstX1 = X;
        FirstY1 = Y;
    }
    X1 = X;
    Y1 = Y;
}

void TSourceElement::SetP2(int X, int Y)
{
    if (X2 == 0 && Y2 == 0 && FirstX2 == 0 && FirstY2 == 0) {
        FirstX2 = X;
        FirstY2 = Y;
    }
    X2 = X;
    Y2 = Y;
}

void TSourceElement::Normalize()
{
    if (Y2 < Y1)
        std::swap(Y1, Y2);
    if (X2 < X1)
        std::swap(X1, X2);
}

void TSourceElement::AssignTo(TSourceElement& Dest)
{
    // The move takes FormSettings along; moving the block onto itself could lose its contents.
    if (&Dest != this)
        static_cast<TSourceProperties&>(Dest) = std::move(static_cast<TSourceProperties&>(*this));
}

namespace {

// Texts copied from one another share their characters: compared by them first.
bool sameText(const QString& A, const QString& B)
{
    return (A.constData() == B.constData() && A.size() == B.size()) || A == B;
}

} // namespace

const TFieldIdentity* TSourceElement::FieldIdentity() const
{
    const TFieldIdentity* held = m_fieldIdentity;
    // MarkChar is not compared because it is constant. Any other value passed to Intern must be
    // tested here too, or a changed element would keep its old identity.
    if (held && sameText(held->Symbol, Symbol) && sameText(held->SubSymbol, SubSymbol) &&
        sameText(held->ExtSymbol, ExtSymbol) && held->TabOrder == TabOrder && held->ChoiceNo == ChoiceNo &&
        held->Page == Page && held->VarType == VarType && held->SingleChoice == SingleChoice)
        return held;
    m_fieldIdentity = TFieldIdentity::Intern({.Symbol = Symbol, .SubSymbol = SubSymbol, .ExtSymbol = ExtSymbol,
                                              .TabOrder = TabOrder, .ChoiceNo = ChoiceNo, .Page = Page,
                                              .VarType = VarType, .SingleChoice = SingleChoice, .MarkChar = u'X'});
    return m_fieldIdentity;
}

void TSourceElement::ClearProperties()
{
    // Restores the defaults, so PenColor and FillColor become clNone, not 0. Members outside the
    // block, the picture reference among them, are untouched.
    static_cast<TSourceProperties&>(*this) = TSourceProperties();
}

TSourceElementList::~TSourceElementList()
{
    FreeTempRecs();
}

// The field descriptions and the field list plan kept with the elements belong to exactly these elements: any change
// of the list forgets them.
int TSourceElementList::AddElement(std::unique_ptr<TSourceElement> Element)
{
    if (!Element)
        return -1;
    // Page is read only here: raising it on an element already added does not raise the highest
    // page.
    if (Element->Page > m_maxPage)
        m_maxPage = Element->Page;
    m_items.push_back(std::move(Element));
    m_fieldDescriptions.clear();
    m_fieldListPlan.reset();
    m_describedPlaces.reset();
    m_layers.reset();
    return int(m_items.size()) - 1;
}

std::vector<TSourceElement*> TSourceElementList::FindBySymbol(const QString& Symbol) const
{
    // Only a walk: a parse makes a thousand named elements, and no run looks them up by name.
    std::vector<TSourceElement*> found;
    if (Symbol.isEmpty())
        return found;
    const QString upper = UpperCasePL(Symbol);
    for (const auto& e : m_items)
        if (!e->Symbol.isEmpty() && UpperCasePL(e->Symbol) == upper)
            found.push_back(e.get());
    return found;
}

TSourceElement* TSourceElementList::FindFirst(const QString& Symbol) const
{
    const auto found = FindBySymbol(Symbol);
    // With duplicate symbols the element added earliest is returned.
    return found.empty() ? nullptr : found.front();
}

std::vector<std::unique_ptr<TSourceElement>> TSourceElementList::TakeAll()
{
    std::vector<std::unique_ptr<TSourceElement>> taken;
    // The elements live on with the caller, parse records included; this list is left empty and
    // can be filled again.
    taken.swap(m_items);
    m_fieldDescriptions.clear();
    m_fieldListPlan.reset();
    m_describedPlaces.reset();
    m_layers.reset();
    m_maxPage = 0;
    return taken;
}

void TSourceElementList::FreeTempRecs()
{
    for (const auto& e : m_items)
        e->TempRec.reset();
}

void TSourceElementList::FreeAll()
{
    FreeTempRecs();
    m_items.clear();
    m_fieldDescriptions.clear();
    m_fieldListPlan.reset();
    // These places hold plain pointers to the elements just destroyed, so they must not outlast
    // them.
    m_describedPlaces.reset();
    m_layers.reset();
    m_maxPage = 0;
}
