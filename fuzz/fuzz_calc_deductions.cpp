// A declaration set's data text read into a joint PIT-37 with two PIT/O of each spouse, a
// PIT/D and a PIT-2K (one block up to "[ENDDATA]" per document, in that order), then
// calculated and verified with every check. Any text, amount, date or box may come: the
// result is messages or the engine's overflow message, never a crash or a hang.

#include "base/Cp1250.h"
#include "formmodel/definitions/FormLoader.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "taxforms/RegisterUnits.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

struct TDoc {
    const char* Symbol;
    const char* Alias;
};

const TDoc Docs[] = {{"PIT37_18", "PIT37_18"},   {"PITO_18A", "PITO_Z1"}, {"PITO_18A", "PITO_Z2"},
                     {"PITO_18A", "PITO_M_Z1"}, {"PITO_18A", "PITO_M_Z2"}, {"PITD_22A", "PITD"},
                     {"PIT2K_6", "PIT2K"}};

void Run(TFormulCalcManager& Manager, TFormulData* Return, bool Verify)
{
    TCustomFormulCalc* calc = Manager.CalcOfData(Return);
    Manager.BeginCalc();
    calc->ResetCache();
    calc->Recalc(nullptr, {.Verify = Verify, .ReportChecks = true, .Full = true});
    Manager.EndCalc();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        RegisterAllTaxUnits();
        return true;
    }();
    (void)registered;
    const QStringList lines =
        Cp1250ToWide(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))).split(QLatin1Char('\n'));

    std::vector<std::unique_ptr<TFormulData>> docs;
    auto manager = std::make_unique<TFormulCalcManager>();
    TFormulData* ret = nullptr;
    for (const TDoc& d : Docs) {
        std::unique_ptr<TFormulData> doc = LoadFormFromProject(QLatin1String(d.Symbol), QStringLiteral("/nonexistent/"));
        if (!doc)
            abort();
        doc->SetAlias(QLatin1String(d.Alias));
        if (ret)
            doc->AddMainData(ret);
        else
            ret = doc.get();
        manager->CreateCalc(doc.get(), true);
        docs.push_back(std::move(doc));
    }
    // a first round makes the units' sub-fields, which the text may fill
    Run(*manager, ret, false);
    QStringList rest = lines;
    for (const auto& doc : docs) {
        const int used = doc->LoadDataFromStrings(&rest, {.Merge = true});
        rest = rest.mid(used);
    }
    // a joint return, whatever the text says of position 6
    if (TFormulField* box = ret->FindOrAddField(QStringLiteral("6"), QString(), false, nullptr))
        box->SetValue(QStringLiteral("001"));
    Run(*manager, ret, false);
    Run(*manager, ret, true);
    manager.reset();
    return 0;
}
