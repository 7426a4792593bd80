#include "platform/runtime.h"

namespace truck {

// The advert components.
void registerAdsTypes(TypeRegistry& r) { (void)r; }

}  // namespace truck
