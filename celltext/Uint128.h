#pragma once
// Unsigned integers of 128 bits for the exact float-to-text conversion in FloatText.cpp: the
// compiler's own type where it has one (GCC, Clang), otherwise (MSVC has none) PortableUint128,
// two 64-bit halves with the operations that conversion uses, all modulo 2^128.
#include <cstdint>

namespace celltext {

class PortableUint128 {
public:
    constexpr PortableUint128(std::uint64_t value = 0) : high_(0), low_(value) {}
    constexpr PortableUint128(std::uint64_t high, std::uint64_t low) : high_(high), low_(low) {}
    constexpr std::uint64_t High() const { return high_; }
    constexpr std::uint64_t Low() const { return low_; }
    // The low 64 bits, as a conversion of the built-in type gives them.
    explicit constexpr operator std::uint64_t() const { return low_; }

    friend constexpr bool operator==(PortableUint128 a, PortableUint128 b)
    {
        return a.high_ == b.high_ && a.low_ == b.low_;
    }
    friend constexpr bool operator!=(PortableUint128 a, PortableUint128 b) { return !(a == b); }
    friend constexpr bool operator<(PortableUint128 a, PortableUint128 b)
    {
        return a.high_ != b.high_ ? a.high_ < b.high_ : a.low_ < b.low_;
    }
    friend constexpr bool operator>(PortableUint128 a, PortableUint128 b) { return b < a; }
    friend constexpr bool operator<=(PortableUint128 a, PortableUint128 b) { return !(b < a); }
    friend constexpr bool operator>=(PortableUint128 a, PortableUint128 b) { return !(a < b); }

    friend constexpr PortableUint128 operator+(PortableUint128 a, PortableUint128 b)
    {
        const std::uint64_t low = a.low_ + b.low_;
        return {a.high_ + b.high_ + (low < a.low_ ? 1 : 0), low};
    }
    friend constexpr PortableUint128 operator-(PortableUint128 a, PortableUint128 b)
    {
        return {a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0), a.low_ - b.low_};
    }
    // Shifts by 0..127 bits.
    friend constexpr PortableUint128 operator<<(PortableUint128 a, int s)
    {
        if (s == 0) return a;
        if (s >= 64) return {a.low_ << (s - 64), 0};
        return {(a.high_ << s) | (a.low_ >> (64 - s)), a.low_ << s};
    }
    friend constexpr PortableUint128 operator>>(PortableUint128 a, int s)
    {
        if (s == 0) return a;
        if (s >= 64) return {0, a.high_ >> (s - 64)};
        return {a.high_ >> s, (a.low_ >> s) | (a.high_ << (64 - s))};
    }
    friend constexpr PortableUint128 operator*(PortableUint128 a, PortableUint128 b)
    {
        PortableUint128 product = MultiplyHalves(a.low_, b.low_);
        product.high_ += a.high_ * b.low_ + a.low_ * b.high_;
        return product;
    }
    // Long division, one bit at a time; b must not be 0.
    friend constexpr PortableUint128 operator/(PortableUint128 a, PortableUint128 b)
    {
        PortableUint128 quotient, remainder;
        for (int bit = 127; bit >= 0; --bit) {
            remainder = (remainder << 1) + ((a >> bit).low_ & 1);
            if (remainder >= b) {
                remainder = remainder - b;
                quotient = quotient + (PortableUint128(1) << bit);
            }
        }
        return quotient;
    }
    constexpr PortableUint128& operator*=(PortableUint128 b) { return *this = *this * b; }

private:
    // The full 128-bit product of two 64-bit numbers, from four 32-bit products.
    static constexpr PortableUint128 MultiplyHalves(std::uint64_t a, std::uint64_t b)
    {
        const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
        const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
        return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFFu)};
    }

    std::uint64_t high_;
    std::uint64_t low_;
};

// SKILLEDITOR_PORTABLE_UINT128 picks the class where the built-in type exists, so the tests
// check MSVC's path with GCC too.
#if defined(__SIZEOF_INT128__) && !defined(SKILLEDITOR_PORTABLE_UINT128)
using Uint128 = unsigned __int128;
#else
using Uint128 = PortableUint128;
#endif

}  // namespace celltext
