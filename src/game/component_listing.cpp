/*
 * Creates a throwaway instance of each registered type, asks it for its members and sorts them
 * into fields, class-wide fields and operations.
 */
#include "game/component_listing.h"

#include <algorithm>

namespace truck {

std::string listComponentTypes(const TypeRegistry& types) {
  std::vector<std::string> names = types.names();
  std::sort(names.begin(), names.end());
  std::string out;
  for (auto& name : names) {
    const TypeRegistry::Entry* e = types.find(name);
    auto sample = e->create();
    std::string fields, statics, ops;
    for (auto& m : listMembers(*sample)) {
      std::string& list = m.what == DescribedMember::Field ? fields : m.what == DescribedMember::StaticField ? statics : ops;
      if (!list.empty()) list += ", ";
      list += m.what == DescribedMember::Op ? m.name + "(" + m.kind + ")" : m.name + " (" + m.kind + ")";
    }
    out += name + (e->isComponent ? "" : " [asset]") + ":";
    if (!fields.empty()) out += " fields " + fields + ";";
    if (!statics.empty()) out += " class-wide " + statics + ";";
    if (!ops.empty()) out += " operations " + ops + ";";
    // Each group ends in ";", so the last one is dropped: a single int field x gives "T: fields x
    // (int)". A type without members keeps its bare colon.
    if (out.back() == ';') out.pop_back();
    out += "\n";
  }
  return out;
}

}  // namespace truck
