// The real helper process on loopback: its API, its managed core and its shutdown.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/testing/killed_parent.h"
#include "helper/tests/service_fixture.h"

namespace velquin::helper::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A literal with its NUL bytes, without the terminating one.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
    // N counts the terminator: "a\0b" has N = 4 and gives 3 bytes, where the constructor without a
    // length would stop after "a".
    return std::string(literal, N - 1);
}

std::filesystem::path procFd(pid_t pid, int fd) {
    return "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
}

std::size_t threadCount(pid_t pid) {
    std::size_t n = 0;
    // Linux keeps one directory per thread under task. The iterator throws if the process is gone.
    for (const auto& e :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        (void)e;
        ++n;
    }
    return n;
}

// The sockets a process holds.
// The process's network sockets; the netlink ones its owner checks keep open are not counted.
std::size_t socketCount(pid_t pid) {
    // The netlink table lists the sockets of the whole network namespace, not just this process's.
    // That does no harm, since inode numbers are compared and only the process's own descriptors
    // are counted.
    const std::string proc = "/proc/" + std::to_string(pid);
    std::set<std::string> netlink;
    std::ifstream table(proc + "/net/netlink");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string inode;  // the last field
        for (std::string field; fields >> field;) {
            inode = field;
        }
        netlink.insert(inode);
    }
    std::size_t n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(proc + "/fd", ec)) {
        // A descriptor may be closed between the listing and this read; its link is then empty and
        // is not counted.
        std::error_code linkError;
        const std::string link = std::filesystem::read_symlink(e.path(), linkError).string();
        // In "socket:[12345]", 14 characters long, the inode starts at 8 and has 14 - 9 = 5
        // digits.
        if (link.rfind("socket:[", 0) == 0 && !netlink.contains(link.substr(8, link.size() - 9))) {
            ++n;
        }
    }
    return n;
}

class HelperServiceTest : public ::testing::Test {
protected:
    HelperFolder folder;
    // Must stay below `folder`: members are initialised in the order they are declared, and this
    // one reads the core copied there. It keeps the digest of the unchanged core even when a test
    // alters the file later.
    std::string digest = sha256File(folder.core());
};

TEST_F(HelperServiceTest, PingAnswersWithProtocolHeaderAndOwnPath) {
    HelperService service(folder);
    HttpReply ok = get(service.port(), "/ping?coreSha256=" + digest);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.headers["x-brantel-helper-protocol"], "8");
    EXPECT_EQ(ok.headers["content-type"], "text/plain; charset=utf-8");
    EXPECT_EQ(ok.body, folder.helper().string());

    // The same digest in capitals counts as a mismatch, so the comparison is by exact text.
    std::string upper = digest;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    HttpReply mismatch = get(service.port(), "/ping?coreSha256=" + upper);
    EXPECT_EQ(mismatch.status, 409);
    EXPECT_EQ(mismatch.headers["x-brantel-helper-protocol"], "8");
    EXPECT_EQ(mismatch.body, R"({"code":"coreSha256Mismatch","message":"Core SHA256 mismatch"})");
    EXPECT_THAT(service.logs(), Contains("Helper ping rejected a Core SHA256 mismatch"));

    // A missing, a repeated and an additional parameter make the query itself invalid. That is
    // 400, unlike the 409 for a well-formed digest that does not match.
    for (std::string query :
         std::vector<std::string>{"", "?coreSha256=" + digest + "&coreSha256=" + digest,
                                  "?coreSha256=" + digest + "&x=1"}) {
        HttpReply bad = get(service.port(), "/ping" + query);
        EXPECT_EQ(bad.status, 400) << query;
        EXPECT_EQ(bad.headers["x-brantel-helper-protocol"], "8") << query;
        EXPECT_EQ(bad.body, R"({"code":"invalidRequest","message":"invalid ping query"})");
    }

    // The digest is the one that was accepted above, so this 409 shows that the file is looked at
    // again for each such ping. Error 2 is ENOENT.
    std::filesystem::remove(folder.core());
    HttpReply missing = get(service.port(), "/ping?coreSha256=" + digest);
    EXPECT_EQ(missing.status, 409);
    EXPECT_EQ(missing.headers["x-brantel-helper-protocol"], "8");
    EXPECT_THAT(missing.body, ::testing::EndsWith(" (os error 2)"));
}

// Opening the core file may block (here a FIFO without a writer). A ping waits for it on a
// blocking worker, so even with a waiting ping on every I/O loop the others are answered.
TEST_F(HelperServiceTest, PingsWaitingOnTheCoreFileLeaveTheLoopsFree) {
    HelperService service(folder);
    std::filesystem::remove(folder.core());
    ASSERT_EQ(::mkfifo(folder.core().c_str(), 0600), 0);
    // hardware_concurrency may return 0 when the number is unknown. With 8 hardware threads 10
    // pings wait, more than one for each.
    const unsigned waiting = std::max(1u, std::thread::hardware_concurrency()) + 2;
    // Has its full size before the threads start; each thread writes only its own element, so no
    // lock is needed, and the joins come before the values are read.
    std::vector<int> statuses(waiting);
    std::vector<std::thread> pings;
    for (unsigned i = 0; i < waiting; ++i) {
        pings.emplace_back(
            [&, i] { statuses[i] = get(service.port(), "/ping?coreSha256=" + digest).status; });
    }
    std::string upper = digest;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    // Answered while the FIFO still has no writer, so a digest that does not match is refused
    // without waiting for the file.
    EXPECT_EQ(get(service.port(), "/ping?coreSha256=" + upper).status, 409);
    // A writer lets every open go on; the file is no regular file, so each ping fails.
    const int writer = ::open(folder.core().c_str(), O_WRONLY | O_CLOEXEC);
    // The open above blocks until some ping has the FIFO open for reading. The writer then stays
    // open until every thread is joined, so that a ping which opens late gets through as well.
    ASSERT_GE(writer, 0);
    for (auto& t : pings) {
        t.join();
    }
    ::close(writer);
    EXPECT_EQ(statuses, std::vector<int>(waiting, 409));
}

// One request and what its reply must show. The defaults suit an ordinary refusal, so most rows
// leave the last two fields out.
struct Case {
    const char* name;
    std::string request;
    int status;
    std::string body;  // exact, or empty to skip
    // Checked in both directions: when false, the header must be absent.
    bool protocolHeader = false;
    // When false, nothing is checked about the connection.
    bool closes = false;
};

TEST_F(HelperServiceTest, RefusalsAnswerExactly) {
    HelperService service(folder);
    // Adds the blank line itself, so `head` must end without a line break.
    auto req = [](const std::string& head, const std::string& body = "") {
        return head + "\r\n\r\n" + body;
    };
    // One byte over the 4096 that the helper accepts.
    std::string big(4097, ' ');
    std::string post = "POST /stop HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    auto json = [&](const std::string& body) {
        return post +
               "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\n\r\n" + body;
    };
    // Sends neither Host nor Content-Type; the rows built with it still expect the body to be read
    // and its fields checked.
    auto start = [&](const std::string& body) {
        return "POST /start HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\n\r\n" + body;
    };
    const std::string forbidden =
        R"({"code":"invalidRequest","message":"browser origins and non-local hosts are not allowed"})";
    const std::string invalidJson =
        R"({"code":"invalidRequest","message":"invalid JSON request body"})";
    // Some rows also fix the order of the checks. An Origin header on an unknown path gives 403,
    // not 404, and a bad address together with a bad session reports the address. The valid
    // address has 53 characters: cut to 52 it lacks its last digit, and with "F" added it has the
    // right length but a capital. For the body at the limit, the 48 bytes of stopBody() are padded
    // with 4048 blanks, which JSON allows after the object.
    std::vector<Case> cases = {
        {"origin on unknown path", req("GET /nope HTTP/1.1\r\nOrigin: "), 403, forbidden, false,
         true},
        {"origin on ping", req("GET /ping?coreSha256=" + digest + " HTTP/1.1\r\nOrigin: http://x"),
         403, forbidden, false, true},
        {"foreign host", req("GET /logs HTTP/1.1\r\nHost: 127.0.0.2"), 403, forbidden, false, true},
        {"ipv6 host", req("GET /logs HTTP/1.1\r\nHost: [::1]:47890"), 403, forbidden, false, true},
        {"trailing dot", req("GET /logs HTTP/1.1\r\nHost: localhost."), 403, forbidden, false,
         true},
        {"empty host", req("GET /logs HTTP/1.1\r\nHost: "), 403, forbidden, false, true},
        {"host in capitals", req("GET /logs HTTP/1.1\r\nHost: LOCALHOST:47890"), 200, ""},
        {"host with user", req("GET /logs HTTP/1.1\r\nHost: user@localhost"), 200, ""},
        {"service host", req("GET /logs HTTP/1.1\r\nHost: velquinhelperservice"), 200, ""},
        {"no host", req("GET /logs HTTP/1.1"), 200, ""},
        {"non-ascii host", req("GET /logs HTTP/1.1\r\nHost: loc\xc3\xa4lhost"), 400,
         R"({"code":"invalidRequest","message":"invalid request header"})"},
        {"post ping", req("POST /ping HTTP/1.1\r\nContent-Length: 0"), 405,
         R"({"code":"invalidRequest","message":"Helper endpoint does not accept this method"})"},
        {"head ping", req("HEAD /ping HTTP/1.1"), 405, ""},
        {"get start", req("GET /start HTTP/1.1"), 405, ""},
        {"capital path", req("GET /PING HTTP/1.1"), 404,
         R"({"code":"notFound","message":"Helper endpoint not found"})"},
        {"path below", req("GET /ping/x HTTP/1.1"), 404, ""},
        {"bad pipe name", start(startBody(kAddress.substr(0, 52))), 400,
         R"({"code":"invalidRequest","message":"invalid Core address"})"},
        {"uppercase pipe name", start(startBody(kAddress.substr(0, 52) + "F", "bad")), 400,
         R"({"code":"invalidRequest","message":"invalid Core address"})"},
        {"bad session", start(startBody(kAddress, "0123456789ABCDEF0123456789abcdef")), 400,
         R"({"code":"invalidRequest","message":"invalid Core session ID"})"},
        {"body at the limit", json(stopBody() + std::string(4096 - stopBody().size(), ' ')), 200,
         R"({"sessionId":")" + kSession + R"(","stopped":false,"reason":"notRunning"})"},
        {"body over limit", req(post + "Content-Length: 4097", big), 413,
         R"({"code":"invalidRequest","message":"request body exceeds 4096 bytes"})", false, true},
        {"chunked body", req(post + "Transfer-Encoding: chunked", "2\r\n{}\r\n0\r\n\r\n"), 411,
         R"({"code":"invalidRequest","message":"request body length is required"})"},
        {"text body", req(post + "Content-Type: text/plain\r\nContent-Length: 2", "{}"), 500,
         R"({"code":"internalError","message":"unhandled Helper request rejection"})"},
        {"json in capitals",
         req(post + "Content-Type: Application/JSON; charset=utf-8\r\nContent-Length: " +
                 std::to_string(stopBody().size()),
             stopBody()),
         200, ""},
        {"empty body", req(post + "Content-Length: 0"), 400, invalidJson},
        {"extra key", json(R"({"sessionId":")" + kSession + R"(","x":"y"})"), 400, invalidJson},
        {"repeated key",
         json(R"({"sessionId":")" + kSession + R"(","sessionId":")" + kSession + "\"}"), 400,
         invalidJson},
        {"number session", json(R"({"sessionId":1})"), 400, invalidJson},
        {"text after object", json(stopBody() + "x"), 400, invalidJson},
        {"stop uppercase session", json(stopBody("0123456789ABCDEF0123456789ABCDEF")), 400,
         R"({"code":"invalidRequest","message":"invalid Core session ID"})"},
        {"stop nothing running", json(stopBody()), 200,
         R"({"sessionId":")" + kSession + R"(","stopped":false,"reason":"notRunning"})"},
    };
    for (const Case& c : cases) {
        // Each row has a connection of its own, so one that the helper closes cannot affect the
        // next row.
        HttpReply reply = rawRequest(service.port(), c.request);
        EXPECT_EQ(reply.status, c.status) << c.name;
        // An empty `body` means that it is not compared, not that the reply must be empty.
        if (!c.body.empty()) {
            EXPECT_EQ(reply.body, c.body) << c.name;
        }
        EXPECT_EQ(reply.headers.count("x-brantel-helper-protocol") != 0, c.protocolHeader)
            << c.name;
        // The close must be announced in the header and also happen, within the 200 ms that
        // rawRequest waits after the reply.
        if (c.closes) {
            EXPECT_EQ(reply.headers["connection"], "close") << c.name;
            EXPECT_TRUE(reply.closed) << c.name;
        }
    }
    HttpReply logs = get(service.port(), "/logs");
    EXPECT_EQ(logs.headers["cache-control"], "no-store");
}

// What the parser refuses: a request that is HTTP enough to answer gets 400 and the connection
// closes; bytes that do not talk HTTP are only closed on.
TEST_F(HelperServiceTest, MalformedRequestsAreAnsweredWhenTheyAreHttpEnough) {
    HelperService service(folder);
    const std::string malformed = R"({"code":"invalidRequest","message":"malformed HTTP request"})";
    struct Hostile {
        const char* name;
        std::string bytes;
        bool answered;
    };
    // The lines "X-0: 1" to "X-999: 1" take 8 to 10 bytes each with their line ends: 10 * 8 + 90 *
    // 9 + 900 * 10 = 9890 bytes, so this block is large in size as well as in number.
    std::string headers1000;
    for (int i = 0; i < 1000; ++i) {
        headers1000 += "X-" + std::to_string(i) + ": 1\r\n";
    }
    // The answered rows all begin with a readable GET or POST and go wrong later. In the others
    // the method itself is empty or holds bytes that no method name may have. Rows with a NUL need
    // bytes(), or they would be cut off at it.
    const std::vector<Hostile> cases = {
        {"version 2.0", "GET /logs HTTP/2.0\r\n\r\n", true},
        {"lower-case version", "GET /logs http/1.1\r\n\r\n", true},
        {"version 1.10", "GET /logs HTTP/1.10\r\n\r\n", true},
        {"no version", "GET /logs\r\n\r\n", true},
        {"blank in the target", "GET /lo gs HTTP/1.1\r\n\r\n", true},
        {"bare line feeds", "GET /logs HTTP/1.1\nHost: 127.0.0.1\n\n", true},
        {"header block over 8 KiB",
         "GET /logs HTTP/1.1\r\nX-A: " + std::string(9000, 'a') + "\r\n\r\n", true},
        {"1000 headers", "GET /logs HTTP/1.1\r\n" + headers1000 + "\r\n", true},
        {"query over 8 KiB", "GET /ping?" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", true},
        {"header without colon", "GET /logs HTTP/1.1\r\nBroken header\r\n\r\n", true},
        {"NUL in a header", bytes("GET /logs HTTP/1.1\r\nX-A: a\0b\r\n\r\n"), true},
        {"invalid length", "POST /stop HTTP/1.1\r\nContent-Length: abc\r\n\r\n{}", true},
        {"two lengths", "POST /stop HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}",
         true},
        {"length and chunked",
         "POST /stop HTTP/1.1\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         true},
        {"NUL in the method", bytes("G\0T /logs HTTP/1.1\r\n\r\n"), false},
        {"no method", " /logs HTTP/1.1\r\n\r\n", false},
        {"TLS hello", bytes("\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03\r\n\r\n"), false},
        {"binary", bytes("\x00\xff\x13\x37 / HTTP/1.1\r\n\r\n"), false},
    };
    for (const Hostile& c : cases) {
        HttpReply reply = rawRequest(service.port(), c.bytes);
        EXPECT_TRUE(reply.closed) << c.name;
        if (c.answered) {
            EXPECT_EQ(reply.status, 400) << c.name;
            EXPECT_EQ(reply.body, malformed) << c.name;
            EXPECT_EQ(reply.headers["connection"], "close") << c.name;
        } else {
            // Counts raw bytes, so even a fragment of a reply would fail here.
            EXPECT_EQ(reply.bytes, 0u) << c.name;
        }
    }
    // A pipelined request after a good one is answered in turn.
    HttpReply first =
        rawRequest(service.port(), "GET /logs HTTP/1.1\r\n\r\nGET /logs HTTP/9.9\r\n\r\n");
    // rawRequest parses the status of the first reply only, so this shows that the bad second
    // request did not spoil the good one before it.
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(get(service.port(), "/logs").status, 200);
}

// Idle connections cannot crowd out the owner's requests: past the bound the ones that have
// waited longest are closed, and a new request is served at once.
TEST_F(HelperServiceTest, ManyIdleConnectionsAreBoundedAndPingsStillAnswer) {
    constexpr std::size_t kBound = 64;  // one account is one client here
    std::size_t flood = 2000;
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    // Raised before the service is started, because a child inherits its parent's limits. The soft
    // limit becomes 2000 + 256 = 2256, or the hard limit if that is lower.
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, flood + 256);
    ::setrlimit(RLIMIT_NOFILE, &files);
    // Leaves 128 descriptors for other uses: a hard limit of 1024 gives a flood of 896, while 2256
    // leaves the full 2000.
    flood = std::min<std::size_t>(flood, files.rlim_cur - 128);
    // The last check accepts the newest 2 * 64 connections, which says little unless the flood is
    // much larger than that.
    ASSERT_GT(flood, 4 * kBound);

    HelperService service(folder);
    std::vector<std::pair<int, std::size_t>> open;  // descriptor, order of connecting
    // Drops the connections the helper has closed; false when it keeps more than the bound
    // for 10 s.
    auto keepsWithinBound = [&] {
        while (open.size() > kBound) {
            std::vector<pollfd> polls;
            for (auto [fd, index] : open) {
                polls.push_back({fd, POLLIN, 0});
            }
            // Closed connections become readable, so a poll that stays quiet for 10 s means that
            // the helper is keeping too many.
            if (::poll(polls.data(), polls.size(), 10000) <= 0) {
                return false;
            }
            std::vector<std::pair<int, std::size_t>> still;
            for (std::size_t k = 0; k < polls.size(); ++k) {
                char byte;
                // 0 is an orderly close and a negative result a reset; both mean that the helper
                // has let go. Connections without an event are not read.
                if (polls[k].revents != 0 && ::recv(polls[k].fd, &byte, 1, MSG_DONTWAIT) <= 0) {
                    ::close(polls[k].fd);
                } else {
                    // polls was filled from `open` in the same order, so index k names the same
                    // connection in both.
                    still.push_back(open[k]);
                }
            }
            open.swap(still);
        }
        return true;
    };
    for (std::size_t i = 0; i < flood; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(service.port()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << i;
        open.emplace_back(fd, i);
        // Checked after each connection, so the helper has to close old ones while the flood goes
        // on, not just at its end.
        ASSERT_TRUE(keepsWithinBound()) << "connection " << i;
    }
    // Sent while the test still holds as many as 64 idle connections, so one of them has to make
    // room for it.
    HttpReply ping = get(service.port(), "/ping?coreSha256=" + digest);
    EXPECT_EQ(ping.status, 200);
    // The one above the bound is the listening socket. It is polled because the helper may take a
    // moment to close the ping's connection.
    EXPECT_TRUE(eventually([&] { return socketCount(service.pid()) <= kBound + 1; }))
        << socketCount(service.pid()) << " sockets";
    // The ones kept are the newest.
    for (auto [fd, index] : open) {
        // For 2000 connections the index must be at least 1872. Exactly the newest 64 would start
        // at 1936; the rest is slack for the order in which the helper took them up.
        EXPECT_GE(index, flood - 2 * kBound);
        ::close(fd);
    }
}

// A test that started the service and, through it, a core, and is then killed leaves neither
// behind, nor anything that holds its descriptors.
TEST_F(HelperServiceTest, EndsWithATestKilledMidRunAndTakesItsCoreAlong) {
    const auto left = base::testing::killParentMidRun([&] {
        // Its destructor would send SIGTERM and wait, and the helper would then end by that
        // instead of by the death of its parent.
        auto* service = new HelperService(folder);  // never stopped: its test is killed
        HttpReply started = post(service->port(), "/start", startBody());
        if (started.status != 200) {
            // Without a running core there is nothing to watch, so no process ids are handed back.
            return std::vector<int>{};
        }
        return std::vector<int>{service->pid(),
                                nlohmann::json::parse(started.body)["pid"].get<int>()};
    });
    ASSERT_TRUE(left.started);
    EXPECT_TRUE(left.killed);
    EXPECT_EQ(left.inherited, 0);
    EXPECT_EQ(left.survivors, 0);
    EXPECT_FALSE(left.heldOpen);
}

TEST_F(HelperServiceTest, StartsLogsAndStopsTheCore) {
    folder.setCoreBehaviour("lines 3");
    HelperService service(folder);
    HttpReply started = post(service.port(), "/start", startBody());
    ASSERT_EQ(started.status, 200) << started.body;
    auto body = nlohmann::json::parse(started.body);
    // Compares the raw text, because the parsed object would not show in which order the keys were
    // sent.
    EXPECT_EQ(started.body.find("{\"sessionId\":\"" + kSession + "\",\"pid\":"), 0u);
    pid_t pid = body["pid"].get<pid_t>();
    EXPECT_TRUE(processAlive(pid));

    // Two lines that the core writes at its start and the three asked for. Waiting for all five
    // lets the next check compare the whole log, in order.
    ASSERT_TRUE(eventually([&] { return service.logs().size() >= 5; }));
    EXPECT_THAT(service.logs(),
                ElementsAre("core started with 1 argument(s): " + kAddress,
                            "core inherited 0 extra descriptor(s)", "line 1", "line 2", "line 3"));

    // A stop for another session is refused and must leave the running core alone.
    HttpReply mismatch = post(service.port(), "/stop", stopBody(kOtherSession));
    EXPECT_EQ(mismatch.status, 409);
    EXPECT_EQ(mismatch.body, R"({"sessionId":")" + kOtherSession +
                                 R"(","stopped":false,"reason":"sessionMismatch"})");
    EXPECT_TRUE(processAlive(pid));

    HttpReply stopped = post(service.port(), "/stop", stopBody());
    EXPECT_EQ(stopped.status, 200);
    EXPECT_EQ(stopped.body, R"({"sessionId":")" + kSession + R"(","stopped":true})");
    // Checked at once, without polling: the reply to a stop may come only after the core has
    // ended.
    EXPECT_FALSE(processAlive(pid));
    EXPECT_THAT(post(service.port(), "/stop", stopBody()).body, HasSubstr("notRunning"));
    // An end that was asked for must not be logged as the core's own exit.
    EXPECT_THAT(service.logs(), ::testing::Not(Contains(HasSubstr("exited on its own"))));
}

TEST_F(HelperServiceTest, StartReplacesTheRunningCoreAndVerifiesEveryTime) {
    HelperService service(folder);
    HttpReply first = post(service.port(), "/start", startBody());
    ASSERT_EQ(first.status, 200);
    pid_t firstPid = nlohmann::json::parse(first.body)["pid"].get<pid_t>();
    // A start with a different session is not refused: it replaces the running core, and the first
    // one must have ended by the time the reply arrives.
    HttpReply second = post(service.port(), "/start", startBody(kAddress, kOtherSession));
    ASSERT_EQ(second.status, 200);
    pid_t secondPid = nlohmann::json::parse(second.body)["pid"].get<pid_t>();
    EXPECT_NE(firstPid, secondPid);
    EXPECT_FALSE(processAlive(firstPid));

    // One byte more and the core is no longer the one built in; the running one ends first.
    std::ofstream(folder.core(), std::ios::app) << 'x';
    HttpReply changed = post(service.port(), "/start", startBody());
    EXPECT_EQ(changed.status, 409);
    EXPECT_EQ(changed.body,
              R"({"code":"coreVerificationFailed","message":"Core executable SHA256 mismatch"})");
    // A start that fails verification still costs the running core its life, which is also why the
    // last stop below finds nothing running.
    EXPECT_FALSE(processAlive(secondPid));

    std::filesystem::remove(folder.core());
    HttpReply missing = post(service.port(), "/start", startBody());
    EXPECT_EQ(missing.status, 409);
    EXPECT_THAT(missing.body, HasSubstr("(os error 2)"));
    EXPECT_THAT(post(service.port(), "/stop", stopBody()).body, HasSubstr("notRunning"));
}

TEST_F(HelperServiceTest, CoreOutputIsKeptLossilyAndBounded) {
    // The steps are read as a list separated by blanks: invalid text, one long line of 20000
    // characters, then 150 numbered lines.
    folder.setCoreBehaviour("invalid long 20000 lines 150");
    HelperService service(folder);
    ASSERT_EQ(post(service.port(), "/start", startBody()).status, 200);
    ASSERT_TRUE(eventually([&] {
        auto l = service.logs();
        // back() on an empty vector is undefined, hence the test for lines first.
        return !l.empty() && l.back() == "line 150";
    }));
    auto lines = service.logs();
    ASSERT_EQ(lines.size(), 100u);
    // The log keeps the newest 100 lines, so of 150 the first 50 are gone and everything written
    // before them as well.
    EXPECT_EQ(lines.front(), "line 51");
    post(service.port(), "/stop", stopBody());

    // Without the 150 numbered lines the early output stays within the 100 lines that are kept and
    // can be looked at.
    folder.setCoreBehaviour("invalid long 20000 exit 3");
    ASSERT_EQ(post(service.port(), "/start", startBody()).status, 200);
    ASSERT_TRUE(eventually([&] {
        return !service.logs().empty() &&
               service.logs().back() == "Core exited on its own: exit code: 3";
    }));
    lines = service.logs();
    auto at = std::find(lines.begin(), lines.end(), "before");
    // The lines checked below are read relative to this one, so the test must not go on without
    // it.
    ASSERT_NE(at, lines.end());
    // EF BF BD is U+FFFD in UTF-8: two replacement characters stand where the output was not valid
    // text.
    EXPECT_EQ(*(at + 1), "\xef\xbf\xbd\xef\xbf\xbd bad");
    EXPECT_EQ(*(at + 2), "after");
    // The line of 20000 characters is cut to 8192. The other 11808 are dropped, not carried over
    // into a further entry, as "short" follows directly.
    EXPECT_EQ(*(at + 3), std::string(8192, 'x'));
    EXPECT_EQ(*(at + 4), "short");
    // A core that has exited by itself leaves no session behind to stop.
    EXPECT_THAT(post(service.port(), "/stop", stopBody()).body, HasSubstr("notRunning"));
}

TEST_F(HelperServiceTest, ACoreThatClosesItsErrorOutputStaysManaged) {
    folder.setCoreBehaviour("closeerr");
    HelperService service(folder);
    // The helper's threads are made at its start, but for one pump per core.
    ASSERT_EQ(get(service.port(), "/logs").status, 200);
    // The baseline is taken after a request has been answered and before there is a core, so that
    // a pump still running shows up as one thread more.
    std::size_t threads = threadCount(service.pid());
    HttpReply started = post(service.port(), "/start", startBody());
    ASSERT_EQ(started.status, 200);
    pid_t core = nlohmann::json::parse(started.body)["pid"].get<pid_t>();
    // Its pump has read to the end of the output and is over, end-of-life check included.
    ASSERT_TRUE(eventually([&] { return !std::filesystem::exists(procFd(core, 2)); }));
    ASSERT_TRUE(eventually([&] { return threadCount(service.pid()) == threads; }));
    // The end of the output alone must not be taken for the end of the core: it still runs, and
    // the stop below still finds its session.
    EXPECT_TRUE(processAlive(core));
    EXPECT_EQ(post(service.port(), "/stop", stopBody()).body,
              R"({"sessionId":")" + kSession + R"(","stopped":true})");
    EXPECT_THAT(service.logs(), ::testing::Not(Contains(HasSubstr("exited on its own"))));
}

TEST_F(HelperServiceTest, TheCoreEndsWithTheHelper) {
    HelperService service(folder);
    HttpReply started = post(service.port(), "/start", startBody());
    ASSERT_EQ(started.status, 200);
    pid_t core = nlohmann::json::parse(started.body)["pid"].get<pid_t>();
    ::kill(service.pid(), SIGKILL);
    // Only reaps here. The helper was killed outright and had no chance to stop its core, so the
    // core's end cannot depend on any clean-up by the helper.
    service.stop();
    EXPECT_TRUE(eventually([&] { return !processAlive(core); }));
}

TEST_F(HelperServiceTest, RefusesClientsOfAnotherAccountWithoutAnswering) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run a client as another account";
    }
    HelperService service(folder);
    // Two refused connections, against a single log line expected below: the refusal is logged
    // once, not for each attempt.
    for (int attempt = 0; attempt < 2; ++attempt) {
        pid_t child = ::fork();
        if (child == 0) {
            // The group goes first, because after setuid the process no longer has the right to
            // change it. The child leaves by _exit on every path, so it never runs the destructors
            // or the test framework it has copied from its parent.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(100);
            }
            int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(static_cast<std::uint16_t>(service.port()));
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
                ::_exit(101);
            }
            const char request[] = "GET /logs HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
            ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
            char buffer[256];
            // A close and a reset both count as no answer. The exit codes tell the cases apart:
            // 100 the account could not be changed, 101 no connection, 102 an answer arrived, 0
            // refused as expected.
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            ::_exit(n > 0 ? 102 : 0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the foreign client got an answer";
    }
    // Read from the test's own account, which is the owner, so this also shows that the refusals
    // did not shut the owner out.
    auto logs = service.logs();
    EXPECT_EQ(std::count(logs.begin(), logs.end(),
                         "Helper refused a connection from an account other than its owner"),
              1);
}

TEST_F(HelperServiceTest, OwnerOfAnotherAccountIsRefusedToo) {
    // Turns the roles round, so no root is needed: run by uid 1000, the helper belongs to uid 1001
    // and the test itself is the foreign client.
    HelperService service(folder, "S-1-22-1-" + std::to_string(::geteuid() + 1));
    HttpReply reply = get(service.port(), "/logs");
    EXPECT_EQ(reply.bytes, 0u);
    EXPECT_TRUE(reply.closed);
}

TEST_F(HelperServiceTest, StopEndsTheCoreAndRemovesThePortWithinTheBound) {
    HelperService service(folder);
    HttpReply started = post(service.port(), "/start", startBody());
    ASSERT_EQ(started.status, 200);
    pid_t core = nlohmann::json::parse(started.body)["pid"].get<pid_t>();

    // A request that never completes must not hold the service past its drain bound.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(service.port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Ends in the middle of a header name, so the helper keeps waiting for more. sizeof counts the
    // terminating NUL, which must not be sent.
    const char partial[] = "GET /logs HTTP/1.1\r\nHo";
    ::send(fd, partial, sizeof partial - 1, MSG_NOSIGNAL);
    // A complete request on a second connection is served while the partial one is still open.
    ASSERT_TRUE(eventually([&] { return get(service.port(), "/logs").status == 200; }));

    // stop() waits without a limit, so the test gets past this line only if the helper gives up
    // the partial request. Exit code 0 means that it ended in good order; an end by signal would
    // give -1.
    EXPECT_EQ(service.stop(), 0);
    ::close(fd);
    // A port file left behind would point later clients to a port where this helper no longer
    // listens.
    EXPECT_FALSE(std::filesystem::exists(folder.portFile()));
    EXPECT_TRUE(eventually([&] { return !processAlive(core); }));
}

}  // namespace
}  // namespace velquin::helper::testing
