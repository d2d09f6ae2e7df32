#pragma once
#include <string>
#include <vector>

namespace vz::test {

// Golden files: generated statements compared whole with the text kept in tests/golden/<name>,
// so that a changed statement cannot pass by still holding a fragment:
//
//     EXPECT_EQ(text, test::golden("table_rebuild_t2.sql", text));
//
// Run the tests with VZ_UPDATE_GOLDEN=1 in the environment to take a deliberate change over:
// each golden file compared is first rewritten with the text the test generated (review the
// files' diff before committing them). A missing file reads as a line that names it.
std::string golden(const std::string& name, const std::string& actual);

// Batches as one text, each followed by a line "GO" (the batch separator of SQL scripts).
std::string batchesText(const std::vector<std::string>& batches);

}  // namespace vz::test
