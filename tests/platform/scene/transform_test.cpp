// Axis and angle conventions of transforms.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>

#include "platform/media/mesh_renderer.h"
#include "platform/scene/placement_cache.h"
#include "platform/scene/runtime.h"

namespace truck {
namespace {

void expectVec(Vec3 got, Vec3 want, float tol = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

TEST(Angles, EulerRoundTripsIntoZeroTo360) {
  struct Case {
    Vec3 in, out;
  } cases[] = {{{0, 30, 180}, {0, 30, 180}},   {{-10, 0, 0}, {350, 0, 0}},    {{10, -90, 5}, {10, 270, 5}},
               {{0, 720.5f, 0}, {0, 0.5f, 0}}, {{45, 45, 45}, {45, 45, 45}}, {{180, 0, 0}, {0, 180, 180}}};
  for (auto c : cases) expectVec(eulerFromQuat(quatFromEuler(c.in)), c.out, 2e-3f);
}

TEST(Angles, PositiveYawTurnsForwardRightAndPositivePitchDown) {
  expectVec(quatFromEuler({0, 90, 0}) * kForward, {1, 0, 0});
  expectVec(quatFromEuler({90, 0, 0}) * kForward, {0, -1, 0});
  // z first, then x, then y, about world axes
  Quat q = quatFromEuler({90, 90, 0});
  expectVec(q * kUp, quatFromEuler({0, 90, 0}) * (quatFromEuler({90, 0, 0}) * kUp));
}

uint32_t bitsOf(float f) { return std::bit_cast<uint32_t>(f); }

void expectSameBits(Quat got, Quat want) {
  EXPECT_EQ(bitsOf(got.w), bitsOf(want.w));
  EXPECT_EQ(bitsOf(got.x), bitsOf(want.x));
  EXPECT_EQ(bitsOf(got.y), bitsOf(want.y));
  EXPECT_EQ(bitsOf(got.z), bitsOf(want.z));
}

// Turns from Euler angles skip normalising the unit axes and the sine and
// cosine of zero angles; the heading alone skips the other two angles.
// Both give the full sums' floats to the bit, signed zeros included.
const Vec3 kAngles[] = {{0, 0, 0},          {-0.f, 0, -0.f},     {0, 137.25f, 0},   {0, -0.f, 0},
                        {0, 150, -63.5f},   {0, 0, 60 * 0.02f},  {12, 0, 0},        {90, 30, 0},
                        {-90, 200, 10},     {89.9999f, 45, 45},  {180, -180, 180},  {1e-30f, -1e-30f, 1e-30f},
                        {720.5f, -1e7f, 3}, {-45, 359.99f, -0.f}};

TEST(Angles, ShortcutsAgreeToTheBitWithTheFullSums) {
  for (Vec3 e : kAngles) {
    SCOPED_TRACE(testing::Message() << e.x << " " << e.y << " " << e.z);
    Quat full = glm::angleAxis(e.y * kDeg2Rad, glm::normalize(kUp)) * glm::angleAxis(e.x * kDeg2Rad, glm::normalize(kRight)) *
                glm::angleAxis(e.z * kDeg2Rad, glm::normalize(kForward));
    Quat q = quatFromEuler(e);
    expectSameBits(q, full);
    EXPECT_EQ(bitsOf(yawFromQuat(q)), bitsOf(eulerFromQuat(q).y));
    Quat unnormalised(2.f * q.w, 2.f * q.x, 2.f * q.y, 2.f * q.z);
    EXPECT_EQ(bitsOf(yawFromQuat(unnormalised)), bitsOf(eulerFromQuat(unnormalised).y));
  }
}

// The halves of a turn, a turn kept while its angles hold and the level
// turn kept for the next caller give what working each out afresh gives,
// to the bit, whatever came before (the same angles but for a zero's sign
// among them).
TEST(Angles, KeptTurnsAgreeToTheBitWithFreshOnes) {
  EulerTurn kept;
  for (int pass = 0; pass < 2; ++pass)
    for (Vec3 e : kAngles) {
      SCOPED_TRACE(testing::Message() << pass << ": " << e.x << " " << e.y << " " << e.z);
      Quat fresh = quatFromEuler(e);
      expectSameBits(withRoll(headingPitch(e.y, e.x), e.z), fresh);
      expectSameBits(kept(e), fresh);
      expectSameBits(kept(e), fresh);
      Quat q = pass ? Quat(2.f * fresh.w, 2.f * fresh.x, 2.f * fresh.y, 2.f * fresh.z) : fresh;
      Quat level = quatFromEuler({0.f, yawFromQuat(q), 0.f});
      expectSameBits(levelTurn(q), level);
      expectSameBits(levelTurn(q), level);
    }
}

TEST(Angles, LookRotationPointsForwardWithWorldUp) {
  Quat q = lookRotation({1, 0, 1});
  expectVec(q * kForward, glm::normalize(Vec3(1, 0, 1)));
  expectVec(eulerFromQuat(q), {0, 45, 0});
  expectVec(eulerFromQuat(lookRotation({0, -1, 0})) , {90, 0, 0});
}

TEST(TransformTree, WorldValuesComeThroughParents) {
  Runtime rt;
  Scene& s = rt.scene();
  SceneNode& p = s.createNode("P");
  SceneNode& c = s.createNode("C", &p);
  p.transform().setPosition({10, 0, 0});
  p.transform().setEulerAngles({0, 90, 0});
  p.transform().setLocalScale({2, 2, 2});
  c.transform().setLocalPosition({0, 0, 1});
  expectVec(c.transform().position(), {12, 0, 0});
  expectVec(c.transform().eulerAngles(), {0, 90, 0});
  c.transform().setPosition({10, 0, -4});
  expectVec(c.transform().localPosition(), {2, 0, 0});
  // re-parenting keeps the world placement
  c.setParent(nullptr);
  expectVec(c.transform().position(), {10, 0, -4});
  expectVec(c.transform().lossyScale(), {2, 2, 2});
}

TEST(TransformTree, PathsFindNodesByNameAndIndex) {
  Runtime rt;
  Scene& s = rt.scene();
  SceneNode& list = s.createNode("List");
  s.createNode("Item", &list);
  SceneNode& second = s.createNode("Item", &list);
  EXPECT_EQ(s.findNode("/List/Item[1]"), &second);
  EXPECT_EQ(s.findNode("/List/Item[2]"), nullptr);
  EXPECT_EQ(s.findNode("/List/Nope"), nullptr);
  EXPECT_EQ(second.path(), "/List/Item");
}

// The one-walk forms give what the separate walks give, to the bit.
TEST(TransformTree, OneWalkFormsAgreeToTheBitWithTheirParts) {
  Runtime rt;
  Scene& s = rt.scene();
  SceneNode& a = s.createNode("A");
  SceneNode& b = s.createNode("B", &a);
  SceneNode& c = s.createNode("C", &b);
  SceneNode& twin = s.createNode("Twin", &b);
  a.transform().setLocalPosition({103.7f, -2.1f, 55.3f});
  a.transform().setLocalEulerAngles({3, 71, 0});
  b.transform().setLocalScale({1.5f, 0.7f, 2.f});
  b.transform().setLocalPosition({0.3f, 1.1f, -4.9f});
  b.transform().setLocalEulerAngles({0, 0, 11});
  c.transform().setLocalPosition({-0.4f, 0.25f, 7.f});
  c.transform().setLocalEulerAngles({17, 5, 2});
  c.transform().setLocalScale({2.f, 3.f, 0.5f});
  const Transform& t = c.transform();
  Mat4 parts = glm::scale(glm::translate(Mat4(1.f), t.position()) * glm::mat4_cast(t.rotation()), t.lossyScale());
  Mat4 m = t.localToWorld();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(m[i][j], parts[i][j]) << i << "," << j;

  // A world point into B's frame, and C placed and turned at once against
  // its twin placed, then turned; with a flat B too (a scale of zero).
  for (float flat : {0.7f, 0.f}) {
    b.transform().setLocalScale({1.5f, flat, 2.f});
    for (Vec3 w : {Vec3(0, 0, 0), Vec3(103.4f, 3.2f, 50.4f), Vec3(1e6f, -1e-6f, 7.f)}) {
      SCOPED_TRACE(testing::Message() << flat << ": " << w.x << " " << w.y << " " << w.z);
      const Transform& tb = b.transform();
      Vec3 sc = tb.lossyScale();
      Vec3 l = glm::inverse(tb.rotation()) * (w - tb.position());
      Vec3 want{sc.x != 0 ? l.x / sc.x : 0.f, sc.y != 0 ? l.y / sc.y : 0.f, sc.z != 0 ? l.z / sc.z : 0.f};
      Vec3 got = tb.inverseTransformPoint(w);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(bitsOf(got[i]), bitsOf(want[i])) << i;

      Quat turn = quatFromEuler({w.x, 33, -w.z});
      c.transform().setPositionAndRotation(w, turn);
      twin.transform().setPosition(w);
      twin.transform().setRotation(turn);
      for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bitsOf(c.transform().localPosition()[i]), bitsOf(twin.transform().localPosition()[i])) << i;
      expectSameBits(c.transform().localRotation(), twin.transform().localRotation());
    }
  }
}

// A position kept while its chain holds, and a mark's write passed over
// once it settled, against working both out every step: the same floats
// after every step, and the mark left unwritten while nothing it comes
// from moved.
TEST(TransformTree, KeptPlacementsAgreeToTheBitWithFreshOnes) {
  Runtime rt;
  Scene& s = rt.scene();
  SceneNode& depot = s.createNode("Depot");
  SceneNode& goal = s.createNode("Goal", &depot);
  SceneNode& truck = s.createNode("Truck");
  SceneNode& map = s.createNode("Map");
  SceneNode& twinMap = s.createNode("TwinMap");
  SceneNode& mark = s.createNode("Mark", &map);
  SceneNode& twin = s.createNode("Twin", &twinMap);
  s.begin();
  depot.transform().setLocalPosition({103.4f, 0.2f, -50.4f});
  depot.transform().setLocalEulerAngles({0, 33, 0});
  goal.transform().setLocalPosition({1.5f, 0, 7.25f});
  for (SceneNode* m : {&map, &twinMap}) m->transform().setLocalPosition({0.f, -2000.f, 0.f});
  for (SceneNode* m : {&mark, &twin}) m->transform().setLocalPosition({0.f, 20.f, 0.f});

  auto place = [](SceneNode& m, const SceneNode& from, SettledPlacement* settled) {
    if (settled && settled->holds(m, from)) return;
    if (settled) settled->before(m);
    Vec3 at = from.transform().position();
    m.transform().setPositionAndRotation({at.x, m.transform().position().y, at.z}, levelTurn(from.transform().rotation()));
    if (settled) settled->after(m, from);
  };
  SettledPlacement settled;
  KnownPosition known;
  SceneNode* from = &goal;
  struct Step {
    const char* what;
    std::function<void()> act;
    bool written;  // whether the kept mark is written
  } steps[] = {
      {"first", [] {}, true},
      {"settling", [] {}, true},
      {"still", [] {}, false},
      {"the goal moves", [&] { goal.transform().setLocalPosition({-3.f, 0, 7.25f}); }, true},
      {"settling again", [] {}, true},
      {"its parent turns", [&] { depot.transform().setLocalEulerAngles({0, -0.f, 0}); }, true},
      {"settling after the turn", [] {}, true},
      {"still again", [] {}, false},
      {"the map moves",
       [&] {
         for (SceneNode* m : {&map, &twinMap}) m->transform().setLocalPosition({0.5f, -1990.f, 0.25f});
       },
       true},
      {"settling on the map", [] {}, true},
      {"the mark is written by hand",
       [&] {
         for (SceneNode* m : {&mark, &twin}) m->transform().setLocalPosition({9.f, 4.f, 1e6f});
       },
       true},
      {"settling from there", [] {}, true},
      {"another source", [&] { from = &truck; }, true},
      {"settling on it", [] {}, true},
      {"a node joins", [&] { s.createNode("New", &depot); }, true},
      {"the truck turns", [&] { truck.transform().setLocalEulerAngles({5, 250, -3}); }, true},
      {"settling on the turn", [] {}, true},
      {"still on the truck", [] {}, false},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    st.act();
    uint64_t before = mark.transform().version();
    place(mark, *from, &settled);
    place(twin, *from, nullptr);
    EXPECT_EQ(mark.transform().version() != before, st.written);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(bitsOf(mark.transform().localPosition()[i]), bitsOf(twin.transform().localPosition()[i])) << i;
    expectSameBits(mark.transform().localRotation(), twin.transform().localRotation());
    for (SceneNode* n : {&goal, &mark, from}) {
      Vec3 got = known.of(*n), want = n->transform().position();
      for (int i = 0; i < 3; ++i) EXPECT_EQ(bitsOf(got[i]), bitsOf(want[i])) << n->name() << " " << i;
      got = known.of(*n);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(bitsOf(got[i]), bitsOf(want[i])) << n->name() << " again " << i;
    }
  }
}

// What a list gathered from the tree can go by: the tree version for
// nodes and components joining, leaving or moving, the subtree version for
// placements below a node, the count of active changes for nodes turning
// on or off in the hierarchy.
TEST(TransformTree, VersionsTellWhatChanged) {
  Runtime rt;
  Scene& s = rt.scene();
  SceneNode& top = s.createNode("Top");
  SceneNode& mid = s.createNode("Mid", &top);
  SceneNode& leaf = s.createNode("Leaf", &mid);
  SceneNode& other = s.createNode("Other");
  s.begin();

  struct Step {
    const char* what;
    std::function<void()> act;
    bool tree, top, other, active;  // which versions change
  } steps[] = {
      {"leaf moves", [&] { leaf.transform().setLocalPosition({1, 2, 3}); }, false, true, false, false},
      {"mid turns", [&] { mid.transform().setLocalEulerAngles({0, 30, 0}); }, false, true, false, false},
      {"top scales", [&] { top.transform().setLocalScale({2, 2, 2}); }, false, true, false, false},
      {"other moves", [&] { other.transform().setPosition({5, 0, 0}); }, false, false, true, false},
      {"switched off", [&] { mid.setActive(false); }, false, false, false, true},
      {"switched off again", [&] { mid.setActive(false); }, false, false, false, false},
      {"off under an inactive parent", [&] { leaf.setActive(false); }, false, false, false, false},
      {"on under an inactive parent", [&] { leaf.setActive(true); }, false, false, false, false},
      {"a component joins", [&] { leaf.add<MeshRenderer>(); }, true, false, false, false},
      {"a node joins", [&] { s.createNode("New", &mid); }, true, false, false, false},
      // The tree version tells of the one it left.
      {"a node changes parents", [&] { leaf.setParent(&other); }, true, false, true, true},
      {"a node goes", [&] { s.destroy(*mid.children()[0]); s.processDestroyed(); }, true, false, false, false},
  };
  for (auto& step : steps) {
    uint64_t tree = s.treeVersion(), t = top.subtreeVersion(), o = other.subtreeVersion(), a = s.activeChanges();
    step.act();
    EXPECT_EQ(s.treeVersion() != tree, step.tree) << step.what;
    EXPECT_EQ(top.subtreeVersion() != t, step.top) << step.what;
    EXPECT_EQ(other.subtreeVersion() != o, step.other) << step.what;
    EXPECT_EQ(s.activeChanges() != a, step.active) << step.what;
  }
}

TEST(TransformTree, SceneListsFollowTheTree) {
  Runtime rt;
  Scene& s = rt.scene();
  SceneNode& a = s.createNode("A");
  SceneNode& b = s.createNode("B");
  MeshRenderer& first = a.add<MeshRenderer>();
  s.begin();
  SceneList<MeshRenderer> all, underB;
  EXPECT_EQ(all.of(s), std::vector<MeshRenderer*>{&first});
  EXPECT_TRUE(underB.of(b).empty());
  // Switched off, it stays on the list: callers filter.
  a.setActive(false);
  EXPECT_EQ(all.of(s).size(), 1u);
  MeshRenderer& second = b.add<MeshRenderer>();
  EXPECT_EQ(all.of(s), (std::vector<MeshRenderer*>{&first, &second}));
  EXPECT_EQ(underB.of(b), std::vector<MeshRenderer*>{&second});
  s.destroy(first);
  s.processDestroyed();
  EXPECT_EQ(all.of(s), std::vector<MeshRenderer*>{&second});
  // Another scene never passes for this one.
  Runtime rt2;
  EXPECT_TRUE(all.of(rt2.scene()).empty());
}

}  // namespace
}  // namespace truck
