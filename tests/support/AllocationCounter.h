// Counts the allocations (operator new in every form) that the application's
// thread makes while a counting scope is open, so tests can hold frames to
// allocating nothing.
#pragma once

#include <cstddef>

namespace testsupport {

class AllocationCount {
public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    // Allocations since the scope opened.
    std::size_t Count() const;

private:
    std::size_t start;
};

} // namespace testsupport
