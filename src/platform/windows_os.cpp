/*
 * Answers the Os questions through the Win32 API: computer name, IPv4 address, word widths,
 * Windows version and its code, registry values, file versions, environment variables, process
 * starts, signature checks, hot-fixes and net send messages. Texts cross the API as UTF-16 through
 * widen and narrow. Registry reads go through openKey, which opens keys read-only in the 32-bit
 * view unless told otherwise. Process starts share create and finish, which wait for the exit code
 * when asked and close the handles. verifySignature repeats verifyOnce with weaker revocation
 * checks only while the refusal is about revocation being unknown.
 */
#include "platform/windows_os.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <objbase.h>
#include <shellapi.h>
#include <softpub.h>
#include <wintrust.h>
#include <wbemidl.h>
#include <winver.h>
#include <winnetwk.h>

#ifdef _MSC_VER
#include <intrin.h>
#else
#include <cpuid.h>
#endif

#include <cstdio>
#include <vector>

#include "platform/command_line.h"
#include "platform/odbc_drivers.h"
#include "platform/platform_os.h"
#include "platform/system_error_text.h"
#include "platform/windows_version_code.h"

namespace vz {
namespace {

// The program's texts are UTF-8; Windows takes and gives UTF-16.
std::wstring widen(const std::string& text) {
    // Returns early because a conversion of zero characters reports failure instead of size 0.
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// A failed start: the Windows error code and the system's text for it.
Os::ProcessResult failed(DWORD code) {
    Os::ProcessResult result;
    result.errorCode = code;
    result.errorText = systemErrorText(static_cast<int>(code));
    return result;
}

// Waits with no time limit only when asked; a process that was not waited for is not asked for its
// exit code.
void finish(Os::ProcessResult& result, HANDLE process, bool wait) {
    if (wait) {
        WaitForSingleObject(process, INFINITE);
        DWORD exitCode = 0;
        if (GetExitCodeProcess(process, &exitCode)) result.exitCode = static_cast<int>(exitCode);
    }
}

// CreateProcess may write into the command line, so it gets a copy of its own.
Os::ProcessResult create(const std::wstring& application, std::wstring commandLine, const std::wstring& folder,
                         DWORD flags, bool wait) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    // An empty application makes CreateProcessW take the program from the first word of the
    // command line; FALSE keeps our handles from being inherited.
    if (!CreateProcessW(application.empty() ? nullptr : application.c_str(), line.data(), nullptr, nullptr, FALSE,
                        flags, nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &info))
        return failed(GetLastError());
    Os::ProcessResult result;
    result.started = true;
    result.processId = info.dwProcessId;
    finish(result, info.hProcess, wait);
    // Both handles from CreateProcessW are closed here; the caller keeps only the process id.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return result;
}

// Both full and short names are accepted, e.g. HKLM; any other name gives nullptr, which openKey
// reports as a missing key.
HKEY rootKey(const std::string& name) {
    if (name == "HKEY_LOCAL_MACHINE" || name == "HKLM") return HKEY_LOCAL_MACHINE;
    if (name == "HKEY_CURRENT_USER" || name == "HKCU") return HKEY_CURRENT_USER;
    if (name == "HKEY_CLASSES_ROOT" || name == "HKCR") return HKEY_CLASSES_ROOT;
    if (name == "HKEY_USERS" || name == "HKU") return HKEY_USERS;
    if (name == "HKEY_CURRENT_CONFIG" || name == "HKCC") return HKEY_CURRENT_CONFIG;
    return nullptr;
}

// Read-only, in the view a 32-bit program has (its own software keys, not the 64-bit ones).
HKEY openKey(const std::string& root, const std::string& key, REGSAM view = KEY_WOW64_32KEY) {
    const HKEY base = rootKey(root);
    if (!base) return nullptr;
    HKEY opened = nullptr;
    // A key that cannot be opened reads as a missing key.
    if (RegOpenKeyExW(base, widen(key).c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS) return nullptr;
    return opened;
}

// Only REG_SZ and REG_EXPAND_SZ are read, an expandable value with its %VARIABLES% unexpanded.
std::string readString(HKEY key, const std::wstring& valueName) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
    if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
    // One extra zero character ends a value that was stored without its terminator.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
        ERROR_SUCCESS)
        return {};
    // Built from the pointer, so the text stops at the first zero character.
    return narrow(std::wstring(buffer.data()));
}

OSVERSIONINFOEXW versionInfo() {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    // RtlGetVersion tells the truth; GetVersionEx answers 6.2 to programs not marked for newer Windows.
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    if (const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
        const auto rtlGetVersion =
            reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
        // RtlGetVersion returns zero on success; otherwise GetVersionExW fills the same structure.
        if (rtlGetVersion && rtlGetVersion(&info) == 0) return info;
    }
#ifdef _MSC_VER
#pragma warning(suppress : 4996)
#endif
    GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info));
    return info;
}

// GetNativeSystemInfo reports the machine's architecture even to a 32-bit program under WOW64.
WORD nativeArchitectureCode() {
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    return info.wProcessorArchitecture;
}

// CPUID leaf 0x80000001, EDX bit 29, is the x86 long-mode flag; that leaf is asked only when leaf
// 0x80000000 says it exists. Builds for other processors answer false.
bool cpuHasLongMode() {
#if defined(_M_IX86) || defined(_M_X64) || defined(__i386__) || defined(__x86_64__)
#ifdef _MSC_VER
    int registers[4] = {};
    __cpuid(registers, 0x80000000);
    if (static_cast<unsigned>(registers[0]) < 0x80000001u) return false;
    __cpuid(registers, 0x80000001);
    return (registers[3] & (1 << 29)) != 0;
#else
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx)) return false;
    return (edx & (1u << 29)) != 0;
#endif
#else
    return false;
#endif
}

// COM for this thread while the object lives; a thread already initialised keeps its model.
class ComScope {
public:
    explicit ComScope(DWORD model) : result_(CoInitializeEx(nullptr, model)) {}
    ~ComScope() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    // RPC_E_CHANGED_MODE means COM already runs on this thread in the other model: usable, but not
    // ours to uninitialise, which the destructor keeps by testing SUCCEEDED.
    bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT result_;
};

// Releases a COM pointer and clears it, so a second call on the same pointer does nothing.
template <class T>
void release(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

}  // namespace

std::string WindowsOs::computerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    // size goes in as the buffer's length in characters and comes out as the name's length without
    // the zero.
    if (!GetComputerNameW(name, &size)) return {};
    return narrow(std::wstring(name, size));
}

std::string WindowsOs::localIPv4() {
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG rc = ERROR_BUFFER_OVERFLOW;
    // On ERROR_BUFFER_OVERFLOW size is raised to what is needed; up to three tries allow for the
    // list growing between calls.
    for (int attempt = 0; attempt < 3 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        rc = GetAdaptersAddresses(AF_INET,
                                  GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                  nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (rc != NO_ERROR) return {};
    // The first IPv4 address of the first adapter that is up and not loopback, any 127.x.x.x
    // skipped; bytes 192, 168, 1, 20 print as 192.168.1.20.
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter; adapter = adapter->Next) {
        if (adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK || adapter->OperStatus != IfOperStatusUp) continue;
        for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
            const sockaddr* address = unicast->Address.lpSockaddr;
            if (!address || address->sa_family != AF_INET) continue;
            const auto* b = reinterpret_cast<const unsigned char*>(
                &reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
            if (b[0] == 127) continue;
            char text[16];
            std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
            return text;
        }
    }
    return {};
}

bool WindowsOs::processorIs64Bit() {
    const WORD native = nativeArchitectureCode();
    // ARM64 counts as 64-bit too; on an x86 system the processor itself is asked whether it runs
    // 64-bit code.
    if (native == PROCESSOR_ARCHITECTURE_AMD64 || native == PROCESSOR_ARCHITECTURE_IA64 || native == 12 /* ARM64 */)
        return true;
    return cpuHasLongMode();
}

bool WindowsOs::osIs64Bit() {
    // As seen from outside the 32-bit emulation: x64 and Itanium count as 64-bit.
    const WORD native = nativeArchitectureCode();
    return native == PROCESSOR_ARCHITECTURE_AMD64 || native == PROCESSOR_ARCHITECTURE_IA64;
}

Os::Architecture WindowsOs::nativeArchitecture() {
    switch (nativeArchitectureCode()) {
    case PROCESSOR_ARCHITECTURE_INTEL: return Architecture::X86;
    case PROCESSOR_ARCHITECTURE_AMD64: return Architecture::X64;
    case PROCESSOR_ARCHITECTURE_IA64: return Architecture::Itanium;
    case PROCESSOR_ARCHITECTURE_ARM: return Architecture::Arm;
    case 12 /* ARM64 */: return Architecture::Arm64;
    default: return Architecture::Other;
    }
}

Os::WindowsVersion WindowsOs::windowsVersion() {
    const OSVERSIONINFOEXW info = versionInfo();
    WindowsVersion v;
    v.platformId = static_cast<int>(info.dwPlatformId);
    v.major = static_cast<int>(info.dwMajorVersion);
    v.minor = static_cast<int>(info.dwMinorVersion);
    v.build = static_cast<int>(info.dwBuildNumber);
    v.servicePack = narrow(info.szCSDVersion);
    v.productType = info.wProductType;
    // Read in the 64-bit view, not openKey's default 32-bit one.
    if (const HKEY key = openKey("HKEY_LOCAL_MACHINE", "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                                 KEY_WOW64_64KEY)) {
        v.name = readString(key, L"ProductName");
        RegCloseKey(key);
    }
    // Windows 11 still calls itself "Windows 10" there; its build number tells them apart.
    if (v.build >= 22000 && v.name.rfind("Windows 10", 0) == 0) v.name.replace(0, 10, "Windows 11");
    // Without a ProductName, version 10.0 gives "Windows 10.0".
    if (v.name.empty()) v.name = "Windows " + std::to_string(v.major) + "." + std::to_string(v.minor);
    return v;
}

int WindowsOs::windowsVersionCode() {
    const OSVERSIONINFOEXW info = versionInfo();
    WindowsVersionFacts facts;
    facts.platformId = static_cast<int>(info.dwPlatformId);
    facts.major = static_cast<int>(info.dwMajorVersion);
    facts.minor = static_cast<int>(info.dwMinorVersion);
    facts.servicePack = narrow(info.szCSDVersion);
    facts.productType = info.wProductType;
    facts.nativeX86 = nativeArchitectureCode() == PROCESSOR_ARCHITECTURE_INTEL;
    // SM_SERVERR2 tells Windows Server 2003 R2 apart from Server 2003; windowsVersionCodeOf maps
    // the facts to the code.
    facts.serverR2 = GetSystemMetrics(SM_SERVERR2) != 0;
    return windowsVersionCodeOf(facts);
}

std::string WindowsOs::systemFolder() {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // A zero length (failure) gives an empty string.
    return length ? narrow(std::wstring(folder, length)) : std::string();
}

std::string WindowsOs::universalName(const std::string& path) {
    const std::wstring local = widen(path);
    DWORD size = 1024;
    std::vector<char> buffer(size);
    // A path on a mapped drive becomes its UNC form; any failure, a local path included, returns
    // the path unchanged.
    if (WNetGetUniversalNameW(local.c_str(), UNIVERSAL_NAME_INFO_LEVEL, buffer.data(), &size) != NO_ERROR) return path;
    return narrow(reinterpret_cast<UNIVERSAL_NAME_INFOW*>(buffer.data())->lpUniversalName);
}

std::optional<std::string> WindowsOs::environmentVariable(const std::string& name) {
    const std::wstring wideName = widen(name);
    const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    // The first call gives the size with the zero, 0 for an unset variable; the second gives the
    // length without it, which trims the string.
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    value.resize(length);
    return narrow(value);
}

bool WindowsOs::regKeyExists(const std::string& root, const std::string& key) {
    // Opened in the 32-bit view, like every openKey call given no view.
    const HKEY opened = openKey(root, key);
    if (!opened) return false;
    RegCloseKey(opened);
    return true;
}

std::optional<std::string> WindowsOs::regReadString(const std::string& root, const std::string& key,
                                                    const std::string& valueName) {
    const HKEY opened = openKey(root, key);
    if (!opened) return std::nullopt;
    // A key that exists but lacks the value or holds no string gives an empty string, not nullopt.
    std::string value = readString(opened, widen(valueName));
    RegCloseKey(opened);
    return value;
}

std::optional<std::uint32_t> WindowsOs::regReadNumber(const std::string& root, const std::string& key,
                                                      const std::string& valueName) {
    const HKEY opened = openKey(root, key);
    if (!opened) return std::nullopt;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    const LONG rc = RegQueryValueExW(opened, widen(valueName).c_str(), nullptr, &type,
                                     reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(opened);
    // Only a full REG_DWORD counts; a value too large for four bytes fails the query and also
    // gives nullopt.
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> WindowsOs::fileVersion(const std::string& file) {
    const std::wstring name = widen(file);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(name.c_str(), &handle);
    if (size == 0) return std::nullopt;
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(name.c_str(), 0, size, data.data())) return std::nullopt;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // "\\" asks for the root block, VS_FIXEDFILEINFO; a block shorter than that is rejected.
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed ||
        length < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    // The fixed part's two halves: 10.0.19041.1 is MS 0x000A0000 and LS 0x4A610001.
    return std::make_pair(static_cast<std::uint32_t>(fixed->dwFileVersionMS),
                          static_cast<std::uint32_t>(fixed->dwFileVersionLS));
}

Os::ProcessResult WindowsOs::startProcess(const std::string& program, const std::string& commandLine,
                                          const std::string& workingFolder, bool wait) {
    // A named program is started as exactly that file, and gets its own name as the first
    // word of its command line, as programs expect.
    std::wstring line = widen(commandLine);
    if (!program.empty()) line = widen(quoteArgument(program)) + (commandLine.empty() ? L"" : L" " + line);
    // CREATE_NEW_CONSOLE gives a console program a window of its own instead of ours.
    return create(widen(program), line, widen(workingFolder), CREATE_NEW_CONSOLE, wait);
}

Os::ProcessResult WindowsOs::startProcessArgs(const std::string& program, const std::vector<std::string>& arguments,
                                              bool wait) {
    std::string line = quoteArgument(program);
    for (const auto& argument : arguments) line += " " + quoteArgument(argument);
    // No application name, so CreateProcessW takes the first quoted word; CREATE_NO_WINDOW runs a
    // console program without any window.
    return create({}, widen(line), {}, CREATE_NO_WINDOW, wait);
}

Os::ProcessResult WindowsOs::shellExecute(const ShellExecuteRequest& request) {
    // ShellExecuteEx may use COM for shell extensions, so the thread gets an apartment for the
    // call.
    ComScope com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring verb = widen(request.verb);
    const std::wstring file = widen(request.file);
    const std::wstring parameters = widen(request.parameters);
    const std::wstring directory = widen(request.directory);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // NOCLOSEPROCESS asks for the started process's handle; NOASYNC makes the call finish its work
    // before returning, since COM is torn down right after.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
    info.lpVerb = verb.empty() ? nullptr : verb.c_str();
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.lpDirectory = directory.empty() ? nullptr : directory.c_str();
    info.nShow = request.hidden ? SW_HIDE : SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) return failed(GetLastError());
    ProcessResult result;
    result.started = true;
    // When no new process is started, e.g. a document handed to a program that already runs, there
    // is no handle: started is true, with no id and nothing waited for.
    if (info.hProcess) {
        result.processId = GetProcessId(info.hProcess);
        finish(result, info.hProcess, request.wait);
        CloseHandle(info.hProcess);
    }
    return result;
}

bool WindowsOs::openUrl(const std::string& url) {
    ComScope com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const auto rc = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW returns a value above 32 on success; 32 and below are error codes.
    return rc > 32;
}

namespace {

// The simple name (the common name) of the certificate that signed what `state` verified.
std::string signerName(HANDLE state) {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(state);
    CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* certificate = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (!certificate || !certificate->pCert) return {};
    wchar_t name[512] = {};
    CertGetNameStringW(certificate->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 512);
    return narrow(name);
}

// How revocation is checked: asked over the network, taken only from the local cache, or skipped.
enum class Revocation { Asked, CachedOnly, NotChecked };

struct Verification {
    Os::SignatureCheck check;
    bool revocationUnknown = false;   // refused only because revocation could not be learnt
};

// One verification of `path`, revocation checked as `revocation` says.
Verification verifyOnce(const std::wstring& path, Revocation revocation) {
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = path.c_str();
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = revocation == Revocation::NotChecked ? WTD_REVOKE_NONE : WTD_REVOKE_WHOLECHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    // CachedOnly keeps the whole-chain check but forbids fetching anything over the network.
    if (revocation == Revocation::CachedOnly) data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    // INVALID_HANDLE_VALUE as the window means no interactive user and no dialog.
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    Verification v;
    if (status == ERROR_SUCCESS) {
        v.check.trusted = true;
        v.check.signer = signerName(data.hWVTStateData);
    } else {
        v.check.reason = systemErrorText(static_cast<DWORD>(status));
        // Only these two codes mean that revocation could not be learnt; any other refusal ends
        // the retries.
        v.revocationUnknown = static_cast<HRESULT>(status) == CERT_E_REVOCATION_FAILURE ||
                              static_cast<HRESULT>(status) == CRYPT_E_REVOCATION_OFFLINE;
    }
    // The verify call leaves its state open; this call frees it on success and failure alike.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return v;
}

}  // namespace

Os::SignatureCheck WindowsOs::verifySignature(const std::string& file) {
    const std::wstring path = widen(file);
    // A revocation server that cannot be reached refuses nothing by itself: the system's cache
    // decides (a certificate revoked there still refuses the file), and without a cached answer
    // the signature alone does, marked as unchecked for revocation.
    for (const Revocation revocation : {Revocation::Asked, Revocation::CachedOnly, Revocation::NotChecked}) {
        Verification v = verifyOnce(path, revocation);
        if (v.check.trusted) {
            // Trusted on a weaker try only: marked as not fully checked for revocation.
            v.check.revocationUnchecked = revocation != Revocation::Asked;
            return v.check;
        }
        if (!v.revocationUnknown) return v.check;
    }
    // Reached only when even the NotChecked try reports revocation as unknown.
    return {false, {}, false, "Podpis souboru nelze ověřit."};
}

std::vector<std::string> WindowsOs::installedHotFixes() {
    std::vector<std::string> hotFixes;
    ComScope com(COINIT_MULTITHREADED);
    // A thread already in the other COM model still goes on, as usable() allows.
    if (!com.usable()) return hotFixes;
    // Fails harmlessly when the process has set its security already.
    CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE,
                         nullptr, EOAC_NONE, nullptr);
    IWbemLocator* locator = nullptr;
    IWbemServices* services = nullptr;
    IEnumWbemClassObject* rows = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                reinterpret_cast<void**>(&locator))))
        return hotFixes;
    BSTR space = SysAllocString(L"ROOT\\CIMV2");
    // The local ROOT\CIMV2 namespace with the caller's own credentials (all nulls).
    const HRESULT connected = locator->ConnectServer(space, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services);
    SysFreeString(space);
    if (SUCCEEDED(connected)) {
        // The proxy may impersonate this user, so the query runs with our rights.
        CoSetProxyBlanket(services, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                          RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
        BSTR language = SysAllocString(L"WQL");
        BSTR query = SysAllocString(L"SELECT HotFixID FROM Win32_QuickFixEngineering");
        // Forward-only and semi-synchronous: rows arrive as Next is called and cannot be read
        // twice.
        const HRESULT queried = services->ExecQuery(
            language, query, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, &rows);
        SysFreeString(language);
        SysFreeString(query);
        if (SUCCEEDED(queried)) {
            for (;;) {
                IWbemClassObject* row = nullptr;
                ULONG returned = 0;
                // One row at a time; a failure or the end of the rows stops the loop.
                if (FAILED(rows->Next(WBEM_INFINITE, 1, &row, &returned)) || returned == 0) break;
                VARIANT value;
                VariantInit(&value);
                // A row whose HotFixID is missing or not a string is skipped; the VARIANT is
                // cleared and the row released on every pass.
                if (SUCCEEDED(row->Get(L"HotFixID", 0, &value, nullptr, nullptr)) && value.vt == VT_BSTR &&
                    value.bstrVal)
                    hotFixes.push_back(narrow(value.bstrVal));
                VariantClear(&value);
                release(row);
            }
        }
    }
    // Pointers never obtained stay null and release skips them, so this one cleanup serves every
    // way out after the locator.
    release(rows);
    release(services);
    release(locator);
    return hotFixes;
}

std::vector<std::string> WindowsOs::installedDatabaseDrivers() { return listOdbcDrivers(); }

// true means net.exe was started and has finished; its exit code is not consulted.
bool WindowsOs::sendNetworkMessage(const std::string& computer, const std::string& text) {
    // Arguments, not a shell line: the computer name and the text cannot become commands.
    // The system's own "net", never one found in the current or the program's folder.
    return startProcessArgs(systemFolder() + "\\net.exe", {"send", computer, text}, true).started;
}

// The Windows build's factory for the Os interface.
std::unique_ptr<Os> createPlatformOs() { return std::make_unique<WindowsOs>(); }

}  // namespace vz
