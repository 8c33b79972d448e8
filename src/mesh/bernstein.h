// The quadratic Bernstein weights of the evaluators: B0(t) = (1 - t)^2, B1(t) = 2 t (1 - t),
// B2(t) = t^2, each computed as C(2, k) t^k (1 - t)^(2 - k) with kxPower, so that 0^0 = 1 and the
// ends of a segment come out exact.
#pragma once

#include <cstdint>

#include "math/scalar.h"

namespace kx::mesh {

inline float quadraticBernstein(std::int32_t k, float t) {
    return static_cast<float>(math::BinComb(2, k)) * math::kxPower(t, static_cast<float>(k)) *
           math::kxPower(1.0f - t, static_cast<float>(2 - k));
}

}  // namespace kx::mesh
