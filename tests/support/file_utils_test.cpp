#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fakes/temp_dir.h"
#include "support/file_utils.h"

namespace vz {
namespace {
namespace fs = std::filesystem;

// Every Czech letter, in a folder and a file name: what the file system lists is what was given.
TEST(Utf8Paths, CzechLettersSurviveTheWayToTheFileSystemAndBack) {
    const std::string folder = "Zkouška ÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ";
    const std::string file = "žluťoučký kůň úpěl ďábelské ódy áčďéěíňóřšťúůýž.ini";
    EXPECT_EQ(utf8Of(pathFromUtf8(folder + "/" + file)), folder + "/" + file);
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

}  // namespace
}  // namespace vz
