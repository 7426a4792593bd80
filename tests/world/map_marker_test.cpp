// A big-map mark takes the x, z and heading of what it marks and keeps its
// own height; a destination mark shows only while the waypoint marker (or
// the node named to say so) is shown with a goal.
#include "world/map_marker.h"

#include "world/waypoint.h"
#include "world_fixture.h"

namespace truck {
namespace {

using testing::expectEuler;
using testing::expectVec;

class MapMark : public testing::WorldFixture {
 protected:
  MapMark() {
    truck = &node("Truck", nullptr, {5, 1, 5});
    depot = &node("Depot", nullptr, {-300, 0, 900});
    waypointNode = &node("WaypointUI");
    waypoint = &waypointNode->add<Waypoint>();
    // The unusual height of -2000 makes it plain in the position checks that y is not copied from
    // the target.
    mark = &node("Mark", nullptr, {0, -2000, 0});
    // The icon is a child node, so it can be hidden while the mark itself stays active and keeps
    // updating.
    icon = &node("Icon", mark);
    marker = &mark->add<MapMarker>();
    marker->icon = icon;
  }
  SceneNode *truck, *depot, *waypointNode, *mark, *icon;
  Waypoint* waypoint;
  MapMarker* marker;
};

TEST_F(MapMark, FollowsANodeAcrossTheMapAtItsOwnHeight) {
  marker->follow = truck;
  begin();
  // Moved after the start, so the mark has to follow each frame and not just copy the first
  // position. Of the rotation 10, 75, 20 only the heading of 75 is taken over.
  truck->transform().setPosition({120, 3, -40});
  truck->transform().setEulerAngles({10, 75, 20});
  rt.frame(0.02f);
  expectVec(mark->transform().position(), {120, -2000, -40});
  expectEuler(mark->transform().eulerAngles(), {0, 75, 0});
  EXPECT_TRUE(icon->activeSelf());
}

TEST_F(MapMark, ShowsTheGoalOnlyWhileTheWaypointShowsOne) {
  marker->goalOf = waypoint;
  begin();
  struct Step {
    bool shown;
    SceneNode* goal;
    // The icon needs both conditions: a shown marker without a goal hides it, and so does a goal
    // with the marker hidden.
    bool iconShown;
  } steps[] = {{true, nullptr, false}, {false, depot, false}, {true, depot, true}, {false, depot, false}};
  for (const Step& s : steps) {
    waypointNode->setActive(s.shown);
    waypoint->hedef = s.goal;
    rt.frame(0.02f);
    EXPECT_EQ(icon->activeSelf(), s.iconShown) << s.shown << " " << (s.goal != nullptr);
  }
  // The last step left the marker hidden, so it is shown again before the position is checked: x
  // and z from the depot, height from the mark.
  waypointNode->setActive(true);
  rt.frame(0.02f);
  expectVec(mark->transform().position(), {-300, -2000, 900});
}

TEST_F(MapMark, ShowsTheGoalWhileItsOwnSignShowsWhateverTheMarkerDoes) {
  SceneNode& jobPanel = node("ActiveJob");
  marker->goalOf = waypoint;
  marker->shownWith = &jobPanel;
  waypoint->hedef = depot;
  begin();
  struct Step {
    bool markerShown, panelShown, iconShown;
  } steps[] = {{false, true, true}, {true, false, false}, {true, true, true}, {false, false, false}};
  for (const Step& s : steps) {
    waypointNode->setActive(s.markerShown);
    jobPanel.setActive(s.panelShown);
    rt.frame(0.02f);
    EXPECT_EQ(icon->activeSelf(), s.iconShown) << s.markerShown << " " << s.panelShown;
  }
}

}  // namespace
}  // namespace truck
