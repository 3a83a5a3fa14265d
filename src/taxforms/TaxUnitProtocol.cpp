#include "taxforms/TaxUnitProtocol.h"

#include "declarations/core/UrzedySkarbowe.h"
#include "formmodel/CalcHelpers.h"

#include <QObject>

namespace {

std::unique_ptr<TTaxUnitChoosers> g_choosers;

} // namespace

bool TTaxUnitChoosers::ChooseOPP(QObject*, QString& Name, QString& Krs)
{
    Name.clear();
    Krs.clear();
    return false;
}

TTaxUnitChoosers& TaxUnitChoosers()
{
    if (!g_choosers)
        g_choosers = std::make_unique<TTaxUnitChoosers>();
    return *g_choosers;
}

std::unique_ptr<TTaxUnitChoosers> InstallTaxUnitChoosers(std::unique_ptr<TTaxUnitChoosers> Choosers)
{
    std::unique_ptr<TTaxUnitChoosers> previous = std::move(g_choosers);
    g_choosers = std::move(Choosers);
    return previous;
}

bool AnswerUnitTables(const TTaxUnitTables& Tables, quint8 Nr, TPITFormulCalc* PolaFormul)
{
    switch (Nr) {
    case PITInfo::SubFields:
        if (PolaFormul && !Tables.SubFields.empty())
            PolaFormul->AddSubFields(Tables.SubFields);
        return true;
    case PITInfo::CalcOrder:
        if (PolaFormul && !Tables.CalcOrder.empty())
            PolaFormul->SetCalcOrder(Tables.CalcOrder);
        return true;
    case PITInfo::TabOrder:
        if (PolaFormul && !Tables.TabOrder.empty())
            PolaFormul->SetTabOrder(Tables.TabOrder);
        return true;
    default:
        return false;
    }
}

THookContext QueryHookContext(THookQueryProc Query, void* QueryArg, const THookQueryMethod& Method)
{
    THookContext context;
    if (!Query)
        return context;
    context.Window = Query(QueryArg, QStringLiteral("GFWH"), Method).value<QObject*>();
    context.Engine = Query(QueryArg, QStringLiteral("GPF"), Method).value<TPITFormulCalc*>();
    return context;
}

void AddDefaultFieldParams(const QString& FormSymbol, std::initializer_list<int> Positions,
                           const std::vector<TParamRec>& Params)
{
    InitFormulDataUnit();
    for (const int position : Positions)
        DefFields()->AddParams(FormSymbol, QString::number(position), QString(), Params);
}

QVariant AnswerTaxOfficeTable(TPITFormulCalc* E)
{
    const auto& offices = GetTabUrzedySkarbowe();
    E->SetChoiceTableCount(offices.data(), GetUrzedySkarboweCount());
    return 1;
}

QVariant RunOppChooser(QObject* FormWindow, TPITFormulCalc* PolaFormul, TFormulField* Field, int KrsPos, int NamePos)
{
    QString name, krs;
    if (PolaFormul && TaxUnitChoosers().ChooseOPP(FormWindow, name, krs)) {
        SetPozText(PolaFormul, NamePos, name);
        SetPozText(PolaFormul, KrsPos, krs);
        PolaFormul->Recalc(Field, false, false, true, false);
    }
    return OwnSelectionAnswer();
}
