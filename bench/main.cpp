// The benchmarks' entry point: the program introduced to the platform as its
// own entry point does, then every benchmark.
#include <benchmark/benchmark.h>

#include "app/Program.h"

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    IntroduceProgram();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
