// A fault the tests can inject into the tree rebuild: one node allocation that
// fails as if memory had run out. Builds without test hooks have no counter
// and no call; the check is a constant false.
#pragma once

#include <cstdint>

namespace quorle::detail {

#ifdef QUORLE_TEST_HOOKS

// Makes the `nth` node allocation from now on fail (1 is the next one); 0 makes none fail.
void failNodeAllocation(int64_t nth);

// Counts one node allocation; true when this is the one that must fail.
bool nodeAllocationFails();

#else

constexpr bool nodeAllocationFails() {
    return false;
}

#endif

}  // namespace quorle::detail
