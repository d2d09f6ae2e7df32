#pragma once
#include <string>
#include <string_view>
#include <unordered_set>

#include "support/name_compare.h"

namespace vz {

using NameSet = std::unordered_set<std::string, NameHash, NameEqual>;

// Names of the procedures, functions, views and triggers that a script creates ("create" or
// "create or alter", dynamic SQL included), without their schema. Comments are left out, so an
// object whose creation is commented out does not count as created.
NameSet createdObjectNames(std::string_view script);

}  // namespace vz
