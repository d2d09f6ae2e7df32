#pragma once
#include <string>

#include "db/odbc_api.h"

namespace vz::db::odbc {

static_assert(sizeof(SQLWCHAR) == 2, "the wide ODBC API is UTF-16 on every supported platform");

// The wide ODBC API speaks UTF-16; the rest of the program speaks UTF-8.
std::u16string toUtf16(const std::string& utf8);
std::string toUtf8(const char16_t* text, std::size_t length);
inline std::string toUtf8(const std::u16string& text) { return toUtf8(text.data(), text.size()); }

inline SQLWCHAR* wide(std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(text.data()); }

}  // namespace vz::db::odbc
