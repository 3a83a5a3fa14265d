#pragma once

#include "base/Seams.h"
#include "formmodel/TaxYearRules.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

// A random source that answers from a queue and records every bound it was asked for.
class ScriptedRandom : public TRandomSource {
public:
    std::deque<quint32> draws;
    std::vector<quint32> bounds;

    void Seed(quint32) override {}
    quint32 Bounded(quint32 bound) override
    {
        bounds.push_back(bound);
        EXPECT_FALSE(draws.empty()) << "an unexpected draw";
        if (draws.empty())
            return 0;
        const quint32 d = draws.front();
        draws.pop_front();
        EXPECT_LT(d, bound);
        return d;
    }
};

// The OPP rules with a list of the test's own, a scripted random source and the edition
// package put back afterwards.
class OppRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto random = std::make_unique<ScriptedRandom>();
        m_random = random.get();
        m_previousRandom = InstallRandomSource(std::move(random));
        m_savedPackage = OppPackage();
        OppPackage() = TOppPackage();
    }
    void TearDown() override
    {
        SetOppListSource(nullptr);
        OppPackage() = m_savedPackage;
        InstallRandomSource(std::move(m_previousRandom));
    }
    void InstallOpps(std::vector<TOppListEntry> entries)
    {
        SetOppListSource([this, entries] {
            ++m_sourceCalls;
            return entries;
        });
    }
    ScriptedRandom& Random() { return *m_random; }

    int m_sourceCalls = 0;

private:
    ScriptedRandom* m_random = nullptr;
    std::unique_ptr<TRandomSource> m_previousRandom;
    TOppPackage m_savedPackage;
};
