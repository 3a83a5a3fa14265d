#pragma once

// Runs the benchmarks the command line selects (benchmark::Initialize and its flags), shown as
// --benchmark_format says, and gives the process's exit status: 1 when one of them failed
// (State::SkipWithError: the road it measures did not run through, its figure is none), named
// on standard error, so that scripts/bench fails; 0 otherwise.
int RunBenchmarks(int* Argc, char** Argv);
