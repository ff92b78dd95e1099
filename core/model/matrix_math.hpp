#pragma once

#include <cmath>

#include "core/model/geometry_types.hpp"

namespace tavro {

// The matrix that applies inner first, then outer.
inline Matrix compose(const Matrix& outer, const Matrix& inner) {
  return {outer.a * inner.a + outer.c * inner.b,
          outer.b * inner.a + outer.d * inner.b,
          outer.a * inner.c + outer.c * inner.d,
          outer.b * inner.c + outer.d * inner.d,
          outer.a * inner.e + outer.c * inner.f + outer.e,
          outer.b * inner.e + outer.d * inner.f + outer.f};
}

inline Point apply(const Matrix& m, double x, double y) {
  return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

// The length factor of the matrix: sqrt(|det|).
inline double matrix_scale(const Matrix& m) { return std::sqrt(std::abs(m.a * m.d - m.b * m.c)); }

// Each entry within 2^-52 of the identity's.
inline bool is_identity(const Matrix& m) {
  constexpr double kEpsilon = 2.220446049250313e-16;
  return std::abs(m.a - 1) < kEpsilon && std::abs(m.b) < kEpsilon && std::abs(m.c) < kEpsilon &&
         std::abs(m.d - 1) < kEpsilon && std::abs(m.e) < kEpsilon && std::abs(m.f) < kEpsilon;
}

}  // namespace tavro
