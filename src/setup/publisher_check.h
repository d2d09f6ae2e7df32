#pragma once
#include <string>

namespace vz {

class Log;
class Os;

// Checks a program or package before it runs elevated: it must carry a signature the system
// trusts whose signer is `expectedPublisher` (compared without regard to case; an empty
// expectation accepts any trusted signer). A revocation server that cannot be reached does not
// refuse it by itself: the system's cache decides, and the log says that it could not ask.
// Answers why it is refused; empty when it may run.
std::string publisherProblem(Os& os, Log& log, const std::string& file, const std::string& expectedPublisher);

}  // namespace vz
