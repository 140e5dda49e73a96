// The 128-bit integer class used where the compiler has no unsigned __int128 (MSVC): known
// values, and where the built-in type exists, every operation against it on random numbers.
#include "Uint128.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

using celltext::PortableUint128;

TEST(PortableUint128, PowersOfTenUpTo10To38)
{
    // 10^38 is the largest power of ten below 2^128, so these products test the carry into the
    // high half without overflow.
    PortableUint128 p = 1;
    for (int k = 0; k < 38; ++k) p *= 10;
    // 10^38 = 0x4B3B4CA85A86C47A098A224000000000
    EXPECT_EQ(p.High(), 0x4B3B4CA85A86C47Aull);
    EXPECT_EQ(p.Low(), 0x098A224000000000ull);
    // Every division here is exact, so 38 of them must come back to exactly 1.
    for (int k = 0; k < 38; ++k) p = p / 10;
    EXPECT_EQ(p, PortableUint128(1));
}

TEST(PortableUint128, ShiftsCarryAcrossTheHalves)
{
    const PortableUint128 one = 1;
    // The two-argument constructor takes the high half first, as Portable below also shows.
    EXPECT_EQ((one << 64), PortableUint128(1, 0));
    EXPECT_EQ((one << 127), PortableUint128(0x8000000000000000ull, 0));
    EXPECT_EQ((PortableUint128(0xFFFFFFFFFFFFFFFFull) << 4), PortableUint128(0xF, 0xFFFFFFFFFFFFFFF0ull));
    EXPECT_EQ((PortableUint128(0xF, 0) >> 4), PortableUint128(0, 0xF000000000000000ull));
    // Subtracting 1 from 0 must borrow from the high half and wrap to all ones.
    EXPECT_EQ(PortableUint128(0, 0) - PortableUint128(1), PortableUint128(~0ull, ~0ull));
}

TEST(PortableUint128, DividesAQuotientBelow2To64)
{
    // 2^100 / 10^20 = 12676506002 (floor), remainder 2^100 - 12676506002 * 10^20.
    const PortableUint128 n = PortableUint128(1) << 100;
    PortableUint128 divisor = 1;
    for (int k = 0; k < 20; ++k) divisor *= 10;
    const PortableUint128 quotient = n / divisor;
    EXPECT_EQ(static_cast<std::uint64_t>(quotient), 12676506002ull);
    // Checking that the remainder is below the divisor confirms the quotient is the floor, not one
    // too small.
    EXPECT_LT(n - quotient * divisor, divisor);
}

#if defined(__SIZEOF_INT128__)
using Builtin = unsigned __int128;

PortableUint128 Portable(Builtin v)
{
    return PortableUint128(static_cast<std::uint64_t>(v >> 64), static_cast<std::uint64_t>(v));
}

TEST(PortableUint128, AgreesWithTheBuiltInType)
{
    // A fixed seed makes any failing input repeat on every run.
    std::mt19937_64 random(12345);
    for (int i = 0; i < 20000; ++i) {
        // Numbers of every width, so both halves and the carries between them are used.
        const Builtin a = ((Builtin(random()) << 64) | random()) >> (random() % 128);
        Builtin b = ((Builtin(random()) << 64) | random()) >> (random() % 128);
        // b is kept nonzero because the built-in division is undefined for 0.
        if (b == 0) b = 1;
        // Shift counts stay within 0 to 127, since shifting the built-in type by 128 or more is
        // undefined.
        const int s = static_cast<int>(random() % 128);
        const PortableUint128 pa = Portable(a), pb = Portable(b);
        ASSERT_EQ(pa + pb, Portable(a + b));
        // When b exceeds a both sides wrap modulo 2^128.
        ASSERT_EQ(pa - pb, Portable(a - b));
        ASSERT_EQ(pa * pb, Portable(a * b));
        ASSERT_EQ(pa / pb, Portable(a / b));
        ASSERT_EQ(pa << s, Portable(a << s));
        ASSERT_EQ(pa >> s, Portable(a >> s));
        ASSERT_EQ(pa < pb, a < b);
        ASSERT_EQ(pa >= pb, a >= b);
        ASSERT_EQ(pa == pb, a == b);
        // The cast must keep only the low 64 bits, as the built-in conversion does.
        ASSERT_EQ(static_cast<std::uint64_t>(pa), static_cast<std::uint64_t>(a));
    }
}
#endif

}  // namespace
