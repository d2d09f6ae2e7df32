// A connection string composed from any login data reads back as the same login data.
// Input: user, password, database and server separated by 0xFF bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/odbc_connection_string.h"
#include "fuzz_check.h"
#include "session/credentials.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF) {
            if (parts.size() == 4) break;
            parts.emplace_back();
        } else {
            parts.back() += static_cast<char>(data[i]);
        }
    }
    parts.resize(4);
    const auto& [user, password, database, server] = std::tie(parts[0], parts[1], parts[2], parts[3]);
    const std::string composed = "Provider=SQLOLEDB.1;Persist Security Info=true;User ID=" + vz::connectionStringValue(user) +
                                 ";Password=" + vz::connectionStringValue(password) +
                                 ";Initial Catalog=" + vz::connectionStringValue(database) +
                                 ";Data Source=" + vz::connectionStringValue(server);
    const vz::db::ConnectionSettings read = vz::db::parseConnectionString(composed);
    FUZZ_CHECK(read.user == user);
    FUZZ_CHECK(read.password == password);
    FUZZ_CHECK(read.database == database);
    FUZZ_CHECK(read.server == server);
    return 0;
}
