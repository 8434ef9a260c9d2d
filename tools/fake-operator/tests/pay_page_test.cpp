// The double's payment page over real loopback HTTP, as a browser on this machine meets it.
#include "tools/fake-operator/pay_page.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace velquin::fake {
namespace {

using ::testing::HasSubstr;

// One request on a fresh connection; the whole answer, head and body.
std::string fetch(const std::string& link, const std::string& method, const std::string& path) {
    // stoi reads digits up to the first non-digit, so a bare origin and a full payment link both
    // give the port. The host part of the link is ignored: the socket goes to loopback whatever
    // the link says.
    const size_t colon = link.rfind(':');
    const int port = std::stoi(link.substr(colon + 1));
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A refused connection gives an empty answer, so the caller's HasSubstr check fails with a
    // readable message.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return {};
    }
    // "Connection: close" is what ends the read loop below. It runs until the peer closes, so a
    // connection kept alive would leave the test waiting in read.
    const std::string request = method + " " + path +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n"
                                "Connection: close\r\n\r\n";
    (void)!::write(fd, request.data(), request.size());
    std::string out;
    char buf[4096];
    // Both end of stream (0) and a read error (-1) stop the loop, and whatever arrived before that
    // is returned.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return out;
}

class PayPageTest : public ::testing::Test {
protected:
    std::mutex mutex;
    // The amount is in cents and the last number is the status, 0 being unpaid: 2070 has to appear
    // on the page as 20.70.
    std::map<std::string, PayPage::OrderView> orders = {{"2026100001", {"Velquin Pro", 2070, 0}},
                                                        {"2026100002", {"Velquin Pro", 990, 0}}};
    // Declared after mutex and orders, so it is built after them and destroyed before them. Its
    // callbacks capture this and use both.
    PayPage page{[this](const std::string& t) -> std::optional<PayPage::OrderView> {
                     std::lock_guard lock(mutex);
                     auto it = orders.find(t);
                     return it == orders.end() ? std::nullopt : std::optional(it->second);
                 },
                 [this](const std::string& t, bool pay) {
                     std::lock_guard lock(mutex);
                     auto it = orders.find(t);
                     // An order can leave status 0 once. An unknown or already settled one returns
                     // false and is left untouched.
                     if (it == orders.end() || it->second.status != 0)
                         return false;
                     // 3 is paid and 2 is cancelled, the same numbers the cases below expect.
                     it->second.status = pay ? 3 : 2;
                     return true;
                 }};
};

TEST_F(PayPageTest, ShowsTheOrderAndItsButtonsSettleIt) {
    const std::string link = page.linkFor("2026100001");
    // The link is cut before its path, so one origin serves for both orders.
    const std::string origin = link.substr(0, link.find("/pay/"));
    // rfind with position 0 tests for a prefix.
    ASSERT_EQ(origin.rfind("http://127.0.0.1:", 0), 0u) << link;

    const std::string shown = fetch(origin, "GET", "/pay/2026100001");
    EXPECT_THAT(shown, HasSubstr("200 OK"));
    EXPECT_THAT(shown, HasSubstr("Velquin Pro"));
    EXPECT_THAT(shown, HasSubstr("20.70"));
    EXPECT_THAT(shown, HasSubstr(">Pay</button>"));
    EXPECT_THAT(shown, HasSubstr(">Cancel</button>"));

    struct Case {
        const char* trade;
        const char* action;
        int64_t status;
        const char* after;
    } cases[] = {{"2026100001", "pay", 3, "Paid."}, {"2026100002", "cancel", 2, "cancelled"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const std::string path = std::string("/pay/") + c.trade;
        const std::string answer = fetch(origin, "POST", path + "/" + c.action);
        EXPECT_THAT(answer, HasSubstr("303 See Other"));
        // The redirect leads back to the order's own page, which the next GET loads to see the
        // settled text.
        EXPECT_THAT(answer, HasSubstr("Location: " + path));
        EXPECT_EQ(orders[c.trade].status, c.status);
        const std::string again = fetch(origin, "GET", path);
        EXPECT_THAT(again, HasSubstr(c.after));
        // A settled page no longer offers payment, so the button has to be gone as well as the
        // text changed.
        EXPECT_THAT(again, ::testing::Not(HasSubstr(">Pay</button>")));
    }
    // A settled order stays as it is.
    fetch(origin, "POST", "/pay/2026100001/cancel");
    EXPECT_EQ(orders["2026100001"].status, 3);
}

TEST_F(PayPageTest, UnknownOrMalformedOrdersAreNotFound) {
    // No order is called "x". The link is needed for its origin alone.
    const std::string link = page.linkFor("x");
    const std::string origin = link.substr(0, link.find("/pay/"));
    // In turn: a well-formed number that no order has, percent-encoded markup, the root, and an
    // empty order number.
    for (const char* path : {"/pay/2026999999", "/pay/%3Cscript%3E", "/", "/pay/"}) {
        SCOPED_TRACE(path);
        EXPECT_THAT(fetch(origin, "GET", path), HasSubstr("404 Not Found"));
    }
}

}  // namespace
}  // namespace velquin::fake
