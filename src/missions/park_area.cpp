/*
 * Judges parking by counting tagged colliders as they enter and leave the trigger. The count
 * drives both the glow colour and the opening of the result panel, so enter and exit must filter
 * by the same tag to keep it balanced.
 */
#include "missions/park_area.h"

#include "missions/job_done.h"
#include "platform/physics/collider.h"
#include "platform/media/mesh_renderer.h"
#include "platform/scene/runtime.h"

namespace truck {

namespace {
constexpr const char* kMarkerTag = "Trailer";
constexpr Color kParked{0.f, 1.f, 0.f, 1.f};
constexpr Color kNotParked{1.f, 0.f, 0.f, 1.f};
}  // namespace

void ParkArea::SetMaterialColor(Color color) {
  for (auto& r : meshRenderers)
    if (r) r->material().setColor("_EmissionColor", color);
}

void ParkArea::onTriggerEnter(Collider& other) {
  if (!other.node().compareTag(kMarkerTag)) return;
  ++triggerCount;
  // One marker inside is not enough; the second entry turns the space green and shows the result.
  if (triggerCount < 2) return;
  SetMaterialColor(kParked);
  runtime().log().line("Park Edildi");
  if (JobDone* result = scene().find<JobDone>()) result->Show();
}

void ParkArea::onTriggerExit(Collider& other) {
  if (!other.node().compareTag(kMarkerTag)) return;
  --triggerCount;
  // Going from 3 to 2 stays green, from 2 to 1 turns red.
  if (triggerCount <= 1) SetMaterialColor(kNotParked);
}

void ParkArea::describe(Describer& d) {
  d.field("meshRenderers", meshRenderers)
      .field("triggerCount", triggerCount)
      .call("SetMaterialColor", &ParkArea::SetMaterialColor);
}

}  // namespace truck
