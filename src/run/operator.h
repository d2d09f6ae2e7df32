#pragma once
#include <string>

namespace vz {

// The person at the window as a step of a run reaches them: a message to confirm, a yes/no
// question. A step says what to tell or ask; where it shows, and what happens when nobody is
// there to answer, is the implementation's business.
class Operator {
public:
    virtual ~Operator() = default;

    // Returns when the operator has confirmed the message (or it closed itself unattended).
    virtual void tell(const std::string& caption, const std::string& text) = 0;
    // The same for an error that stopped the step, shown as an error.
    virtual void tellError(const std::string& caption, const std::string& text) = 0;
    // True for Yes; a question nobody answers counts as No.
    virtual bool ask(const std::string& caption, const std::string& text) = 0;
};

}  // namespace vz
