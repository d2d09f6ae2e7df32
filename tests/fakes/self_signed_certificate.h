#pragma once
#include <filesystem>

namespace vz::test {

// A throw-away certificate for a loopback https server: made new for 127.0.0.1, valid for a day,
// signed by its own key, so that a client trusts it only when told to.
struct SelfSignedCertificate {
    std::filesystem::path certificate;   // PEM: what a client is told to trust
    std::filesystem::path key;           // PEM: the server's private key
};

// Writes "certificate.pem" and "key.pem" into `folder` (which must exist).
SelfSignedCertificate makeSelfSignedCertificate(const std::filesystem::path& folder);

}  // namespace vz::test
