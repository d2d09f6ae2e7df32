#include "fakes/fake_os.h"

#include <algorithm>
#include <filesystem>

namespace vz::test {

bool FakeOs::regKeyExists(const std::string& root, const std::string& key) {
    const std::string prefix = root + "\\" + key + "|";
    for (const auto& [k, v] : registry)
        if (k.rfind(prefix, 0) == 0) return true;
    return false;
}

std::optional<std::string> FakeOs::regReadString(const std::string& root, const std::string& key,
                                                 const std::string& valueName) {
    if (!regKeyExists(root, key)) return std::nullopt;
    const auto it = registry.find(root + "\\" + key + "|" + valueName);
    return it == registry.end() ? std::string() : it->second;
}

std::optional<std::uint32_t> FakeOs::regReadNumber(const std::string& root, const std::string& key,
                                                   const std::string& valueName) {
    if (!regKeyExists(root, key)) return std::nullopt;
    const auto it = registry.find(root + "\\" + key + "|" + valueName);
    if (it == registry.end() || it->second.empty()) return std::nullopt;
    return static_cast<std::uint32_t>(std::stoul(it->second));
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> FakeOs::fileVersion(const std::string& file) {
    const auto it = versions.find(file);
    if (it == versions.end()) return std::nullopt;
    return it->second;
}

Os::ProcessResult FakeOs::startProcess(const std::string& program, const std::string& commandLine,
                                       const std::string& workingFolder, bool wait) {
    started.push_back({program, commandLine, {}, workingFolder, wait, {}, false});
    ProcessResult r;
    r.started = startSucceeds;
    if (!startSucceeds) {
        r.errorCode = 2;
        r.errorText = "Systém nemůže nalézt uvedený soubor.";
    } else if (wait) {
        r.exitCode = exitCode;
        if (whenWaited) whenWaited();
    }
    return r;
}

Os::ProcessResult FakeOs::startProcessArgs(const std::string& program, const std::vector<std::string>& arguments,
                                           bool wait) {
    started.push_back({program, {}, arguments, {}, wait, {}, false});
    ProcessResult r;
    r.started = startSucceeds;
    return r;
}

Os::ProcessResult FakeOs::shellExecute(const ShellExecuteRequest& request) {
    started.push_back({request.file, request.parameters, {}, request.directory, request.wait, request.verb,
                       request.hidden});
    ProcessResult r;
    r.started = startSucceeds;
    if (!startSucceeds) {
        r.errorCode = 1223;
        r.errorText = "Operace byla zrušena uživatelem.";
    } else if (request.wait) {
        r.exitCode = exitCode;
        if (whenWaited) whenWaited();
    }
    return r;
}

Os::SignatureCheck FakeOs::verifySignature(const std::string& file) {
    verifiedFiles.push_back(file);
    const std::string name = std::filesystem::path(file).filename().string();
    if (std::find(untrustedFiles.begin(), untrustedFiles.end(), name) != untrustedFiles.end())
        return {false, {}, false, "Podpis souboru není platný."};
    return {true, signer, revocationOffline, {}};
}

bool FakeOs::openUrl(const std::string& url) {
    openedUrls.push_back(url);
    return true;
}

bool FakeOs::sendNetworkMessage(const std::string& computer, const std::string& text) {
    networkMessagesSent.emplace_back(computer, text);
    return networkMessages;
}

}  // namespace vz::test
