#pragma once
#include <string>
#include <system_error>

namespace vz {

// The system's own text for its error code, as UTF-8 without the trailing line end: on Windows
// taken as wide text (the ANSI code page would lose or garble letters), elsewhere strerror's.
std::string systemErrorText(int code);

// The text of an error code: the system's own (as above) for the system's category, the
// category's text otherwise.
std::string errorText(const std::error_code& error);

}  // namespace vz
