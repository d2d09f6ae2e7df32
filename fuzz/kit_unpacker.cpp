// Whatever the archive holds, unpacking writes nothing outside the target folder, not even
// through a link planted in it. Input: the archive's bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fakes/fake_os.h"
#include "fakes/scripted_ui.h"
#include "fuzz_check.h"
#include "support/kw_lib.h"
#include "support/log.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path root = fs::temp_directory_path() / ("vz-fuzz-zip-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "target");
    fs::create_directories(root / "outside");
    // A planted link, where the platform's library can make one.
    std::error_code linkError;
    fs::create_directory_symlink(root / "outside", root / "target" / "planted", linkError);
    const fs::path archive = root / "kit.zip";
    std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    vz::Log log(root / "vurazavur");
    vz::test::ScriptedUi ui;
    vz::test::FakeOs os;
    vz::KwLib lib(log, ui, os);
    lib._unZip(archive.string(), (root / "target").string(), "*.*");

    FUZZ_CHECK(fs::is_empty(root / "outside"));
    for (const auto& entry : fs::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        FUZZ_CHECK(name == "target" || name == "outside" || name == "kit.zip" || name == "vurazavurA.log");
    }
    fs::remove_all(root);
    return 0;
}
