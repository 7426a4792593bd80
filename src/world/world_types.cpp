/*
 * Adds the world, navigation and camera components to the type registry, one call per type, each
 * under a string that repeats the class name exactly, mixed spelling included. The string is
 * separate from the class, so renaming a class leaves its registered name as it was until the
 * string is changed too.
 */
#include "platform/scene/runtime.h"
#include "world/arrow_2d_rotation.h"
#include "world/arrow_direction.h"
#include "world/audios.h"
#include "world/helped_fork.h"
#include "world/map_manager.h"
#include "world/map_marker.h"
#include "world/menu_camera.h"
#include "world/menu_camera_x.h"
#include "world/minimap_cam.h"
#include "world/minimap_marker.h"
#include "world/moving_platform.h"
#include "world/music_manager.h"
#include "world/navigate.h"
#include "world/parasistemi.h"
#include "world/parket.h"
#include "world/reset.h"
#include "world/rotate.h"
#include "world/rotate_90_degrees.h"
#include "world/rotator.h"
#include "world/scenery_generator.h"
#include "world/waypoint.h"

namespace truck {

// The world, navigation and camera components.
void registerWorldTypes(TypeRegistry& r) {
  r.add<Waypoint>("Waypoint");
  r.add<arrowDirection>("arrowDirection");
  // The static instance belongs to the class and outlives any one component, so this type also
  // hands the registry a hook that empties it.
  r.add<Arrow2DRotation>("Arrow2DRotation").resetStatics = [] { Arrow2DRotation::instance.reset(); };
  r.add<NAVIGATE>("NAVIGATE");
  r.add<MinimapCam>("MinimapCam");
  r.add<MinimapMarker>("MinimapMarker");
  r.add<MapMarker>("MapMarker");
  r.add<SceneryGenerator>("SceneryGenerator");
  r.add<MapManager>("MapManager");
  r.add<MovingPlatform>("MovingPlatform");
  r.add<Rotate>("Rotate");
  r.add<Rotator>("Rotator");
  r.add<HelpedFork>("HelpedFork");
  r.add<MenuCameraX>("MenuCameraX");
  r.add<MenuCamera>("MenuCamera");
  r.add<Rotate90Degrees>("Rotate90Degrees");
  r.add<parket>("parket");
  r.add<parasistemi>("parasistemi");
  r.add<Reset>("Reset");
  r.add<musicManager>("musicManager");
  r.add<Audios>("Audios");
}

}  // namespace truck
