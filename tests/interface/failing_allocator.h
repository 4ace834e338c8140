// Replaces the program's allocation functions by ones that can be made to fail.
#pragma once

namespace rizid {

// Makes the `nth` allocation from now fail, on whichever thread it happens.
void fail_allocation(int nth);

// Calls that failure off, and tells whether it had already struck.
bool allocation_has_failed();

}  // namespace rizid
