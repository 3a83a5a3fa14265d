// A declaration set of a joint PIT-36 with its business, foreign and children's attachments
// and its payment slip, read from any data text and calculated with every check and every proposal: nothing may
// crash, hang or overflow, whatever the countries, shares, amounts and texts.
// The text is cut into blocks at "[BEGINDATA]"; block k goes to document k of the set, in the
// order of the seeds (the return first), further blocks merge into the documents again. The
// set is made once (loading the forms takes most of the time); every input first empties all
// its documents.

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "formmodel/FormLoader.h"
#include "formmodel/FormulCalc.h"
#include "formmodel/FormulCalcManager.h"
#include "formmodel/FormulData.h"
#include "taxforms/RegisterUnits.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

struct FuzzSet {
    std::vector<std::unique_ptr<TFormulData>> docs;
    std::unique_ptr<TFormulCalcManager> manager = std::make_unique<TFormulCalcManager>();

    FuzzSet()
    {
        RegisterAllTaxUnits();
        const char* const forms[][2] = {
            {"PIT36_18", "PIT36_18"}, {"PITB_11", "PITB_Z1"}, {"PITB_11", "PITB_Z2"}, {"PITB_11", "PITB_M_Z1"},
            {"PITZ_3", "PITZ"},       {"PITZ_3", "PITZ_M"},   {"PITM_5", "PITM_Z1"},  {"PITM_5", "PITM_M_Z2"},
            {"PITZG_4A", "PITZG_Z1"}, {"PITZG_4A", "PITZG_M_Z2"}, {"USP5_2", "USPW"}};
        for (const auto& f : forms) {
            std::unique_ptr<TFormulData> doc = LoadFormFromProject(QLatin1String(f[0]), QStringLiteral("/nonexistent/"));
            doc->SetAlias(QLatin1String(f[1]));
            if (!docs.empty())
                doc->AddMainData(docs.front().get());
            manager->CreateCalc(doc.get(), true);
            docs.push_back(std::move(doc));
        }
    }
    ~FuzzSet() { manager.reset(); }

    void Run(TFormulData* Doc, bool Verify, bool SuggestOnly)
    {
        TCustomFormulCalc* calc = manager->CalcOfData(Doc);
        manager->BeginCalc();
        calc->ResetCache();
        try {
            calc->Recalc(nullptr, Verify, true, true, SuggestOnly);
        } catch (const EQelOverflow&) {
            // an amount beyond the range is reported on the document, never wrapped
        }
        manager->EndCalc();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir settings;
    static const bool isolated = [] {
        qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", settings.path().toLocal8Bit());
        return true;
    }();
    (void)isolated;

    const QString text = Cp1250ToWide(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    std::vector<QStringList> blocks(1);
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        if (line.trimmed().compare(QLatin1String("[BEGINDATA]"), Qt::CaseInsensitive) == 0 && !blocks.back().isEmpty())
            blocks.emplace_back();
        blocks.back() << line;
    }
    static FuzzSet& set = *new FuzzSet;
    const QStringList none;
    for (size_t k = 0; k < std::max(blocks.size(), set.docs.size()); ++k)
        set.docs[k % set.docs.size()]->LoadDataFromStrings(k < blocks.size() ? &blocks[k] : &none, false, true,
                                                            k >= set.docs.size());
    // every rule with every check once per document (the verification runs the rules and
    // records their findings), the proposals of the return, of the PIT/ZG and of the slip,
    // and the slip calculated, so that it fills itself from the return
    for (const auto& doc : set.docs)
        set.Run(doc.get(), true, false);
    const size_t slip = set.docs.size() - 1;
    set.Run(set.docs.front().get(), false, true);
    set.Run(set.docs[slip - 1].get(), false, true);
    set.Run(set.docs[slip].get(), false, false);
    return 0;
}
