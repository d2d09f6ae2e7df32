#pragma once
#include <string>
#include <vector>

namespace vz::test {

// A Python script of the tests that serves one protocol on a free loopback port: started with its
// arguments, it prints "PORT n" when it listens and ends when its standard input closes (or is
// killed when it does not end within two seconds).
class LoopbackScript {
public:
    // `name` says what failed to start in the exception's text.
    LoopbackScript(const std::string& program, const std::vector<std::string>& arguments, const std::string& name);
    ~LoopbackScript();
    LoopbackScript(const LoopbackScript&) = delete;
    LoopbackScript& operator=(const LoopbackScript&) = delete;

    int port() const { return port_; }

private:
    int pid_ = -1;
    int stdinFd_ = -1;
    int port_ = 0;
};

}  // namespace vz::test
