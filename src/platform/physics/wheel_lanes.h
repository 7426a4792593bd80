// Bullet's vector sums, four floats at a time, for the wheels' hot paths.
// Each lane works out the very float Bullet's scalar code does, from the
// same operands in the same order (only a product's factors may swap, which
// leaves it as it is); the fourth lane is scratch, never stored into
// Bullet's state. Where SSE2 is missing (the browser build) the lanes are
// plain floats, worked one after the other: the same floats again.
#pragma once
#include <btBulletDynamicsCommon.h>

#if defined(__SSE2__) && !defined(TRUCK_LANES_PLAIN)
#include <emmintrin.h>
#define TRUCK_LANES_SSE 1
#endif

namespace truck::lanes {

#ifdef TRUCK_LANES_SSE

using F4 = __m128;

inline F4 load(const btVector3& v) { return _mm_loadu_ps(v.m_floats); }
inline void store(btScalar* to, F4 v) { _mm_storeu_ps(to, v); }
inline F4 make(btScalar x, btScalar y, btScalar z) { return _mm_setr_ps(x, y, z, 0.f); }
inline F4 splat(btScalar s) { return _mm_set1_ps(s); }
template <int i>
inline F4 lane(F4 v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(i, i, i, i));
}
template <int i>
inline btScalar at(F4 v) {
  return _mm_cvtss_f32(lane<i>(v));
}
inline F4 yzx(F4 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 2, 1)); }
inline F4 zxy(F4 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 0, 2)); }
inline F4 add(F4 a, F4 b) { return _mm_add_ps(a, b); }
inline F4 sub(F4 a, F4 b) { return _mm_sub_ps(a, b); }
inline F4 mul(F4 a, F4 b) { return _mm_mul_ps(a, b); }
inline F4 div(F4 a, F4 b) { return _mm_div_ps(a, b); }
inline F4 neg(F4 v) { return _mm_xor_ps(v, _mm_set1_ps(-0.f)); }
// a < b ? a : b and a > b ? a : b, lane by lane.
inline F4 lesser(F4 a, F4 b) { return _mm_min_ps(a, b); }
inline F4 greater(F4 a, F4 b) { return _mm_max_ps(a, b); }
// x, y and z, with a zero (Bullet's) in the fourth figure.
inline F4 xyz(F4 v) { return _mm_and_ps(v, _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0))); }
// x, y and z of v, the fourth figure of w.
inline F4 xyzOf(F4 v, F4 w) {
  return _mm_or_ps(xyz(v), _mm_and_ps(w, _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1))));
}
// Bit k set where lane k (of x, y, z) is a zero, of either sign; or below zero.
inline int zeros(F4 v) { return _mm_movemask_ps(_mm_cmpeq_ps(v, _mm_setzero_ps())) & 7; }
inline int negatives(F4 v) { return _mm_movemask_ps(_mm_cmplt_ps(v, _mm_setzero_ps())) & 7; }
// 1 / v, or `big` where v is a zero.
inline F4 inverseOr(F4 v, btScalar big) {
  const F4 zero = _mm_cmpeq_ps(v, _mm_setzero_ps());
  return _mm_or_ps(_mm_and_ps(zero, splat(big)), _mm_andnot_ps(zero, _mm_div_ps(splat(1.f), v)));
}

#else

struct F4 {
  btScalar f[4];
};

template <class Op>
inline F4 each(F4 a, F4 b, Op op) {
  return {{op(a.f[0], b.f[0]), op(a.f[1], b.f[1]), op(a.f[2], b.f[2]), op(a.f[3], b.f[3])}};
}
inline F4 load(const btVector3& v) { return {{v.m_floats[0], v.m_floats[1], v.m_floats[2], v.m_floats[3]}}; }
inline void store(btScalar* to, F4 v) {
  for (int k = 0; k < 4; ++k) to[k] = v.f[k];
}
inline F4 make(btScalar x, btScalar y, btScalar z) { return {{x, y, z, 0.f}}; }
inline F4 splat(btScalar s) { return {{s, s, s, s}}; }
template <int i>
inline F4 lane(F4 v) {
  return splat(v.f[i]);
}
template <int i>
inline btScalar at(F4 v) {
  return v.f[i];
}
inline F4 yzx(F4 v) { return {{v.f[1], v.f[2], v.f[0], v.f[3]}}; }
inline F4 zxy(F4 v) { return {{v.f[2], v.f[0], v.f[1], v.f[3]}}; }
inline F4 add(F4 a, F4 b) { return each(a, b, [](btScalar x, btScalar y) { return x + y; }); }
inline F4 sub(F4 a, F4 b) { return each(a, b, [](btScalar x, btScalar y) { return x - y; }); }
inline F4 mul(F4 a, F4 b) { return each(a, b, [](btScalar x, btScalar y) { return x * y; }); }
inline F4 div(F4 a, F4 b) { return each(a, b, [](btScalar x, btScalar y) { return x / y; }); }
inline F4 neg(F4 v) { return {{-v.f[0], -v.f[1], -v.f[2], -v.f[3]}}; }
inline F4 lesser(F4 a, F4 b) { return each(a, b, [](btScalar x, btScalar y) { return x < y ? x : y; }); }
inline F4 greater(F4 a, F4 b) { return each(a, b, [](btScalar x, btScalar y) { return x > y ? x : y; }); }
inline F4 xyz(F4 v) { return {{v.f[0], v.f[1], v.f[2], 0.f}}; }
inline F4 xyzOf(F4 v, F4 w) { return {{v.f[0], v.f[1], v.f[2], w.f[3]}}; }
inline int zeros(F4 v) { return (v.f[0] == 0) | (v.f[1] == 0) << 1 | (v.f[2] == 0) << 2; }
inline int negatives(F4 v) { return (v.f[0] < 0) | (v.f[1] < 0) << 1 | (v.f[2] < 0) << 2; }
inline F4 inverseOr(F4 v, btScalar big) {
  F4 r;
  for (int k = 0; k < 4; ++k) r.f[k] = v.f[k] == 0 ? big : 1.f / v.f[k];
  return r;
}

#endif

// Our own scratch vectors, all four figures.
inline void keep(btVector3& to, F4 v) { store(to.m_floats, v); }
// As a btVector3 built of x, y and z. Written in one store, as the vectors
// read back with load() are: a wide load of narrow stores would wait on
// them.
inline btVector3 vec(F4 v) {
  btVector3 r;
  store(r.m_floats, xyz(v));
  return r;
}
// Writes x, y and z of a velocity, leaving the fourth figure as Bullet's +=
// does (the body hands its velocities out as const only).
inline void writeXyz(const btVector3& to, F4 v) {
  btScalar* t = const_cast<btScalar*>(to.m_floats);
  store(t, xyzOf(v, load(to)));
}
// btVector3::cross.
inline F4 cross(F4 a, F4 b) { return sub(mul(yzx(a), zxy(b)), mul(zxy(a), yzx(b))); }
// btVector3::dot: (x + y) + z of the products.
inline btScalar dot(F4 a, F4 b) {
  F4 p = mul(a, b);
  return (at<0>(p) + at<1>(p)) + at<2>(p);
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
