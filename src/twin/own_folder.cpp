#include "twin/own_folder.h"

namespace vz::twin {

std::wstring besideThisProgram(const std::wstring& fileName, DWORD& error) {
    // A long path does not fit MAX_PATH: the buffer grows until the whole path fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            error = GetLastError();
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t folderEnd = path.find_last_of(L"\\/");
    if (folderEnd == std::wstring::npos) {   // not a full path: nothing to look beside
        error = ERROR_BAD_PATHNAME;
        return {};
    }
    path.resize(folderEnd + 1);
    return path + fileName;
}

}  // namespace vz::twin
