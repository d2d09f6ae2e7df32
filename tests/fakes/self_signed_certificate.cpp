#include "fakes/self_signed_certificate.h"

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace vz::test {

namespace {

template <auto Free>
struct OpenSslFree {
    template <typename T>
    void operator()(T* object) const { Free(object); }
};

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("self-signed certificate: ") + what);
}

void addExtension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, OpenSslFree<X509_EXTENSION_free>> extension(
        X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    check(extension && X509_add_ext(certificate, extension.get(), -1) == 1, value);
}

void writePem(const std::filesystem::path& file, const std::function<int(BIO*)>& write) {
    std::unique_ptr<BIO, OpenSslFree<BIO_free_all>> out(BIO_new_file(file.c_str(), "w"));
    check(out && write(out.get()) == 1, "cannot write a PEM file");
}

}  // namespace

SelfSignedCertificate makeSelfSignedCertificate(const std::filesystem::path& folder) {
    std::unique_ptr<EVP_PKEY, OpenSslFree<EVP_PKEY_free>> key(EVP_EC_gen("P-256"));
    check(key != nullptr, "no key");
    std::unique_ptr<X509, OpenSslFree<X509_free>> certificate(X509_new());
    X509* c = certificate.get();
    check(c && X509_set_version(c, 2) == 1, "no certificate");
    ASN1_INTEGER_set(X509_get_serialNumber(c), 1);
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 24 * 3600);
    check(X509_set_pubkey(c, key.get()) == 1, "no public key");
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    check(X509_set_issuer_name(c, name) == 1, "no issuer");
    addExtension(c, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(c, NID_key_usage, "critical,digitalSignature,keyCertSign");
    addExtension(c, NID_subject_alt_name, "IP:127.0.0.1");
    addExtension(c, NID_subject_key_identifier, "hash");
    check(X509_sign(c, key.get(), EVP_sha256()) > 0, "not signed");

    const SelfSignedCertificate files{folder / "certificate.pem", folder / "key.pem"};
    writePem(files.certificate, [&](BIO* out) { return PEM_write_bio_X509(out, c); });
    writePem(files.key, [&](BIO* out) {
        return PEM_write_bio_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return files;
}

}  // namespace vz::test
