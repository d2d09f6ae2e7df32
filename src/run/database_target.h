#pragma once
#include <string>
#include <utility>

namespace vz {

// The database an operation works on: each database of a reinstallation run in turn, the
// previewed one, the one whose service is installed. Its connection while it runs is still
// `RunState::ADC_data`.
struct DatabaseTarget {
    std::string name;
};

// Works on `name` for a scope; the target it replaced is back on every way out, so what reads
// the target afterwards (the run lock's progress row, the users' messages) still names it.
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
