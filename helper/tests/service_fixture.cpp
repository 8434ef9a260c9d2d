/*
 * Gives the tests a helper process of their own and plain sockets to talk to it. A HelperFolder
 * has to come first: it makes a fresh directory with copies of the helper and the core, and a
 * HelperService then forks, executes that copy and learns the port from the file the helper
 * publishes there. The folder must outlive the service that runs from it. Requests go through
 * rawRequest, which opens a new loopback connection for each and parses just enough of the reply
 * to know where it ends. Set-up failures are thrown as std::runtime_error, while a reply that is
 * cut short is returned as far as it came.
 */
#include "helper/tests/service_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <openssl/evp.h>

#include "base/spawn.h"

extern char** environ;

namespace velquin::helper::testing {

namespace fs = std::filesystem;

namespace {

// Not base/strings.h: the helper and its tests build without any module outside helper/.
std::string lower(std::string s) {
    // Maps only A to Z, whatever the locale, so "Content-Length" becomes the key "content-length"
    // and bytes outside ASCII stay as they are.
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
}

// A file that cannot be opened reads as an empty string; processAlive relies on this for a process
// that is gone.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

// Reads until the header block is complete, takes the reply's full size from Content-Length, and
// then probes for a close. A reply with a complete header block must carry Content-Length, since
// std::stoul throws on the empty string a missing one gives.
HttpReply rawRequest(int port, const std::string& request) {
    HttpReply reply;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        throw std::runtime_error("connect failed");
    }
    timeval tv{15, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string data;
    char buffer[65536];
    std::size_t headerEnd = std::string::npos;
    std::size_t want = std::string::npos;
    for (;;) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // The end of the stream, a reset and the 15 s receive time-out all end the loop here; what
        // has arrived is still returned.
        if (n <= 0) {
            reply.closed = true;
            break;
        }
        data.append(buffer, static_cast<std::size_t>(n));
        // The search covers all data so far, because the blank line may be split between two
        // reads.
        if (headerEnd == std::string::npos) {
            headerEnd = data.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                std::istringstream lines(data.substr(0, headerEnd));
                std::string line;
                std::getline(lines, line);
                // "HTTP/1.1 " is nine characters, so for "HTTP/1.1 200 OK" the number starts at
                // offset 9 and atoi stops at the blank after 200.
                reply.status = std::atoi(line.c_str() + 9);
                while (std::getline(lines, line)) {
                    // getline takes off the line feed only. The last header line has no CR left,
                    // as the cut at headerEnd removed it.
                    if (!line.empty() && line.back() == '\r') {
                        line.pop_back();
                    }
                    auto colon = line.find(':');
                    // Skips the colon and one blank: in "Connection: close" the colon is at 10 and
                    // the value starts at 12. A repeated header keeps its last value.
                    reply.headers[lower(line.substr(0, colon))] = line.substr(colon + 2);
                }
                // With the blank line at offset 120 and a Content-Length of 5, the reply is whole
                // at 120 + 4 + 5 = 129 bytes.
                want = headerEnd + 4 + std::stoul(reply.headers["content-length"]);
            }
        }
        if (want != std::string::npos && data.size() >= want) {
            // See whether the server closes at once.
            timeval shortWait{0, 200000};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &shortWait, sizeof shortWait);
            char extra;
            // Only an orderly end returns 0. Silence for 200 ms, or a byte of a further reply,
            // leaves the connection counted as open.
            reply.closed = ::recv(fd, &extra, 1, 0) == 0;
            break;
        }
    }
    ::close(fd);
    // Counts every byte received, even without a complete header block, so 0 means that the server
    // sent nothing at all.
    reply.bytes = data.size();
    if (headerEnd != std::string::npos) {
        reply.body = data.substr(headerEnd + 4);
    }
    return reply;
}

HttpReply get(int port, const std::string& target) {
    return rawRequest(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

HttpReply post(int port, const std::string& target, const std::string& json) {
    return rawRequest(port, "POST " + target +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                "Content-Length: " +
                                std::to_string(json.size()) + "\r\n\r\n" + json);
}

// Gives lowercase hex, two digits per byte: 0xa5 becomes "a5".
std::string sha256File(const fs::path& path) {
    std::string data = readFile(path);
    unsigned char md[32];
    unsigned len = 0;
    EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : md) {
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
    return out;
}

std::string ownSid() {
    return "S-1-22-1-" + std::to_string(::geteuid());
}

// The process name in parentheses may itself contain ")", so the last one is sought; the state
// letter follows after a blank. A zombie keeps its /proc entry until it is reaped, but counts as
// ended.
bool processAlive(pid_t pid) {
    std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    auto paren = stat.rfind(')');
    return paren != std::string::npos && stat[paren + 2] != 'Z';
}

bool eventually(const std::function<bool()>& check, int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (check()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last look after the deadline, so a change during the final sleep still counts and a
    // limit of 0 ms checks once.
    return check();
}

HelperFolder::HelperFolder() {
    // mkdtemp writes the chosen name over the X's in place, so it needs a writable string.
    std::string tmpl = (fs::path(VELQUIN_BINARY_DIR) / "helper" / "it.XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = tmpl;
    ::chmod(path_.c_str(), 0755);  // the dropped-uid client must reach nothing here, but no harm
    // The tests change, replace and remove the core, so each folder has its own copy.
    fs::copy_file(VELQUIN_HELPER_BINARY, helper());
    fs::copy_file(VELQUIN_HELPER_TEST_CORE, core());
}

HelperFolder::~HelperFolder() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void HelperFolder::setCoreBehaviour(const std::string& steps) {
    // The temporary stream is flushed and closed at the end of this statement, so a core started
    // afterwards finds the whole text. Earlier steps are replaced.
    std::ofstream(path_ / "core-behaviour") << steps << "\n";
}

HelperService::HelperService(HelperFolder& folder, std::string ownerSid) : folder_(folder) {
    std::string helper = folder.helper().string();
    std::string runtime = "VELQUIN_HELPER_RUNTIME_DIR=" + folder.runtime().string();
    std::string log = (folder.path() / "helper.stderr").string();
    // Taken before the fork, so the child holds the id of the test process itself, whoever its
    // parent is by then.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // The service ends with the test, even when the test is killed; its cores end with it.
        if (!base::tieToParent(parent)) {
            ::_exit(127);
        }
        ::setenv("VELQUIN_HELPER_RUNTIME_DIR", folder.runtime().c_str(), 1);
        ::unsetenv("VELQUIN_HELPER_STATUS_FILE");
        // dup2 does not copy the close-on-exec flag: descriptor 2 survives the exec, this spare
        // one does not.
        int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ::dup2(fd, 2);
        ::execl(helper.c_str(), helper.c_str(), "--owner-sid", ownerSid.c_str(), nullptr);
        ::_exit(127);
    }
    if (!eventually([&] { return fs::exists(folder.portFile()); })) {
        throw std::runtime_error("the helper did not publish its port");
    }
    port_ = std::stoi(readFile(folder.portFile()));
}

HelperService::~HelperService() {
    // After stop() the id is -1, and kill(-1) would signal every process the test is allowed to
    // reach.
    if (pid_ > 0) {
        stop();
    }
}

// Waits without a limit for the process to end. It also reaps a helper that was killed already,
// and returns -1 for that as for any end by signal.
int HelperService::stop() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> HelperService::logs() {
    std::vector<std::string> lines;
    std::string body = get(port_, "/logs").body;
    std::size_t start = 0;
    // Without this an empty log would come back as one empty line.
    if (body.empty()) {
        return lines;
    }
    for (;;) {
        std::size_t nl = body.find('\n', start);
        // On the last line nl is npos, and substr cuts the oversized length to what is left.
        lines.push_back(body.substr(start, nl - start));
        if (nl == std::string::npos) {
            break;
        }
        start = nl + 1;
    }
    return lines;
}

std::string startBody(const std::string& address, const std::string& session) {
    std::string escaped;
    for (char c : address) {
        if (c == '\\') {
            escaped += "\\\\";
        } else {
            escaped.push_back(c);
        }
    }
    return "{\"address\":\"" + escaped + "\",\"sessionId\":\"" + session + "\"}";
}

std::string stopBody(const std::string& session) {
    return "{\"sessionId\":\"" + session + "\"}";
}

// args[0] must be the program's path, as execv does not search PATH. Both output streams end up in
// one pipe and one string; a program that cannot be executed gives exit code 127.
RunResult runProgram(const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0) {
        if (!base::tieToParent(parent)) {
            ::_exit(127);
        }
        for (const auto& [k, v] : env) {
            ::setenv(k.c_str(), v.c_str(), 1);
        }
        ::dup2(pipeFds[1], 2);
        ::dup2(pipeFds[1], 1);
        // The pointers refer to the strings in args, which stay alive until the exec; execv needs
        // the closing null pointer.
        std::vector<char*> argv;
        for (const auto& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    RunResult result;
    char buffer[4096];
    ssize_t n;
    // Drained before waitpid: a program that fills the pipe would block in its write and never
    // exit. The end is seen only because the parent closed its own write end above.
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace velquin::helper::testing
