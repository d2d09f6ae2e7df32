#include <gtest/gtest.h>

#include <QtGlobal>
#include <string>
#include <vector>

#include "ui/toolkit_messages.h"

namespace vz {
namespace {

// Qt's messages are kept until the log is there, then handed over in their order, and after the
// forwarding ends they reach neither the log nor standard error.
TEST(ToolkitMessages, AreKeptUntilTheLogIsThereAndThenForwarded) {
    std::vector<std::string> lines;
    {
        ui::ToolkitMessagesToLog messages;
        qWarning("QStandardPaths: XDG_RUNTIME_DIR not set");
        EXPECT_TRUE(lines.empty());
        messages.forwardTo([&lines](const std::string& line) { lines.push_back(line); });
        qWarning("This plugin does not support propagateSizeHints()");
        {
            const ui::ToolkitMessagesToLog::ForwardingScope forwarding(&messages);
        }
        testing::internal::CaptureStderr();
        qWarning("after the log is gone");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"varování: QStandardPaths: XDG_RUNTIME_DIR not set",
                                               "varování: This plugin does not support propagateSizeHints()"}));
}

}  // namespace
}  // namespace vz
