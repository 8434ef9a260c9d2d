#pragma once
// Loopback endpoints standing for the double's lines. The stand-in core sends a line's delay
// test to its endpoint: a line that is up answers the request after its own latency (stable
// per line, so lines differ and stay believable), and a line marked down resets the
// connection, so the test fails at once. Nothing here leaves loopback.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace velquin::fake {

class LineEndpoints {
public:
    LineEndpoints();
    ~LineEndpoints();
    LineEndpoints(const LineEndpoints&) = delete;
    LineEndpoints& operator=(const LineEndpoints&) = delete;

    // The line's port on 127.0.0.1; its endpoint starts listening on first use, on the port
    // kept for it (see keep) when that is free.
    uint16_t portFor(const std::string& key, bool down);
    // Ports to reuse, so a profile downloaded before a restart still points at its lines.
    void keep(const std::map<std::string, uint16_t>& ports);
    std::map<std::string, uint16_t> ports() const;
    // The latency a line that is up answers after.
    static int latencyMs(const std::string& key);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velquin::fake
