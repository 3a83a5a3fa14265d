#include "BenchRun.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The reporter the library would show the runs with, and the names of the runs that failed.
class TFailureNoting : public benchmark::BenchmarkReporter {
public:
    explicit TFailureNoting(std::unique_ptr<benchmark::BenchmarkReporter> Shown) : m_shown(std::move(Shown)) {}
    bool ReportContext(const Context& C) override { return m_shown->ReportContext(C); }
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        for (const Run& run : Runs)
            if (run.error_occurred)
                Failed.push_back(run.benchmark_name() + ": " + run.error_message);
        m_shown->ReportRuns(Runs);
    }
    void Finalize() override { m_shown->Finalize(); }
    std::vector<std::string> Failed;

private:
    std::unique_ptr<benchmark::BenchmarkReporter> m_shown;
};

// The display the library makes by default: the format of --benchmark_format (read before
// benchmark::Initialize takes it away; the console for its deprecated "csv" too), the
// console's colours on a terminal only.
std::unique_ptr<benchmark::BenchmarkReporter> shownReporter(int Argc, char** Argv)
{
    std::string format = "console";
    static constexpr char flag[] = "--benchmark_format=";
    for (int i = 1; i < Argc; ++i)
        if (std::strncmp(Argv[i], flag, sizeof flag - 1) == 0)
            format = Argv[i] + sizeof flag - 1;
    if (format == "json")
        return std::make_unique<benchmark::JSONReporter>();
    return std::make_unique<benchmark::ConsoleReporter>(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                                                              : benchmark::ConsoleReporter::OO_None);
}

} // namespace

int RunBenchmarks(int* Argc, char** Argv)
{
    TFailureNoting reporter(shownReporter(*Argc, Argv));
    benchmark::Initialize(Argc, Argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const std::string& failed : reporter.Failed)
        std::fprintf(stderr, "Benchmark failed: %s\n", failed.c_str());
    return reporter.Failed.empty() ? 0 : 1;
}
