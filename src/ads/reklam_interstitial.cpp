/*
 * Logs a line when asked with true, and binds that operation to its name.
 */
#include "ads/reklam_interstitial.h"

#include "platform/scene/runtime.h"

namespace truck {

void ReklamInterstitial::ReklamAc(bool goster) {
  if (goster) runtime().log().line("Çalıştı");
}

void ReklamInterstitial::describe(Describer& d) { d.call("ReklamAc", &ReklamInterstitial::ReklamAc); }

}  // namespace truck
