#pragma once
#include <memory>
#include <stdexcept>
#include <string>

#include "db/result_set.h"

namespace vz {

struct RunState;
class SqlHelpers;
class Progress;

// The capture of the indexes and constraints failed; it ends the run.
class ConstraintCaptureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The captured catalogue of the customer database's indexes and constraints
// (REI_CONSTRAINTS_Data in the install database) and the lookup of its default constraints.
class ConstraintCatalogue {
public:
    ConstraintCatalogue(RunState& state, SqlHelpers& sql, Progress& progress)
        : state_(state), sql_(sql), progress_(progress) {}

    // Replaces REI_CONSTRAINTS_Data by the current state of the database on ADC_data.
    // Throws ConstraintCaptureError when the command fails.
    void Natahniconstraints();

    // The fixed text of the capture command; "xInstal" stands for the install database.
    static const std::string& ADC_NatahniConstraints_Data();

    // `Ads_Default`: the captured default-constraint names.
    void openAds_Default();
    void closeAds_Default();
    // NAZEV of the default constraint of the column (table and column ignoring letter case);
    // empty when there is none or the data set is closed.
    std::string defaultConstraintName(const std::string& table, const std::string& column);

private:
    RunState& state_;
    SqlHelpers& sql_;
    Progress& progress_;
    std::unique_ptr<db::ResultSet> adsDefault_;
};

}  // namespace vz
