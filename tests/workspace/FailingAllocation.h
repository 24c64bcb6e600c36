// Test helper: every allocation of the process goes through the operator new of this
// helper, which fails one chosen allocation of the calling thread as a system out of
// memory would, so that a test can make each allocation of a call fail in turn.
#pragma once

// The allocation, counted from 0 among those the calling thread makes from now on, that
// throws std::bad_alloc; -1 (and after it failed) none.
void FailAllocation(long allocation);
