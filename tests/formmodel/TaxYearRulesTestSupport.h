#pragma once

#include "base/Seams.h"
#include "formmodel/rules/TaxYearRules.h"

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

// While it lives: an OPP list of the test's own (none until Install), a scripted random
// source and an empty edition package; afterwards what was there before.
class OppSandbox {
public:
    OppSandbox()
    {
        auto random = std::make_unique<ScriptedRandom>();
        m_random = random.get();
        m_previousRandom = InstallRandomSource(std::move(random));
        m_savedPackage = OppPackage();
        OppPackage() = TOppPackage();
    }
    ~OppSandbox()
    {
        SetOppListSource(nullptr);
        OppPackage() = m_savedPackage;
        InstallRandomSource(std::move(m_previousRandom));
    }
    OppSandbox(const OppSandbox&) = delete;
    OppSandbox& operator=(const OppSandbox&) = delete;

    void Install(std::vector<TOppListEntry> entries)
    {
        SetOppListSource([this, entries] {
            ++SourceCalls;
            return entries;
        });
    }
    ScriptedRandom& Random() { return *m_random; }

    int SourceCalls = 0;

private:
    ScriptedRandom* m_random = nullptr;
    std::unique_ptr<TRandomSource> m_previousRandom;
    TOppPackage m_savedPackage;
};

class OppRulesTest : public ::testing::Test {
protected:
    void InstallOpps(std::vector<TOppListEntry> entries) { m_opp.Install(std::move(entries)); }
    ScriptedRandom& Random() { return m_opp.Random(); }
    int SourceCalls() const { return m_opp.SourceCalls; }

private:
    OppSandbox m_opp;
};
