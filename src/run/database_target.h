#pragma once
#include <memory>
#include <string>
#include <utility>

#include "db/connection.h"

namespace vz {

// The database an operation works on: each database of a reinstallation run in turn, the
// previewed one, the one whose service is installed, and its connection `ADC_data`, which the
// operation opens on `name` (the composition root builds the one connection; it is never
// replaced).
struct DatabaseTarget {
    std::string name;
    std::unique_ptr<db::Connection> ADC_data;
};

// Works on `name` for a scope; the name it replaced is back on every way out, so what reads
// the target afterwards (the run lock's progress row, the users' messages) still names it. The
// connection stays as the scope's work left it.
class TargetScope {
public:
    TargetScope(DatabaseTarget& target, std::string name) : target_(target), previous_(std::move(target.name)) {
        target_.name = std::move(name);
    }
    ~TargetScope() { target_.name = std::move(previous_); }
    TargetScope(const TargetScope&) = delete;
    TargetScope& operator=(const TargetScope&) = delete;

private:
    DatabaseTarget& target_;
    std::string previous_;
};

}  // namespace vz
