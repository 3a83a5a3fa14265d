/*
 * Loads a return from its form definition, attaches PIT/ZG copies to it and lets tests type,
 * recalculate and read positions by number. One calculation manager serves the return and its
 * attachments, and the document vector owns them while callers get raw pointers. The usual order
 * is constructor, AddZG, Put, Recalc, then Text, Amount, Shown or Messages, which read the return
 * only.
 */
#include "Pit38TestSupport.h"

#include "formmodel/definitions/FormLoader.h"
#include "formmodel/fields/FormulFieldList.h"
#include "taxforms/RegisterUnits.h"
#include "taxforms/main/PIT38_8.h"

#include <QtGlobal>

ZGReturnSet::ZGReturnSet(const QString& Symbol, const QString& Alias) : m_manager(std::make_unique<TFormulCalcManager>())
{
    RegisterAllTaxUnits();
    std::unique_ptr<TFormulData> doc = LoadFormFromProject(Symbol, QStringLiteral("/nonexistent/"));
    // The raw pointer stays valid after the move below, and when the vector grows, because only
    // the owning pointers move.
    m_return = doc.get();
    m_return->SetAlias(Alias.isEmpty() ? Symbol : Alias);
    m_docs.push_back(std::move(doc));
    m_manager->CreateCalc(m_return, true);
}

ZGReturnSet::~ZGReturnSet()
{
    // The manager was given raw document pointers, so it goes first, while the documents still
    // exist.
    m_manager.reset();
}

TFormulData* ZGReturnSet::AddZG(const QString& Alias)
{
    std::unique_ptr<TFormulData> doc = LoadFormFromProject(QStringLiteral("PITZG_4A"), QStringLiteral("/nonexistent/"));
    TFormulData* raw = doc.get();
    raw->SetAlias(Alias);
    raw->AddMainData(m_return);
    m_docs.push_back(std::move(doc));
    m_manager->CreateCalc(raw, true);
    return raw;
}

TCustomFormulCalc* ZGReturnSet::CalcOf(TFormulData* Doc) const
{
    return m_manager->CalcOfData(Doc);
}

TZGReturnCalc* ZGReturnSet::Engine(TFormulData* Doc) const
{
    // Without a Doc this means the return. The cast gives nullptr when the calculator is of
    // another class.
    return dynamic_cast<TZGReturnCalc*>(CalcOf(Doc ? Doc : m_return));
}

TFormulField* ZGReturnSet::Field(TFormulData* Doc, int N) const
{
    TFormulField* field = Doc->Fields().FindField(QString::number(N), QString(), {.BySubSymbol = true});
    // A wrong number ends the whole test run here, so callers can use the result without a null
    // check.
    if (!field)
        qFatal("no position %d in %s", N, qPrintable(Doc->GetAlias()));
    return field;
}

void ZGReturnSet::Put(TFormulData* Doc, std::initializer_list<std::pair<int, const char*>> Values)
{
    for (const auto& [n, text] : Values)
        Field(Doc, n)->SetValue(QString::fromUtf8(text));
}

void ZGReturnSet::PutHidden(TFormulData* Doc, int N, const char* Amount)
{
    // Goes through the calculator of Doc, not through SetValue as Put does.
    CalcOf(Doc)->SetFieldAmountEx(QString::number(N), QString(), Zl(Amount).toExtended());
}

void ZGReturnSet::Recalc(bool ReportChecks, bool Suggest)
{
    // The pass starts at the return's calculator. Put writes straight into fields, so the cache is
    // dropped before the full pass.
    TCustomFormulCalc* calc = CalcOf(m_return);
    m_manager->BeginCalc();
    calc->ResetCache();
    calc->Recalc(nullptr, {.ReportChecks = ReportChecks, .Full = true, .SuggestOnly = Suggest});
    m_manager->EndCalc();
}

QString ZGReturnSet::Text(int N) const
{
    return Field(m_return, N)->GetValueText();
}

Currency ZGReturnSet::Amount(int N) const
{
    return Field(m_return, N)->GetAmount();
}

QString ZGReturnSet::Shown(int N) const
{
    return Field(m_return, N)->GetVisibleText();
}

QStringList ZGReturnSet::Messages(int N) const
{
    QStringList out;
    const TErrorList& list = Field(m_return, N)->Messages();
    // Each message becomes "kind:text", so a comparison also catches a right text reported with
    // the wrong severity.
    for (int i = 0; i < list.Count(); ++i)
        out << QString::number(int(list.GetKind(i))) + QLatin1Char(':') + list.GetText(i);
    return out;
}
