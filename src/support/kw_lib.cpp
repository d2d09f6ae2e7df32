#include "support/kw_lib.h"

#include <filesystem>

#include "support/file_utils.h"
#include "support/log.h"
#include "support/text_utils.h"
#include "support/ui_port.h"

namespace vz {
namespace {

// Captions of the boxes: the error dialog and the plain message of the application.
const std::string errorCaption = "Chyba";
const std::string messageCaption = "Instalace databáze";

}  // namespace

std::string KwLib::_LocalIP() {
    const std::string ip = os_.localIPv4();
    return ip.empty() ? "127.0.0.1" : ip;
}

void KwLib::_ExecProgP(const std::string& program, const std::string& commandLine, const std::string& message,
                       Os::ProcessResult& processInformation, bool wait, const std::string& workingFolder) {
    Trace trace(log_, "procedury KW_Lib._ExecProgP", {}, TraceWriter::Library);
    std::error_code ec;
    if (!program.empty() && !std::filesystem::exists(pathFromUtf8(program), ec)) return;
    processInformation = os_.startProcess(program, commandLine, workingFolder, wait);
    if (!processInformation.started) {
        // Command lines of the installers carry passwords: the box shows them masked.
        ui_.showMessage(errorCaption, log_.masked("Nelze vytvořit proces (" + program + " " + commandLine +
                                                  ") -  Error code " + "\r\n" + processInformation.errorText));
        return;
    }
    if (wait && !message.empty()) ui_.showMessage(messageCaption, message);
}

void KwLib::_ExecProg(const std::string& program, const std::string& commandLine, const std::string& message,
                      bool wait, const std::string& workingFolder) {
    Os::ProcessResult discarded;
    _ExecProgP(program, commandLine, message, discarded, wait, workingFolder);
}

bool KwLib::RegKeyExists(const std::string& rootKey, const std::string& keyPath) {
    Trace trace(log_, "RegKeyExists", {}, TraceWriter::Library);
    return os_.regKeyExists(rootKey, keyPath);
}

std::string KwLib::_GetValFromReg(const std::string& keyPath, const std::string& valueName) {
    Trace trace(log_, "funkce KW_Lib._GetValFromReg", {}, TraceWriter::Library);
    const std::string root = "HKEY_LOCAL_MACHINE";
    const auto value = os_.regReadString(root, keyPath, valueName);
    if (!value) {
        log_.rawLine("Chyba - nenalezen v registrech klic " + keyPath + " položka " + valueName);
        return {};
    }
    if (!value->empty()) return *value;
    return os_.regReadString(root, keyPath + "\\Client", "Version").value_or(std::string());
}

std::string KwLib::_versionFile(const std::string& file) {
    Trace trace(log_, "funkce kw_lib._versionFile", {}, TraceWriter::Library);
    const auto words = os_.fileVersion(file);
    if (!words) return {};
    return VersionString(words->first, words->second);
}

std::string KwLib::VersionString(std::uint32_t ms, std::uint32_t ls) {
    Trace trace(log_, "VersionString", {}, TraceWriter::Library);
    return vz::VersionString(ms, ls);
}

std::string KwLib::_PrevodDatumuSQL(double date) {
    Trace trace(log_, "funkce kw_lib._PrevodDatumuSQL", {}, TraceWriter::Library);
    return vz::_PrevodDatumuSQL(date);
}

}  // namespace vz
