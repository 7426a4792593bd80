/*
 * Turns an object in quarter turns and keeps a camera behind it. Drags and keys change
 * targetAngle, the turn still owed, and Rotate pays it off one step per call. _swipe marks a turn
 * in progress and shuts out the keys, while drags still get through. lateUpdate runs after the
 * turn and eases the camera after the object's new heading.
 */
#include "world/rotate_90_degrees.h"

#include "platform/scene/runtime.h"
#include "world/world_math.h"

namespace truck {

// Built once, so a later change to lookAtHeight does not reach the camera's aim.
void Rotate90Degrees::awake() { lookAtVector = Vec3(0.f, lookAtHeight, 0.f); }

// With -60 still owed, a leftward drag makes it -150, while a rightward one sets 90 whatever was
// left. A drag with no sideways part counts as rightward.
void Rotate90Degrees::OnBeginDrag(Vec2 dragDelta) {
  // Accepted mid-turn too: a leftward drag queues, a rightward one replaces.
  if (dragDelta.x < 0.f) targetAngle -= 90.f;
  else targetAngle = 90.f;
}

void Rotate90Degrees::update() {
  const Input& in = runtime().input();
  if (const DragEvent* drag = in.dragOn(node(), DragPhase::Begin)) OnBeginDrag(drag->delta);
  if (!_swipe) {
    if (in.getKeyDown("q")) targetAngle += -90.f;
    else if (in.getKeyDown("e")) targetAngle += 90.f;
  }
  Rotate();
}

// The step has the opposite sign to targetAngle, so adding it brings the remainder towards zero:
// with rotationAmount 5, an owed 90 takes 18 calls of -5. The end test is exact, so rotationAmount
// must divide the owed angle evenly.
void Rotate90Degrees::Rotate() {
  if (targetAngle == 0.f) {
    // Reached one call after the last step; the keys are accepted again from the next update.
    _swipe = false;
    return;
  }
  _swipe = true;
  float turn = targetAngle > 0.f ? -rotationAmount : rotationAmount;
  if (targetObject) {
    Transform& t = targetObject->transform();
    // About the world up axis through the object's own position.
    t.setRotation(angleAxis(turn, kUp) * t.rotation());
  }
  // Outside the object check, so an owed turn runs out even with no object linked.
  targetAngle += turn;
}

void Rotate90Degrees::lateUpdate() {
  if (!targetObject || !_camera) return;
  const Transform& target = targetObject->transform();
  Transform& cam = _camera->transform();
  float dt = runtime().deltaTime();
  Vec3 targetPos = target.position();

  wantedHeight = targetPos.y + height;
  // Height and yaw are read back from the camera each frame, so easing continues from wherever it
  // really stands; usedDistance and the spring velocities carry over in fields instead.
  currentHeight = cam.position().y;
  wantedRotationAngle = target.eulerY();
  currentRotationAngle = cam.eulerY();
  currentRotationAngle = worldmath::smoothDampAngle(currentRotationAngle, wantedRotationAngle, yVelocity, rotationSnapTime, dt);
  // A damping of 2 at a frame time of 0.02 s closes 4% of the height gap.
  currentHeight = worldmath::lerp(currentHeight, wantedHeight, heightDamping * dt);
  // The distance goes through the same angle-aware spring; below 180 it is plain smoothing.
  usedDistance = worldmath::smoothDampAngle(usedDistance, distance, zVelocity, distanceSnapTime, dt);

  wantedPosition = Vec3(targetPos.x, currentHeight, targetPos.z) + angleAxis(currentRotationAngle, kUp) * Vec3(0.f, 0.f, -usedDistance);
  cam.setPosition(wantedPosition);
  // Aimed only after the move, since the look direction depends on where the camera stands.
  cam.lookAt(targetPos + lookAtVector, kUp);
}

void Rotate90Degrees::describe(Describer& d) {
  d.field("distance", distance)
      .field("height", height)
      .field("heightDamping", heightDamping)
      .field("lookAtHeight", lookAtHeight)
      .field("rotationSnapTime", rotationSnapTime)
      .field("distanceSnapTime", distanceSnapTime)
      .field("distanceMultiplier", distanceMultiplier)
      .field("lookAtVector", lookAtVector)
      .field("usedDistance", usedDistance)
      .field("wantedRotationAngle", wantedRotationAngle)
      .field("wantedHeight", wantedHeight)
      .field("currentRotationAngle", currentRotationAngle)
      .field("currentHeight", currentHeight)
      .field("wantedPosition", wantedPosition)
      .field("yVelocity", yVelocity)
      .field("zVelocity", zVelocity)
      .field("targetObject", targetObject)
      .field("_camera", _camera)
      .field("targetAngle", targetAngle)
      .field("_swipe", _swipe)
      .field("rotationAmount", rotationAmount)
      .call("Rotate", &Rotate90Degrees::Rotate)
      .call("OnBeginDrag", &Rotate90Degrees::OnBeginDrag);
}

}  // namespace truck
