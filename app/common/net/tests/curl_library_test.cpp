// libcurl and the libraries it brings are not mapped when the program starts, only once libcurl
// is first called. (Requests through it are checked against real servers elsewhere.)

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>

#include "app/common/net/trust_anchors.h"

namespace velquin::net {
namespace {

bool mapped(std::string_view library) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(library) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(CurlLibraryTest, LibcurlIsOpenedByItsFirstCall) {
    EXPECT_FALSE(mapped("/libcurl.so"));
    EXPECT_FALSE(mapped("/libgnutls.so"));
    EXPECT_FALSE(mapped("/libldap"));

    // Asks libcurl where it reads the system's roots.
    (void)curlTrustLocations();
    EXPECT_TRUE(mapped("/libcurl.so"));
}

}  // namespace
}  // namespace velquin::net
