#pragma once

// A declaration set read from any data text and calculated with every check and every
// proposal, for the fuzz targets of the tax-form units. The text is cut into blocks at
// "[BEGINDATA]"; block k goes to document k of the set, in the order the set was made in (the
// return first), further blocks merge into the documents again. The set is made once (loading
// the forms takes most of the time); every input first empties all its documents.

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "formmodel/definitions/FormLoader.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "taxforms/RegisterUnits.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

struct FuzzCalcSet {
    std::vector<std::unique_ptr<TFormulData>> docs;
    std::unique_ptr<TFormulCalcManager> manager = std::make_unique<TFormulCalcManager>();

    // Forms as (form symbol, alias); each is attached to the return of MainOf (an index into
    // the list, the first document when none is given).
    explicit FuzzCalcSet(std::initializer_list<std::pair<const char*, const char*>> Forms,
                         std::vector<int> MainOf = {})
    {
        static QTemporaryDir settings;
        qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", settings.path().toLocal8Bit());
        RegisterAllTaxUnits();
        for (const auto& [symbol, alias] : Forms) {
            std::unique_ptr<TFormulData> doc = LoadFormFromProject(QLatin1String(symbol), QStringLiteral("/nonexistent/"));
            doc->SetAlias(QLatin1String(alias));
            const size_t k = docs.size();
            if (k > 0)
                doc->AddMainData(docs[k < MainOf.size() ? size_t(MainOf[k]) : 0].get());
            manager->CreateCalc(doc.get(), true);
            docs.push_back(std::move(doc));
        }
    }
    ~FuzzCalcSet() { manager.reset(); }

    void Run(TFormulData* Doc, bool Verify, bool SuggestOnly)
    {
        TCustomFormulCalc* calc = manager->CalcOfData(Doc);
        manager->BeginCalc();
        calc->ResetCache();
        try {
            calc->Recalc(nullptr, {.Verify = Verify, .ReportChecks = true, .Full = true, .SuggestOnly = SuggestOnly});
        } catch (const EQelOverflow&) {
            // an amount beyond the range is reported on the document, never wrapped
        }
        manager->EndCalc();
    }

    // Loads the input into the documents, runs every rule with every check once per document
    // (the verification runs the rules and records their findings) and the proposals of the
    // documents Suggested.
    void RunInput(const uint8_t* Data, size_t Size, std::initializer_list<size_t> Suggested)
    {
        const QString text = Cp1250ToWide(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
        std::vector<QStringList> blocks(1);
        for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
            if (line.trimmed().compare(QLatin1String("[BEGINDATA]"), Qt::CaseInsensitive) == 0 && !blocks.back().isEmpty())
                blocks.emplace_back();
            blocks.back() << line;
        }
        const QStringList none;
        for (size_t k = 0; k < std::max(blocks.size(), docs.size()); ++k)
            docs[k % docs.size()]->LoadDataFromStrings(k < blocks.size() ? &blocks[k] : &none,
                                                       {.ResetExtras = true, .Merge = k >= docs.size()});
        for (const auto& doc : docs)
            Run(doc.get(), true, false);
        for (size_t k : Suggested)
            Run(docs[k].get(), false, true);
    }
};
