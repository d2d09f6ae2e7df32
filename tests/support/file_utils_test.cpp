#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fakes/temp_dir.h"
#include "support/file_utils.h"

namespace vz {
namespace {
namespace fs = std::filesystem;

#ifdef _WIN32
const std::string kNativeSeparator = "\\";
#else
const std::string kNativeSeparator = "/";
#endif

// Every Czech letter, in a folder and a file name: what the file system lists is what was given.
TEST(Utf8Paths, CzechLettersSurviveTheWayToTheFileSystemAndBack) {
    const std::string folder = "Zkouška ÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ";
    const std::string file = "žluťoučký kůň úpěl ďábelské ódy áčďéěíňóřšťúůýž.ini";
    EXPECT_EQ(utf8Of(pathFromUtf8(folder + "/" + file)), folder + kNativeSeparator + file);
    EXPECT_EQ(utf8Of(pathFromUtf8(folder + "/" + file).filename()), file);

    test::TempDir dir;
    fs::create_directory(dir.path() / pathFromUtf8(folder));
    test::writeFile(dir.path() / pathFromUtf8(folder) / pathFromUtf8(file), "[SQL]\n");
    fs::directory_iterator listed(dir.path());
    ASSERT_NE(listed, fs::directory_iterator());
    EXPECT_EQ(utf8Of(listed->path().filename()), folder);
    fs::directory_iterator inside(listed->path());
    ASSERT_NE(inside, fs::directory_iterator());
    EXPECT_EQ(utf8Of(inside->path().filename()), file);
    EXPECT_EQ(test::readFile(pathFromUtf8(utf8Of(inside->path()))), "[SQL]\n");
}

// A path shown, logged or sent to the server carries the platform's separator, however it was
// put together: from a text with "/" (as Qt names the program's folder), joined, or mixed.
TEST(Utf8Paths, PathsTextsCarryThePlatformsSeparator) {
    const struct {
        fs::path path;
        std::string shown;
    } cases[] = {
        {pathFromUtf8("C:/Nástroje Zkouška/vurazavur"), "C:" + kNativeSeparator + "Nástroje Zkouška" + kNativeSeparator + "vurazavur"},
        {pathFromUtf8("Z:/tmp") / "ZDATA_INSTAL.DAT", "Z:" + kNativeSeparator + "tmp" + kNativeSeparator + "ZDATA_INSTAL.DAT"},
        {fs::path("C:/JenCteni") / "vurazavurA.log", "C:" + kNativeSeparator + "JenCteni" + kNativeSeparator + "vurazavurA.log"},
        {pathFromUtf8("/srv/zálohy/FIRMA.bak"), kNativeSeparator + "srv" + kNativeSeparator + "zálohy" + kNativeSeparator + "FIRMA.bak"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(utf8Of(c.path), c.shown);
        EXPECT_EQ(utf8Of(pathFromUtf8(utf8Of(c.path))), c.shown);
    }
}

}  // namespace
}  // namespace vz
