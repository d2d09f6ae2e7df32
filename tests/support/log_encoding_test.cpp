#include <gtest/gtest.h>

#include "fakes/temp_dir.h"
#include "support/ansi_code_page.h"
#include "support/log.h"
#include "support/log_encoding.h"

namespace vz {
namespace {

// Windows-1250 as a Czech Windows writes it, whatever the running system's code page: every
// Czech letter has its byte, a letter the code page lacks becomes "?", and the bytes read back
// give the same text.
TEST(LogEncoding, Windows1250HoldsTheCzechLettersAndMarksWhatItLacks) {
    const struct {
        const char* utf8;
        const char* windows1250;
    } cases[] = {
        {"příkazového řádku", "p\xF8\xEDkazov\xE9ho \xF8\xE1" "dku"},
        {"ŽLUŤOUČKÝ kůň úpěl ďábelské ódy", "\x8ELU\x8DOU\xC8K\xDD k\xF9\xF2 \xFAp\xECl \xEF\xE1" "belsk\xE9 \xF3" "dy"},
        {"Server Ж №5", "Server ? ?5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(utf8ToWindows1250(c.utf8, '?'), std::string(c.windows1250));
    }
    EXPECT_EQ(utf8ToWindows1250("Ж"), std::nullopt);
    EXPECT_EQ(windows1250ToUtf8(cases[1].windows1250), cases[1].utf8);
}

// The log's file holds its lines in the log's encoding (Windows-1250 on Windows, UTF-8 elsewhere)
// and the viewer reads them back as written; the mail names that charset.
TEST(LogEncoding, TheLogFileIsWrittenAndReadInTheLogsEncoding) {
    test::TempDir dir;
    Log log{dir / "vurazavur"};
    log.rawLine("Neznámý parametr příkazového řádku");
    const std::string bytes = dir.read("vurazavurA.log");
#ifdef _WIN32
    EXPECT_NE(bytes.find("Nezn\xE1m\xFD parametr p\xF8\xEDkazov\xE9ho \xF8\xE1" "dku"), std::string::npos);
    EXPECT_STREQ(logCharset(), "windows-1250");
#else
    EXPECT_NE(bytes.find("Neznámý parametr příkazového řádku"), std::string::npos);
    EXPECT_STREQ(logCharset(), "UTF-8");
#endif
    const Log::LogText read = log.readCurrentLog();
    ASSERT_TRUE(read.read);
    EXPECT_NE(read.text.find("Neznámý parametr příkazového řádku"), std::string::npos);
}

}  // namespace
}  // namespace vz
