// Bullet's vector sums, four floats at a time, for the wheels' hot paths.
// Each lane works out the very float Bullet's scalar code does, from the
// same operands in the same order (only a product's factors may swap, which
// leaves it as it is); the fourth lane is scratch, never stored into
// Bullet's state.
#pragma once
#include <emmintrin.h>

#include <btBulletDynamicsCommon.h>

namespace truck::lanes {

using F4 = __m128;

inline F4 load(const btVector3& v) { return _mm_loadu_ps(v.m_floats); }
inline void keep(btVector3& to, F4 v) { _mm_storeu_ps(to.m_floats, v); }  // our own scratch only
// x, y and z, with Bullet's zero in the fourth figure. Written in one store,
// as the vectors read back with load() are: a wide load of narrow stores
// would wait on them.
inline F4 xyz(F4 v) { return _mm_and_ps(v, _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0))); }
inline btVector3 vec(F4 v) {
  btVector3 r;
  _mm_storeu_ps(r.m_floats, xyz(v));
  return r;
}
inline F4 make(btScalar x, btScalar y, btScalar z) { return _mm_setr_ps(x, y, z, 0.f); }
// Writes x, y and z of a velocity, leaving the fourth figure as Bullet's +=
// does (the body hands its velocities out as const only).
inline void writeXyz(const btVector3& to, F4 v) {
  btScalar* t = const_cast<btScalar*>(to.m_floats);
  const F4 w = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1));
  _mm_storeu_ps(t, _mm_or_ps(xyz(v), _mm_and_ps(_mm_loadu_ps(t), w)));
}
inline F4 splat(btScalar s) { return _mm_set1_ps(s); }
template <int i>
inline F4 lane(F4 v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(i, i, i, i));
}
inline F4 yzx(F4 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 2, 1)); }
inline F4 zxy(F4 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 0, 2)); }
inline F4 add(F4 a, F4 b) { return _mm_add_ps(a, b); }
inline F4 sub(F4 a, F4 b) { return _mm_sub_ps(a, b); }
inline F4 mul(F4 a, F4 b) { return _mm_mul_ps(a, b); }
// btVector3::cross.
inline F4 cross(F4 a, F4 b) { return sub(mul(yzx(a), zxy(b)), mul(zxy(a), yzx(b))); }
// btVector3::dot: (x + y) + z of the products.
inline btScalar dot(F4 a, F4 b) {
  F4 p = mul(a, b);
  return (_mm_cvtss_f32(p) + _mm_cvtss_f32(lane<1>(p))) + _mm_cvtss_f32(lane<2>(p));
}
// m[0] * v.x + m[1] * v.y + m[2] * v.z, lane by lane: a vector times a
// matrix given its rows, a matrix times a vector given its columns, or a
// transposed matrix times a vector given the rows.
inline F4 combine(const F4 (&m)[3], F4 v) {
  return add(add(mul(m[0], lane<0>(v)), mul(m[1], lane<1>(v))), mul(m[2], lane<2>(v)));
}
// btVector3::normalize: divided by its length, as a product by its inverse.
inline F4 normalized(F4 v) { return mul(v, splat(btScalar(1.0) / btSqrt(dot(v, v)))); }

}  // namespace truck::lanes
