#pragma once
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>

#include "TempFolder.h"

namespace tarven::relay::test {

// Debian's HAProxy, run for a test with deploy/haproxy.cfg: its example relays put at the
// addresses given (A, B and C to "127.0.0.2:40001"...), its front on a free port of
// 127.0.0.1. Stopped with the test.
class HaproxyProcess {
public:
    explicit HaproxyProcess(const std::map<char, std::string>& relays);
    ~HaproxyProcess();
    HaproxyProcess(const HaproxyProcess&) = delete;
    HaproxyProcess& operator=(const HaproxyProcess&) = delete;

    // 0 when it did not answer.
    std::uint16_t port() const { return port_; }

    static bool installed();

private:
    tarven::test::TempFolder folder_;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace tarven::relay::test
