#pragma once
#include <functional>
#include <string>

namespace vz::ui {

// While it lives, Qt's own messages (warnings of its platform, of its plugins) do not reach
// standard error, where a scheduler mails them after every run: they are kept until `forwardTo`
// names where they go (the log's trace), and go there from then on. One at a time.
class ToolkitMessagesToLog {
public:
    ToolkitMessagesToLog();
    ~ToolkitMessagesToLog();
    ToolkitMessagesToLog(const ToolkitMessagesToLog&) = delete;
    ToolkitMessagesToLog& operator=(const ToolkitMessagesToLog&) = delete;

    // Hands over the messages kept so far, then every later one, to `sink` (from any thread).
    // An empty `sink` ends the forwarding before what it reaches is gone: later messages are
    // dropped with the object.
    void forwardTo(std::function<void(const std::string&)> sink);

    // Ends the forwarding of `messages` (when there is one) at the end of a scope.
    class ForwardingScope {
    public:
        explicit ForwardingScope(ToolkitMessagesToLog* messages) : messages_(messages) {}
        ~ForwardingScope() {
            if (messages_) messages_->forwardTo({});
        }
        ForwardingScope(const ForwardingScope&) = delete;
        ForwardingScope& operator=(const ForwardingScope&) = delete;

    private:
        ToolkitMessagesToLog* messages_;
    };
};

}  // namespace vz::ui
