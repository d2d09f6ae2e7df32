#include "db/connection.h"

namespace vz::db {

void Connection::open() {
    if (connected()) return;
    if (beforeConnect && !beforeConnect()) return;
    doOpen();
    if (afterConnect) afterConnect();
}

}  // namespace vz::db
