// Projection of world points to the screen, the view direction and the
// choice of the main camera, on scenes built in code.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/view/camera.h"
#include "platform/view/follow_camera.h"
#include "platform/media/mesh_renderer.h"
#include "platform/media/material.h"
#include "platform/physics/wheel_collider.h"
#include "platform/ui/rect_transform.h"
#include "platform/scene/runtime.h"

namespace truck {
namespace {

// Checks camera projection against numbers worked out by hand, then the choice of main camera, and
// last a long drive in which two chase cameras follow one truck. The projection tests share a
// fixture with a single camera on a 1280 by 720 screen and compare through a tolerance. The chase
// test instead asks for exact equality after every frame, since its cameras differ only in how
// thoroughly they work. Its steps run in order on one yard, each starting from what the last one
// left.
void expectVec(Vec3 got, Vec3 want, float tol = 1e-2f) {
  EXPECT_NEAR(got.x, want.x, tol) << "x";
  EXPECT_NEAR(got.y, want.y, tol) << "y";
  EXPECT_NEAR(got.z, want.z, tol) << "z";
}

struct CameraFixture : ::testing::Test {
  Runtime rt;
  Camera* cam = nullptr;
  CameraFixture() {
    auto s = std::make_unique<Scene>(rt, "Cam");
    s->settings().screen = {1280, 720};
    // The node is only named like a main camera and carries no tag, which the tests of the main
    // camera's choice rely on.
    cam = &s->createNode("Main Camera").add<Camera>();
    rt.replaceScene(std::move(s));
  }
  void place(Vec3 pos, Vec3 euler) {
    cam->node().transform().setPosition(pos);
    cam->node().transform().setEulerAngles(euler);
  }
};

TEST_F(CameraFixture, ProjectsToPixelsFromBottomLeftWithDepth) {
  // The tangent is about 0.577, so at depth 10 the view reaches 5.77 up and, times the aspect of
  // 1.78, 10.26 to the side. The edge cases below are built from these two reaches.
  const float t = std::tan(30.f * kDeg2Rad);  // half of the default 60 degrees
  const float aspect = 1280.f / 720.f;
  struct Case {
    const char* what;
    Vec3 camPos, camEuler, world, screen;
  } cases[] = {
      {"straight ahead", {0, 0, 0}, {0, 0, 0}, {0, 0, 10}, {640, 360, 10}},
      {"top edge", {0, 0, 0}, {0, 0, 0}, {0, 10 * t, 10}, {640, 720, 10}},
      {"bottom edge", {0, 0, 0}, {0, 0, 0}, {0, -10 * t, 10}, {640, 0, 10}},
      {"right edge", {0, 0, 0}, {0, 0, 0}, {10 * t * aspect, 0, 10}, {1280, 360, 10}},
      {"left half way", {0, 0, 0}, {0, 0, 0}, {-5 * t * aspect, 0, 10}, {320, 360, 10}},
      {"off screen, not clamped", {0, 0, 0}, {0, 0, 0}, {20 * t * aspect, 0, 10}, {1920, 360, 10}},
      {"camera moved", {5, 2, -3}, {0, 0, 0}, {5, 2, 7}, {640, 360, 10}},
      {"turned right: +x ahead", {0, 0, 0}, {0, 90, 0}, {10, 0, 0}, {640, 360, 10}},
      {"turned right: -z is right", {0, 0, 0}, {0, 90, 0}, {10, 0, -10 * t * aspect}, {1280, 360, 10}},
      {"pitched down: -y ahead", {0, 0, 0}, {90, 0, 0}, {0, -4, 0}, {640, 360, 4}},
      {"behind: negative depth, mirrored", {0, 0, 0}, {0, 0, 0}, {5 * t * aspect, 0, -10}, {320, 360, -10}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    place(c.camPos, c.camEuler);
    expectVec(cam->worldToScreenPoint(c.world), c.screen);
  }
}

TEST_F(CameraFixture, FieldOfViewAndScreenSizeScaleTheProjection) {
  // Half of 90 degrees has a tangent of 1, so a point 10 up at depth 10 lies right on the top
  // edge.
  cam->fieldOfView = 90.f;
  expectVec(cam->worldToScreenPoint({0, 10, 10}), {640, 720, 10});
  // The camera must take the screen size from the scene's settings at each call: nothing tells it
  // of this change, yet the centre moves to (400, 300).
  rt.scene().settings().screen = {800, 600};
  expectVec(cam->worldToScreenPoint({0, 0, 10}), {400, 300, 10});
  expectVec(cam->worldToViewportPoint({0, 10, 10}), {0.5f, 1.f, 10});
}

TEST_F(CameraFixture, ScreenPointLeadsBackToTheWorldPoint) {
  place({1, 2, 3}, {20, 130, 0});
  const Transform& t = cam->node().transform();
  // The offsets are in the camera's own axes, so the z of each is the depth the screen point must
  // report, however the camera is turned.
  for (Vec3 ahead : {Vec3(1, -0.5f, 6), Vec3(-2, 1, 3), Vec3(0, 0, 20)}) {
    Vec3 w = t.position() + t.rotation() * ahead;
    Vec3 s = cam->worldToScreenPoint(w);
    EXPECT_NEAR(s.z, ahead.z, 1e-3f);
    expectVec(cam->screenToWorldPoint(s), w, 1e-3f);
  }
}

TEST_F(CameraFixture, ForwardFollowsTheNode) {
  // A yaw of 90 degrees turns the view from +z to +x, and a positive pitch turns it down. The
  // slope step of the chase test depends on that sign.
  place({0, 0, 0}, {0, 90, 0});
  expectVec(cam->forward(), {1, 0, 0}, 1e-5f);
  place({0, 0, 0}, {90, 0, 0});
  expectVec(cam->forward(), {0, -1, 0}, 1e-5f);
}

TEST_F(CameraFixture, ClipMatrixAgreesWithScreenProjection) {
  place({1, 2, 3}, {10, 40, 0});
  Vec3 w{3, 1, 9};
  Vec4 clip = cam->projectionMatrix() * cam->worldToCameraMatrix() * Vec4(w, 1.f);
  Vec3 s = cam->worldToScreenPoint(w);
  // After the division by w the clip range of -1 to 1 is mapped to pixels, so 0 gives 640 across
  // and 360 up. The w itself is the depth ahead of the camera, positive in front.
  EXPECT_NEAR((clip.x / clip.w + 1) * 0.5f * 1280, s.x, 1e-2f);
  EXPECT_NEAR((clip.y / clip.w + 1) * 0.5f * 720, s.y, 1e-2f);
  EXPECT_NEAR(clip.w, s.z, 1e-4f);
}

TEST_F(CameraFixture, MainCameraIsTheTaggedEnabledOne) {
  Scene& s = rt.scene();
  // With no tag about, the enabled full-screen camera is taken. A tagged one goes before it, but
  // only while enabled, and once the last candidate's node is inactive the answer is null.
  EXPECT_EQ(Camera::main(s), cam);
  SceneNode& other = s.createNode("Other");
  Camera& tagged = other.add<Camera>();
  other.setTag("MainCamera");
  EXPECT_EQ(Camera::main(s), &tagged);
  tagged.setEnabled(false);
  EXPECT_EQ(Camera::main(s), cam);
  cam->node().setActive(false);
  EXPECT_EQ(Camera::main(s), nullptr);
}

TEST_F(CameraFixture, ViewportCameraProjectsIntoItsPartOfTheScreen) {
  // The right half: the view is 640 by 720, so a point at the edge of the
  // default field of view lands on the screen's right edge.
  cam->viewport = {0.5f, 0.f, 0.5f, 1.f};
  EXPECT_FLOAT_EQ(cam->aspect(), 640.f / 720.f);
  // The right half starts at 640 and is 640 wide, so its centre is 640 + 320 = 960.
  expectVec(cam->worldToScreenPoint({0, 0, 10}), {960, 360, 10});
  const float t = std::tan(30.f * kDeg2Rad);
  expectVec(cam->worldToScreenPoint({10 * t * 640.f / 720.f, 0, 10}), {1280, 360, 10});
  // Viewport points are measured within the camera's own part, so the middle stays at 0.5 although
  // it lies at three quarters of the screen.
  expectVec(cam->worldToViewportPoint({0, 0, 10}), {0.5f, 0.5f, 10});
  place({1, 2, 3}, {20, 130, 0});
  Vec3 w = cam->node().transform().transformPoint({0.5f, -0.2f, 7});
  expectVec(cam->screenToWorldPoint(cam->worldToScreenPoint(w)), w, 1e-3f);
}

TEST_F(CameraFixture, TargetRectangleGivesTheViewItsPlaceAndShape) {
  SceneNode& frame = rt.scene().createNode("MiniMap");
  frame.transform().setPosition({1100, 540, 0});
  auto& rect = frame.add<RectTransform>();
  rect.size = {300, 200};
  cam->targetRect = &rect;
  EXPECT_FALSE(cam->fullScreen());
  // The rectangle comes as left, bottom, width and height. Its centre is the node's place, so the
  // corner is 1100 - 150 = 950 and 540 - 100 = 440.
  Vec4 r = cam->pixelRect();
  expectVec({r.x, r.y, r.z}, {950, 440, 300});
  EXPECT_FLOAT_EQ(r.w, 200.f);
  EXPECT_FLOAT_EQ(cam->aspect(), 1.5f);
  expectVec(cam->worldToScreenPoint({0, 0, 10}), {1100, 540, 10});
}

TEST_F(CameraFixture, CameraOnPartOfTheScreenIsMainOnlyWhenTagged) {
  Scene& s = rt.scene();
  cam->viewport = {0.7f, 0.7f, 0.3f, 0.3f};
  // Without a tag a camera on part of the screen is never the fallback, even when it is the only
  // one. The tag outweighs this: at the end it wins over the full-screen camera.
  EXPECT_EQ(Camera::main(s), nullptr);
  Camera& full = s.createNode("Full").add<Camera>();
  EXPECT_EQ(Camera::main(s), &full);
  cam->node().setTag("MainCamera");
  EXPECT_EQ(Camera::main(s), cam);
}


// The chase camera keeps boxes, bounds and orders between frames; a twin
// that works every shape out afresh each frame must end every frame in the
// very same place, whatever moves around the truck.
struct ChaseYard {
  Runtime rt;
  Scene* scene = nullptr;
  SceneNode *truck, *rack, *spare, *arrow, *flag, *shed, *blades, *farBlades, *lift, *car, *hitch, *towed, *load;
  MeshRenderer* tail = nullptr;
  std::vector<WheelCollider*> wheels;  // front, middle and rear pairs
  FollowCamera *quick, *plain;
  int frame = 0;
  // Cleared by the step that carries the flag itself, because everyFrame runs after the step and
  // would overwrite the place it set.
  bool flagBobs = true;

  // The size becomes the node's local scale, so anything parented to a shape would be scaled too.
  // That is why grouped shapes hang from plain nodes such as the hitch, shed and car.
  static MeshRenderer& shape(Scene& s, SceneNode* parent, const char* name, Vec3 at, Vec3 size) {
    SceneNode& n = s.createNode(name, parent);
    n.transform().setLocalPosition(at);
    n.transform().setLocalScale(size);
    return n.add<MeshRenderer>();
  }
  static void glow(MeshRenderer& r) { r.material().emission = {1.f, 0.8f, 0.2f, 1.f}; }

  ChaseYard() {
    // The scene is handed to the runtime at the end, but the nodes stay where they are in memory,
    // so the pointers gathered here remain good.
    auto owned = std::make_unique<Scene>(rt, "Chase");
    Scene& s = *owned;
    truck = &s.createNode("Truck");
    shape(s, truck, "Body", {0, 1, 0}, {2.5f, 2, 7});
    rack = &shape(s, truck, "Rack", {0, 2.5f, -3}, {2, 0.5f, 1}).node();
    spare = &shape(s, truck, "Spare", {0, 1, -7}, {2, 2, 2}).node();
    // Hidden from the start, so that a later step can show it and bring a new shape to the truck
    // in mid-run.
    spare->setActive(false);
    tail = &shape(s, truck, "Tail", {0, 0.5f, -3.7f}, {2, 0.4f, 0.5f});
    glow(*tail);
    // Wheels are made front to back and left before right, so indices 0 and 1 are the front pair
    // and 4 and 5 the rear. The axle step picks its wheels by these numbers.
    for (float z : {2.5f, -1.5f, -2.8f})
      for (float x : {-1.1f, 1.1f}) {
        SceneNode& w = s.createNode("Wheel", truck);
        w.transform().setLocalPosition({x, 0.5f, z});
        wheels.push_back(&w.add<WheelCollider>());
      }
    // A trailer two levels below the truck, not hitched yet.
    hitch = &s.createNode("Hitch", truck);
    hitch->transform().setLocalPosition({0, 0.5f, -3.5f});
    hitch->setActive(false);
    towed = &s.createNode("Towed", hitch);
    shape(s, towed, "Bed", {0, 0.8f, -2.5f}, {2.4f, 0.3f, 6});
    load = &shape(s, towed, "Load", {0, 1.5f, -1.5f}, {2, 1, 2}).node();
    arrow = &shape(s, truck, "Arrow", {0, 5, 0}, {1, 1, 1}).node();
    glow(*arrow->get<MeshRenderer>());
    // A yard with a marker moving about it and a shed standing still.
    SceneNode& yard = s.createNode("Yard");
    flag = &shape(s, &yard, "Flag", {3, 2, 20}, {1, 1, 1}).node();
    glow(*flag->get<MeshRenderer>());
    shed = &s.createNode("Shed", &yard);
    shape(s, shed, "Roof", {0, 4.5f, 40}, {20, 0.5f, 12});
    shape(s, shed, "Wall", {-8, 2, 40}, {0.5f, 4, 12});
    // It shares the shed's node with the near roof, 1500 to the side, so moving the shed moves
    // this one as well.
    shape(s, shed, "FarRoof", {1500, 4.5f, 40}, {20, 0.5f, 12});
    // Windmills: one whose blades sweep across the way, one far off.
    SceneNode& mills = s.createNode("Mills");
    SceneNode& mill = s.createNode("Mill", &mills);
    mill.transform().setLocalPosition({0, 0, 70});
    shape(s, &mill, "Tower", {6, 4, 0}, {1, 8, 1});
    blades = &shape(s, &mill, "Blades", {0, 5, -2}, {14, 1, 0.3f}).node();
    SceneNode& farMill = s.createNode("FarMill", &mills);
    farMill.transform().setLocalPosition({-900, 0, -900});
    farBlades = &shape(s, &farMill, "Blades", {0, 30, 1.5f}, {24, 1.5f, 0.3f}).node();
    // Posts along the road standing still, two of them in the way.
    SceneNode& posts = s.createNode("Posts");
    // Sides alternate and the spacing is 7, which puts the posts from z -100 to 173, along the
    // whole of the first drive.
    for (int k = 0; k < 40; ++k) shape(s, &posts, "Post", {k % 2 ? 3.f : -3.f, 3, 7.f * k - 100}, {0.3f, 6, 0.3f});
    shape(s, &posts, "InTheWay", {0.9f, 2.5f, 14}, {0.3f, 5, 0.3f});
    shape(s, &posts, "InTheWay", {-1.f, 2.5f, 17}, {0.3f, 5, 0.3f});
    // Far-reaching ones: the road itself, and a bridge over it.
    shape(s, &posts, "Road", {0, -0.2f, 0}, {8, 0.4f, 600});
    shape(s, &posts, "Bridge", {0, 4.6f, 58}, {400, 0.6f, 5});
    // A lift that rises into the way and back.
    SceneNode& lifts = s.createNode("Lifts");
    lift = &shape(s, &lifts, "Deck", {0, -3, 100}, {6, 0.3f, 6}).node();
    shape(s, &lifts, "Post", {5, 3, 100}, {0.3f, 6, 0.3f});
    // And a turned car whose floor rises with it.
    car = &s.createNode("Car", &lifts);
    car->transform().setLocalPosition({-1, -3, 104});
    car->transform().setLocalEulerAngles({0, 30, 0});
    shape(s, car, "Floor", {0, 0, 0}, {4, 0.3f, 4});
    quick = &s.createNode("Quick").add<FollowCamera>();
    plain = &s.createNode("Plain").add<FollowCamera>();
    quick->target = truck;
    plain->target = truck;
    // This is the only setting in which the two cameras differ. Any other change to one must be
    // made to the other, or the comparison means nothing.
    plain->setThorough(true);
    scene = &s;
    rt.replaceScene(std::move(owned));
  }

  // What moves every frame whatever the step: the markers bob, the blades turn.
  void everyFrame() {
    // The count runs on across the steps and is never reset, so the bobbing and turning do not
    // jump when a new step begins.
    ++frame;
    arrow->transform().setLocalPosition({0, 5 + 0.3f * std::sin(frame * 0.1f), 0});
    if (flagBobs) flag->transform().setLocalPosition({3 + std::sin(frame * 0.05f), 2, 20 + std::cos(frame * 0.05f)});
    blades->transform().setLocalRotation(glm::angleAxis(frame * 0.07f, kForward));
    farBlades->transform().setLocalRotation(glm::angleAxis(frame * 0.05f, kForward));
  }
  // The turn is added to the present heading, while the pitch replaces the old one and roll is
  // cleared. The rotation is set before the move, so the truck advances along its new direction.
  void drive(float step, float turnDegrees = 0.f, float pitchDegrees = 0.f) {
    Transform& t = truck->transform();
    Vec3 e = t.localEulerAngles();
    t.setLocalEulerAngles({pitchDegrees, e.y + turnDegrees, 0});
    t.setLocalPosition(t.localPosition() + t.forward() * step);
  }
};

TEST(ChaseCamera, KeptBoundsGiveThePlainWaysPlaceEveryFrame) {
  ChaseYard y;
  struct Step {
    const char* what;
    int frames;
    std::function<void(ChaseYard&, int)> act;
  };
  // Each step relies on the ones before it. The first takes the truck from z 0 to 52 (260 frames
  // of 0.2), the second to 92 and the third to 95, just short of the lift at 100. The turn of 0.75
  // degrees over 240 frames then makes 180. Reordering or lengthening a step shifts what all the
  // later ones meet.
  const std::vector<Step> steps = {
      {"drives on under the shed roof", 260, [](ChaseYard& y, int) { y.drive(0.2f); }},
      {"on past the blades and over the lift", 200,
       [](ChaseYard& y, int f) {
         y.drive(0.2f);
         // Over 200 frames the deck rises from -3 to 6.95 and the car from -3 to 4.96, so both
         // pass through the camera's way at different times and then stay up.
         y.lift->transform().setLocalPosition({0, -3 + 0.05f * f, 100});
         y.car->transform().setLocalPosition({-1, -3 + 0.04f * f, 104});
       }},
      {"the lift stops in the way", 60, [](ChaseYard& y, int) { y.drive(0.05f); }},
      {"turns round and back", 240, [](ChaseYard& y, int) { y.drive(0.2f, 0.75f); }},
      {"climbs and comes down a slope", 120,
       [](ChaseYard& y, int f) { y.drive(0.1f, 0.f, f < 60 ? -0.3f * f : -0.3f * (120 - f)); }},
      {"its rack slides back", 90,
       [](ChaseYard& y, int f) { y.rack->transform().setLocalPosition({0, 2.5f, -3 - 0.06f * f}); }},
      {"the spare is shown", 60, [](ChaseYard& y, int f) { if (f == 0) y.spare->setActive(true); }},
      {"the tail light goes out and the spare is hidden", 60,
       [](ChaseYard& y, int f) {
         if (f == 0) {
           y.tail->material().emission = {0, 0, 0, 1};
           y.spare->setActive(false);
         }
       }},
      {"the rear axle slides back, a wheel is taken off, one grows, a front one goes to the back", 90,
       [](ChaseYard& y, int f) {
         y.wheels[4]->node().transform().setLocalPosition({-1.1f, 0.5f, -2.8f - 0.02f * f});
         y.wheels[5]->node().transform().setLocalPosition({1.1f, 0.5f, -2.8f - 0.02f * f});
         if (f == 30) y.wheels[4]->setEnabled(false);
         if (f == 60) y.wheels[5]->radius = 0.9f;
         // By now the rear axle has slid to z -4.3, so at -6 this front wheel becomes the rearmost
         // of all.
         if (f == 75) y.wheels[0]->node().transform().setLocalPosition({-1.1f, 0.5f, -6.f});
       }},
      {"a trailer is hitched, swings and is pulled back", 120,
       [](ChaseYard& y, int f) {
         if (f == 0) y.hitch->setActive(true);
         y.towed->transform().setLocalEulerAngles({0, 0.2f * f, 0});
         // The trailer first swings on a hitch at rest. From frame 60 the hitch also slides, from
         // -3.5 to -5.27, so the shapes two levels down move through their parent as well.
         if (f >= 60) y.hitch->transform().setLocalPosition({0, 0.5f, -3.5f - 0.03f * (f - 60)});
         y.drive(0.1f, 0.3f);
       }},
      {"the flag stops glowing and is carried through the way", 60,
       [](ChaseYard& y, int f) {
         if (f == 0) {
           y.flagBobs = false;
           y.flag->get<MeshRenderer>()->material().emission = {0, 0, 0, 1};
         }
         const Transform& t = y.truck->transform();
         // The flag starts 4 units behind the truck and falls back to 12.85.
         y.flag->transform().setLocalPosition(t.position() - t.forward() * (4.f + 0.15f * f) + Vec3(0, 2.5f, 0));
       }},
      {"the shed is moved onto the way once", 60,
       [](ChaseYard& y, int f) {
         // The roof sits at local z 40, so taking 40 off the truck's z brings the roof over the
         // truck. It happens once, after which the shed stands still again.
         if (f == 0) y.shed->transform().setLocalPosition(y.truck->transform().position() - Vec3(0, 0, 40));
       }},
      {"far from the origin, under the far roof", 120,
       [](ChaseYard& y, int f) {
         if (f == 0) {
           // The far roof is centred at z 40 from the shed. The truck starts at 30 and drives 12,
           // so it passes under the centre and ends 2 beyond it.
           y.truck->transform().setLocalPosition(y.shed->transform().position() + Vec3(1500, 0, 30));
           y.truck->transform().setLocalEulerAngles({0, 0, 0});
         }
         y.drive(0.1f);
       }},
      {"far out, the load is pushed along the bed a hand at a time, to its end and past it", 130,
       [](ChaseYard& y, int f) {
         // The load moves 0.1 every tenth frame and rests between, from -4 to -5.2. With half its
         // length of 2 added, its back meets the bed's end at -5.5 in frame 50 and passes it
         // afterwards.
         if (f % 10 == 0) y.load->transform().setLocalPosition({0, 1.5f, -4.f - 0.01f * f});
         y.drive(0.1f);
       }},
  };
  bool pulledIn = false, reachedBack = false;
  for (const Step& s : steps) {
    for (int f = 0; f < s.frames; ++f) {
      s.act(y, f);
      // The step and the markers must both have moved before the frame runs, so that the two
      // cameras work from the same yard.
      y.everyFrame();
      y.rt.frame(0.02f);
      const Transform &q = y.quick->node().transform(), &p = y.plain->node().transform();
      // Equality is exact because a small tolerance would hide a kept value gone stale. The first
      // difference ends the test and names its step and frame.
      ASSERT_EQ(q.position(), p.position()) << s.what << ", frame " << f;
      ASSERT_EQ(q.rotation(), p.rotation()) << s.what << ", frame " << f;
      Vec3 pivot = y.truck->transform().position() + kUp * y.quick->lookHeight;
      // The camera counts as pulled in when it is nearer to the pivot than 80 percent of its
      // unobstructed distance, which comes from its distance back and its height above the pivot.
      pulledIn |= glm::length(q.position() - pivot) < 0.8f * glm::length(Vec3(y.quick->distance, y.quick->height - y.quick->lookHeight, 0));
      reachedBack |= y.quick->wantedDistance() > y.quick->distance + 1.f;
    }
  }
  // The steps did try both halves of the work.
  EXPECT_TRUE(pulledIn);
  // Without these two checks the cameras could agree throughout simply because nothing ever
  // blocked the view or lengthened the truck.
  EXPECT_TRUE(reachedBack);
}

}  // namespace
}  // namespace truck
