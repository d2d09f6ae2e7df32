#pragma once
#include <string>

#include "db/odbc_api.h"
#include "db/utf8.h"

namespace vz::db::odbc {

static_assert(sizeof(SQLWCHAR) == 2, "the wide ODBC API is UTF-16 on every supported platform");

// The wide ODBC API speaks UTF-16; the rest of the program speaks UTF-8.
std::u16string toUtf16(const std::string& utf8);
inline std::string toUtf8(const char16_t* text, std::size_t length) { return utf8FromUtf16({text, length}); }
inline std::string toUtf8(const std::u16string& text) { return utf8FromUtf16(text); }

inline SQLWCHAR* wide(std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(text.data()); }

}  // namespace vz::db::odbc
