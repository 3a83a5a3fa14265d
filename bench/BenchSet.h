#pragma once

// A set of shipped forms built in memory for the benchmarks: each document with its engine,
// every document after the first attached to the first (the return).

#include "formmodel/definitions/FormLoader.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"

#include <QString>

#include <memory>
#include <vector>

struct TBenchSet {
    std::vector<std::unique_ptr<TFormulData>> Docs;
    // after the documents, so that the engines go before them
    TFormulCalcManager Manager;
    TFormulData* Return = nullptr;

    TFormulData* Add(const QString& Symbol, const QString& Alias)
    {
        std::unique_ptr<TFormulData> doc = LoadFormFromProject(Symbol, QStringLiteral("/nonexistent/"));
        doc->SetAlias(Alias);
        if (Return)
            doc->AddMainData(Return);
        Manager.CreateCalc(doc.get(), true);
        Docs.push_back(std::move(doc));
        return Docs.back().get();
    }
};
