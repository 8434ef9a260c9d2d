#pragma once
// A throw-away certificate authority and one server certificate for the given names, made
// fresh at every start (nothing is written unless the caller writes it).

#include <string>
#include <vector>

namespace velquin::fake {

struct TestPki {
    std::string caPem;
    std::string certPem;
    std::string keyPem;
};

TestPki makeTestPki(const std::vector<std::string>& dnsNames);

}  // namespace velquin::fake
