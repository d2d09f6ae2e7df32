#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

#include "platform/system_error_text.h"
#include "support/ansi_code_page.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vz {
namespace {

#ifdef _WIN32
constexpr int kAccessDenied = ERROR_ACCESS_DENIED;
#else
constexpr int kAccessDenied = EACCES;
#endif

// The system's text of a refused write reaches the program as UTF-8 whatever the system's code
// page (a Czech system's "Přístup odepřen." was pasted in its ANSI bytes), without a line end.
TEST(SystemErrorText, SystemCodesAreWellFormedUtf8WithoutLineEnd) {
    for (const std::string& text : {systemErrorText(kAccessDenied),
                                    errorText(std::error_code(kAccessDenied, std::system_category()))}) {
        SCOPED_TRACE(text);
        ASSERT_FALSE(text.empty());
        EXPECT_TRUE(isUtf8(text));
        EXPECT_NE(text.back(), '\n');
        EXPECT_NE(text.back(), '\r');
        EXPECT_NE(text.back(), ' ');
    }
    EXPECT_EQ(errorText(std::error_code(kAccessDenied, std::system_category())), systemErrorText(kAccessDenied));
}

// A code of another category keeps that category's text; one the system does not know still
// names its number on Windows instead of answering nothing.
TEST(SystemErrorText, OtherCategoriesAndUnknownCodes) {
    const std::error_code generic = std::make_error_code(std::errc::no_such_file_or_directory);
    EXPECT_EQ(errorText(generic), generic.message());
#ifdef _WIN32
    EXPECT_EQ(systemErrorText(0x7FFF1234), "chyba " + std::to_string(0x7FFF1234));
#endif
}

}  // namespace
}  // namespace vz
