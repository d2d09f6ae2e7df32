#pragma once
#include <ctime>
#include <filesystem>
#include <string>

#include "engine/preview.h"

namespace vz {

// The version of the preview JSON's layout; raised when a field changes its meaning or goes.
inline constexpr int kPreviewSchemaVersion = 1;

// The preview for scripts (JSON) and for people (an HTML page a browser shows as it is).
std::string previewJson(const Preview& preview);
std::string previewHtml(const Preview& preview);

// "vurazavur-nahled-" + database + "-" + yyyymmddhhnn; characters a file name cannot carry
// become "_", so a database name never reaches another folder, and the database's part is cut
// to at most 150 bytes on a character's boundary. A part that was changed or cut is followed by
// "-" + a short hash of the whole name, so names that read alike do not share a file.
std::string previewFileStem(const std::string& database, const std::tm& time);

struct PreviewFiles {
    std::filesystem::path html;
    std::filesystem::path json;
};
// Writes both files into `folder`. Throws std::system_error when one cannot be written.
PreviewFiles writePreviewFiles(const std::filesystem::path& folder, const Preview& preview, const std::tm& time);

}  // namespace vz
