#include "fakes/http_server.h"


#include <stdexcept>

namespace vz::test {

LoopbackHttpServer::LoopbackHttpServer()
    : scheme_("http"), script_(VZ_TEST_SOURCE_DIR "/http/http_server.py", {}, "the loopback web server") {}

LoopbackHttpServer::LoopbackHttpServer(const SelfSignedCertificate& tls)
    : scheme_("https"),
      script_(VZ_TEST_SOURCE_DIR "/http/http_server.py", {"--tls", tls.certificate.string(), tls.key.string()},
              "the loopback https server") {}

std::string LoopbackHttpServer::url(const std::string& path) const {
    return scheme_ + "://127.0.0.1:" + std::to_string(port()) + path;
}

std::string LoopbackHttpServer::body(std::int64_t size) {
    std::string out(static_cast<std::size_t>(size), '\0');
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(i % 256);
    return out;
}

}  // namespace vz::test
