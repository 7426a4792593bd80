// A mark on the big map, which draws a flat picture of the world far below
// its ground: the mark keeps its own height and takes the x and z of what it
// marks, turning with its heading. It marks a node (the truck) or the goal
// of a waypoint marker (the job's destination) while a node of the player's
// view says there is one; its icon hides while there is nothing to mark.
#pragma once
#include "platform/core/link.h"
#include "platform/scene/game_script.h"
#include "platform/scene/scene_node.h"
#include "platform/scene/placement_cache.h"

namespace truck {

class Waypoint;

class MapMarker : public GameScript {
 public:
  Link<SceneNode> follow;  // the node marked
  Link<Waypoint> goalOf;   // or the goal of this marker, while shownWith shows
  // The node whose showing means the goal is worth marking (the active
  // job's panel: the marker itself hides while the goal is far); the
  // marker's own node when empty.
  Link<SceneNode> shownWith;
  Link<SceneNode> icon;    // what is drawn; hidden with nothing to mark

  // What is marked now, or null.
  SceneNode* marked() const;
  void lateUpdate() override;
  void describe(Describer& d) override;

 private:
  SettledPlacement settled_;  // a goal standing still is not marked anew
};

}  // namespace truck
