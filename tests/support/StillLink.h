#pragma once
#include <string>

#include "netplay/NetLink.h"

namespace tarven::test {

// A link always connected that hears nothing and sends nowhere: the part of a tests' link
// that plays no role in the test. A test's link derives from it and from the link it is
// (HostLink, GuestLink), and overrides what it looks at.
class StillLink : public virtual net::Link {
public:
    explicit StillLink(std::string peer = "nobody") : peer_(std::move(peer)) {}
    void service(int) override {}
    bool connected() const override { return true; }
    bool lost() const override { return false; }
    double quietSeconds() const override { return 0.0; }
    const std::string& peerName() const override { return peer_; }
    void countDropped() override {}
    void send(const net::Message&) override {}
    void flush() override {}
    void close() override {}

private:
    std::string peer_;
};

}  // namespace tarven::test
