#pragma once
// Qt's own code does not always unwind safely from an allocation that fails: an object or a
// signal connection half made inside it is then destroyed, and the program crashes instead of
// reporting that memory ran out. Around such a call (the application object's construction, a
// QProcess set up and started), an AllocationShield keeps a reserve of memory: an allocation that
// fails inside is given the reserve (the new handler frees it and the allocation is tried again)
// and succeeds, and the caller, seeing the shield Spent afterwards, raises the failure as
// std::bad_alloc in its own code, where it unwinds safely. A second failure in the same stretch is thrown where it happens.
// One thread at a time (the program's main thread).
#include <new>

namespace codec {

class AllocationShield {
public:
    // Sets the reserve aside and installs the new handler; throws std::bad_alloc, before any of
    // Qt's code runs, when there is no memory for the reserve.
    AllocationShield();
    // Puts back the new handler there was; the reserve, unless spent, is kept for the next.
    ~AllocationShield();
    AllocationShield(const AllocationShield&) = delete;
    AllocationShield& operator=(const AllocationShield&) = delete;

    // Whether an allocation since the shield was made needed the reserve.
    bool Spent() const;

private:
    std::new_handler previous_;
    bool outer_;
};

}  // namespace codec
