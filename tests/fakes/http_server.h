#pragma once
#include <cstdint>
#include <string>

#include "fakes/loopback_script.h"
#include "fakes/self_signed_certificate.h"

namespace vz::test {

// A web server on a free port of 127.0.0.1 (tests/http/http_server.py) for the life of this
// object. Its files are the bytes 0..255 repeated; the paths choose how they are served
// (see the script): /file/<size>, /nolength/<size>, /drop/<size>, /stall/<size>,
// /pause/<size>, /silent/<size>, /hugelength/<size>, /redirect/<path>, /to/<address>; anything
// else answers 404. Given a certificate, it serves https with it.
class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    explicit LoopbackHttpServer(const SelfSignedCertificate& tls);
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return script_.port(); }
    std::string url(const std::string& path) const;

    // The body every file has, cut to `size`.
    static std::string body(std::int64_t size);

private:
    std::string scheme_;
    LoopbackScript script_;
};

}  // namespace vz::test
