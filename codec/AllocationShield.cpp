#include "AllocationShield.h"

#include <cstdlib>

namespace codec {

namespace {

// Enough for the small allocations Qt makes while it sets up an object or starts a process.
constexpr std::size_t kReserveSize = 256 * 1024;

void* reserve = nullptr;
bool spent = false;

// The new handler: the first failure gets the reserve, a later one is thrown.
void GiveReserve()
{
    if (!reserve) throw std::bad_alloc();
    std::free(reserve);
    reserve = nullptr;
    spent = true;
}

}  // namespace

AllocationShield::AllocationShield() : previous_(std::get_new_handler()), outer_(previous_ != &GiveReserve)
{
    // A shield inside another shares its reserve.
    if (!outer_) return;
    // The reserve is kept from one shield to the next (shields are made at every change): it is
    // made again only once a failure spent it.
    if (!reserve) reserve = std::malloc(kReserveSize);
    if (!reserve) throw std::bad_alloc();
    spent = false;
    std::set_new_handler(&GiveReserve);
}

AllocationShield::~AllocationShield()
{
    if (!outer_) return;
    std::set_new_handler(previous_);
}

bool AllocationShield::Spent() const { return spent; }

}  // namespace codec
