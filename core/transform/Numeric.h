// Numeric helpers that pin down every rounding point and every integer conversion.
//
// The picture depends on exactly where values are rounded to single precision and on how
// floating values become integers, so these steps go through named helpers that can be
// searched for. Integer arithmetic on scene and screen coordinates wraps in 32-bit two's
// complement, as it did on the platform the program was first written for, but is written
// so that it is never undefined behaviour in C++.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Rounds a double-precision intermediate to the single-precision value that is stored.
inline float StoreF(double v) {
    return static_cast<float>(v);
}

// Float to 32-bit int, truncating toward zero. Values outside the int range saturate at its
// ends and NaN gives 0, so the conversion is defined for every input.
inline std::int32_t TruncToInt(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= 2147483648.0)
        return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483649.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// 32-bit two's-complement arithmetic without undefined behaviour.
inline std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline std::int32_t WrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
inline std::int32_t WrapNeg(std::int32_t a) {
    return WrapSub(0, a);
}
