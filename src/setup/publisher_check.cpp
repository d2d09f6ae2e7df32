#include "setup/publisher_check.h"

#include "platform/os.h"
#include "support/log.h"
#include "support/text_utils.h"

namespace vz {

// A file the system does not trust is refused first, with the system's reason. A trusted file
// signed by anyone but the expected publisher is refused next. An unchecked revocation only adds a
// log line.
std::string publisherProblem(Os& os, Log& log, const std::string& file, const std::string& expectedPublisher) {
    const Os::SignatureCheck signature = os.verifySignature(file);
    if (!signature.trusted) return signature.reason;
    if (!expectedPublisher.empty() && upperAscii(signature.signer) != upperAscii(expectedPublisher))
        return "Soubor podepsal \"" + signature.signer + "\", očekáván je \"" + expectedPublisher + "\".";
    if (signature.revocationUnchecked)
        log.line("Odvolání certifikátu souboru " + file +
                 " nelze ověřit (server pro odvolané certifikáty je nedostupný); použita paměť systému.");
    return {};
}

}  // namespace vz
