// Counts heap allocations made through operator new in the benchmark
// program, so that benchmarks can report allocations per frame.
#pragma once

namespace bench {

long HeapAllocations();

} // namespace bench
