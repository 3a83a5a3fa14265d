// The main() of the benchmarks that need nothing started before them.
#include "BenchRun.h"

int main(int argc, char** argv)
{
    return RunBenchmarks(&argc, argv);
}
