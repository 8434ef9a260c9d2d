// Linux stand-ins for the Windows interfaces of the helper (see os.h).
#include "helper/src/service/os.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include <openssl/evp.h>

#include "base/spawn.h"

extern char** environ;

namespace velquin::helper::os {

namespace {

constexpr int kPidFdWait = 3;  // P_PIDFD
constexpr unsigned kCloseRangeCloexec = 1u << 2;
constexpr unsigned kMfdExec = 0x0010u;
constexpr int kErrorServiceExists = 1073;

std::string envOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string(fallback);
}

std::filesystem::path runtimeFolder() {
    return envOr("VELQUIN_HELPER_RUNTIME_DIR", "/run/VelquinHelperService");
}

std::filesystem::path registryFolder() {
    return envOr("VELQUIN_HELPER_SERVICE_REGISTRY", "/var/lib/VelquinHelperService");
}

[[noreturn]] void throwErrno() {
    throw Failure::os(errno);
}

[[noreturn]] void throwService(int code) {
    throw Failure::os(code);
}

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept {
        reset(o.release());
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

bool validUtf8(std::string_view s) {
    // toValidUtf8 lives in peer; a tiny local check keeps os free of it.
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80                   ? 1
                          : (c >= 0xc2 && c <= 0xdf) ? 2
                          : (c >= 0xe0 && c <= 0xef) ? 3
                          : (c >= 0xf0 && c <= 0xf4) ? 4
                                                     : 0;
        if (len == 0 || i + len > s.size()) {
            return false;
        }
        std::uint32_t cp = len == 1   ? c
                           : len == 2 ? (c & 0x1f)
                           : len == 3 ? (c & 0x0f)
                                      : (c & 0x07);
        for (std::size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xc0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (cc & 0x3f);
        }
        static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
            return false;
        }
        i += len;
    }
    return true;
}

std::string lossy(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = 1;
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            len = (c >= 0xc2 && c <= 0xdf)   ? 2
                  : (c >= 0xe0 && c <= 0xef) ? 3
                  : (c >= 0xf0 && c <= 0xf4) ? 4
                                             : 1;
        }
        if (i + len <= s.size() && validUtf8(s.substr(i, len))) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            out.append("\xef\xbf\xbd");
            ++i;
        }
    }
    return out;
}

bool readWholeFile(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// Written to a temporary beside the target and moved over it, so readers see whole files.
void writeFileAtomically(const std::filesystem::path& path, const std::string& text, mode_t mode) {
    std::filesystem::path tmp = path;
    // Appended piecewise: GCC 12 warns falsely on "." + s + ".tmp" (goes with GCC 12).
    std::string suffix = ".";
    suffix += std::to_string(::getpid());
    suffix += ".tmp";
    tmp += suffix;
    Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd.get() < 0) {
        throwErrno();
    }
    if (::write(fd.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        int e = errno;
        ::unlink(tmp.c_str());
        throw Failure::os(e);
    }
    fd.reset();
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        throw Failure::os(e);
    }
}

// A folder that only this account may change: created 0755, or refused when it is a link,
// not ours, or writable by others.
void ensurePrivateFolder(const std::filesystem::path& path) {
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        throwErrno();
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        throwErrno();
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) {
        throw Failure(path.string() + " is not a folder that only the service can change");
    }
}

}  // namespace

std::string systemMessage(int code) {
    switch (code) {
        case kErrorServiceAlreadyRunning:
            return "An instance of the service is already running.";
        case kErrorServiceDoesNotExist:
            return "The specified service does not exist as an installed service.";
        case kErrorServiceCannotAcceptCtrl:
            return "The service cannot accept control messages at this time.";
        case kErrorServiceNotActive:
            return "The service has not been started.";
        case kErrorServiceMarkedForDelete:
            return "The specified service has been marked for deletion.";
        case kErrorServiceExists:
            return "The specified service already exists.";
        default:
            break;
    }
    char buffer[256];
    return ::strerror_r(code, buffer, sizeof buffer);
}

int lastError() {
    return errno;
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

unsigned processorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

std::vector<Argument> programArguments(int argc, char** argv) {
    std::vector<Argument> out;
    for (int i = 1; i < argc; ++i) {
        std::string_view a(argv[i]);
        out.push_back({lossy(a), validUtf8(a)});
    }
    return out;
}

std::vector<std::string> splitCommandLine(const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    if (line.empty()) {
        return out;
    }
    // The program name: quotes group, backslashes are plain.
    std::string first;
    if (line[0] == '"') {
        std::size_t end = line.find('"', 1);
        first = line.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        i = end == std::string::npos ? line.size() : end + 1;
    } else {
        while (i < line.size() && !blank(line[i])) {
            first.push_back(line[i++]);
        }
    }
    out.push_back(first);
    for (;;) {
        while (i < line.size() && blank(line[i])) {
            ++i;
        }
        if (i >= line.size()) {
            break;
        }
        std::string arg;
        bool quoted = false;
        while (i < line.size() && (quoted || !blank(line[i]))) {
            if (line[i] == '\\') {
                std::size_t n = 0;
                while (i < line.size() && line[i] == '\\') {
                    ++n;
                    ++i;
                }
                if (i < line.size() && line[i] == '"') {
                    arg.append(n / 2, '\\');
                    if (n % 2 == 1) {
                        arg.push_back('"');
                        ++i;
                    }
                } else {
                    arg.append(n, '\\');
                }
            } else if (line[i] == '"') {
                if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    arg.push_back('"');
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg.push_back(line[i++]);
            }
        }
        out.push_back(arg);
    }
    return out;
}

std::filesystem::path currentExecutable() {
    // Read once, as Windows reports the path the program was started from: every ping asks,
    // and reading the link costs more than the rest of the ping.
    static const std::filesystem::path started = [] {
        std::error_code ec;
        auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::filesystem::path() : p;
    }();
    if (!started.empty()) {
        return started;
    }
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        throw Failure::os(ec.value());
    }
    return p;
}

std::optional<std::string> pathText(const std::filesystem::path& path) {
    if (!validUtf8(path.native())) {
        return std::nullopt;
    }
    return path.native();
}

std::string pathTextLossy(const std::filesystem::path& path) {
    return lossy(path.native());
}

std::filesystem::path resolveFinalPath(const std::filesystem::path& path) {
    std::error_code ec;
    auto p = std::filesystem::canonical(path, ec);
    if (ec) {
        throw Failure::os(ec.value());
    }
    return p;
}

std::string processAccountSid(std::uint32_t pid) {
    std::string status;
    std::filesystem::path path = "/proc/" + std::to_string(pid) + "/status";
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        throwErrno();
    }
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            throwErrno();
        }
        if (n == 0) {
            break;
        }
        status.append(buffer, static_cast<std::size_t>(n));
    }
    std::istringstream in(status);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Uid:", 0) == 0) {
            std::istringstream fields(line.substr(4));
            unsigned long real = 0, effective = 0;
            if (fields >> real >> effective) {
                // The effective uid is the one whose rights the process has, like a token's user.
                return "S-1-22-1-" + std::to_string(effective);
            }
        }
    }
    throw Failure::os(ESRCH);
}

namespace {

// Where the kernel's socket diagnostics are missing (an old kernel, or tcp_diag neither built
// in nor loadable): the 4-tuple in /proc/net/tcp gives the socket's inode, and a scan of every
// process's descriptors finds the process that holds it. Slow with many processes and sockets.
std::optional<std::uint32_t> procTcpClientProcess(Ipv4Endpoint client, Ipv4Endpoint server) {
    std::string table;
    if (!readWholeFile("/proc/net/tcp", table)) {
        throwErrno();
    }
    std::istringstream in(table);
    std::string line;
    std::getline(in, line);  // header
    unsigned long inode = 0;
    while (std::getline(in, line)) {
        unsigned la = 0, lp = 0, ra = 0, rp = 0;
        char rest[512] = {};
        if (std::sscanf(line.c_str(), " %*d: %8X:%4X %8X:%4X %511[^\n]", &la, &lp, &ra, &rp,
                        rest) != 5) {
            continue;
        }
        if (la == client.address && lp == client.port && ra == server.address &&
            rp == server.port) {
            // st tx:rx tr:when retrnsmt uid timeout inode
            unsigned long uid = 0, timeout = 0;
            if (std::sscanf(rest, "%*x %*x:%*x %*x:%*x %*x %lu %lu %lu", &uid, &timeout, &inode) !=
                3) {
                return std::nullopt;
            }
            break;
        }
    }
    if (inode == 0) {
        return std::nullopt;
    }
    std::string wanted = "socket:[" + std::to_string(inode) + "]";
    DIR* proc = ::opendir("/proc");
    if (!proc) {
        throwErrno();
    }
    std::optional<std::uint32_t> found;
    while (dirent* e = ::readdir(proc)) {
        char* end = nullptr;
        unsigned long pid = std::strtoul(e->d_name, &end, 10);
        if (*end != '\0' || pid == 0) {
            continue;
        }
        // Relative lookups: each /proc path component costs, and there are many descriptors.
        int pidDir = ::openat(::dirfd(proc), e->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (pidDir < 0) {
            continue;
        }
        int fdDir = ::openat(pidDir, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(pidDir);
        if (fdDir < 0) {
            continue;
        }
        DIR* fds = ::fdopendir(fdDir);
        if (!fds) {
            ::close(fdDir);
            continue;
        }
        while (dirent* f = ::readdir(fds)) {
            if (f->d_name[0] == '.') {
                continue;
            }
            char target[64];
            ssize_t n = ::readlinkat(fdDir, f->d_name, target, sizeof target - 1);
            if (n > 0 && std::string_view(target, static_cast<std::size_t>(n)) == wanted) {
                found = static_cast<std::uint32_t>(pid);
                break;
            }
        }
        ::closedir(fds);
        if (found) {
            break;
        }
    }
    ::closedir(proc);
    return found;
}

struct DiagSocket {
    std::uint32_t uid = 0;
    std::uint32_t inode = 0;
};

// One exact lookup through NETLINK_SOCK_DIAG: the TCP socket whose local end is `local` and
// whose remote end is `remote`. nullopt when the kernel knows no such socket; throws the
// errno of a query the kernel cannot answer.
std::optional<DiagSocket> diagQuery(int fd, std::uint32_t seq, Ipv4Endpoint local,
                                    Ipv4Endpoint remote);

// Each checking thread keeps its query socket: making one for every connection cost more than
// the query. A socket whose query failed is dropped, so no late answer is read as the next one's.
std::optional<DiagSocket> diagLookup(Ipv4Endpoint local, Ipv4Endpoint remote) {
    thread_local Fd fd;
    thread_local std::uint32_t seq = 0;
    if (fd.get() < 0) {
        fd.reset(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
        if (fd.get() < 0) {
            throwErrno();
        }
    }
    try {
        return diagQuery(fd.get(), ++seq, local, remote);
    } catch (...) {
        fd.reset();
        throw;
    }
}

std::optional<DiagSocket> diagQuery(int fd, std::uint32_t seq, Ipv4Endpoint local,
                                    Ipv4Endpoint remote) {
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.header.nlmsg_seq = seq;
    message.request.sdiag_family = AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0u;
    message.request.id.idiag_sport = htons(local.port);
    message.request.id.idiag_dport = htons(remote.port);
    message.request.id.idiag_src[0] = local.address;
    message.request.id.idiag_dst[0] = remote.address;
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    ssize_t sent;
    while ((sent = ::sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
                            sizeof kernel)) < 0 &&
           errno == EINTR) {
    }
    if (sent != static_cast<ssize_t>(sizeof message)) {
        throwErrno();
    }
    alignas(nlmsghdr) char buffer[8192];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) < 0 && errno == EINTR) {
    }
    if (n < 0) {
        throwErrno();
    }
    int length = static_cast<int>(n);
    for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, length);
         h = NLMSG_NEXT(h, length)) {
        if (h->nlmsg_seq != seq) {
            continue;
        }
        if (h->nlmsg_type == NLMSG_ERROR) {
            if (h->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) {
                throw Failure::os(EPROTO);
            }
            int error = -static_cast<const nlmsgerr*>(NLMSG_DATA(h))->error;
            if (error == ENOENT) {
                return std::nullopt;
            }
            throw Failure::os(error == 0 ? EPROTO : error);
        }
        if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
            h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
            continue;
        }
        const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
        // The lookup falls back to a listener on the local port: only the exact connection
        // counts.
        if (m->id.idiag_src[0] != local.address || m->id.idiag_dst[0] != remote.address ||
            ntohs(m->id.idiag_sport) != local.port || ntohs(m->id.idiag_dport) != remote.port) {
            return std::nullopt;
        }
        return DiagSocket{m->idiag_uid, m->idiag_inode};
    }
    throw Failure::os(EPROTO);
}

enum class DiagSupport { unknown, present, missing };
std::atomic<DiagSupport> diagSupport{DiagSupport::unknown};

}  // namespace

std::optional<TcpClient> tcpClient(Ipv4Endpoint client, Ipv4Endpoint server) {
    if (diagSupport.load() != DiagSupport::missing) {
        try {
            std::optional<DiagSocket> found = diagLookup(client, server);
            if (!found && diagSupport.load() == DiagSupport::unknown) {
                // The kernel answers "no such entry" also when it has no TCP diagnostics at
                // all; this end of the connection is ours and certainly exists.
                found = diagLookup(server, client);
                if (!found) {
                    throw Failure::os(ENOENT);
                }
                diagSupport = DiagSupport::present;
                return std::nullopt;
            }
            diagSupport = DiagSupport::present;
            // A socket that is already closing (time-wait) has no inode and no owner left.
            if (!found || found->inode == 0) {
                return std::nullopt;
            }
            std::string sid = "S-1-22-1-" + std::to_string(found->uid);
            return TcpClient{sid, "account " + sid};
        } catch (const Failure&) {
            if (diagSupport.load() == DiagSupport::present) {
                throw;
            }
            diagSupport = DiagSupport::missing;
        }
    }
    std::optional<std::uint32_t> pid = procTcpClientProcess(client, server);
    if (!pid) {
        return std::nullopt;
    }
    std::string sid = processAccountSid(*pid);
    return TcpClient{sid, "account " + sid};
}

void setNotInheritable(std::intptr_t socket) {
    int fd = static_cast<int>(socket);
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

void publishPort(std::uint16_t port) {
    std::filesystem::path root = runtimeFolder();
    ensurePrivateFolder(root);
    ensurePrivateFolder(root / "Runtime");
    writeFileAtomically(root / "Runtime" / "Port", std::to_string(port) + "\n", 0644);
}

void deleteRuntimeKey() {
    std::filesystem::path key = runtimeFolder() / "Runtime";
    ::unlink((key / "Port").c_str());
    ::rmdir(key.c_str());
}

// --- SHA-256 ---

struct Sha256::Impl {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Impl() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {
    EVP_DigestInit_ex(impl_->ctx, EVP_sha256(), nullptr);
}
Sha256::~Sha256() = default;
void Sha256::update(const void* data, std::size_t size) {
    EVP_DigestUpdate(impl_->ctx, data, size);
}
std::array<std::uint8_t, 32> Sha256::finish() {
    std::array<std::uint8_t, 32> out{};
    unsigned len = 0;
    EVP_DigestFinal_ex(impl_->ctx, out.data(), &len);
    return out;
}

// --- the core ---

namespace {

// Reads the file once, copying what was read into a sealed memory file: what is started is
// byte for byte what was hashed, whatever happens to the file on disk meanwhile.
class PosixCoreImage final : public CoreImage {
public:
    explicit PosixCoreImage(Fd file) : file_(std::move(file)) {}

    std::size_t read(void* buffer, std::size_t size) override {
        if (copy_.get() < 0) {
            // Made on the first read: a ping only opens the file.
            int copy = static_cast<int>(::syscall(SYS_memfd_create, "VelquinCore",
                                                  MFD_CLOEXEC | MFD_ALLOW_SEALING | kMfdExec));
            if (copy < 0 && errno == EINVAL) {
                copy = ::memfd_create("VelquinCore", MFD_CLOEXEC | MFD_ALLOW_SEALING);
            }
            if (copy < 0) {
                throwErrno();
            }
            copy_.reset(copy);
            pending_.reserve(kCopyPiece);
        }
        for (;;) {
            ssize_t n = ::read(file_.get(), buffer, size);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                throwErrno();
            }
            if (n == 0) {
                flush();
                complete_ = true;
                return 0;
            }
            // The copy is written in large pieces: one write for each small read cost a fifth
            // of the whole check. A read as large as a piece goes into it as it is.
            const char* p = static_cast<const char*>(buffer);
            if (static_cast<std::size_t>(n) >= kCopyPiece) {
                flush();
                writeOut(p, static_cast<std::size_t>(n));
                return static_cast<std::size_t>(n);
            }
            if (pending_.size() + static_cast<std::size_t>(n) > kCopyPiece) {
                flush();
            }
            pending_.insert(pending_.end(), p, p + n);
            return static_cast<std::size_t>(n);
        }
    }

    void flush() {
        writeOut(pending_.data(), pending_.size());
        pending_.clear();
    }

    void writeOut(const char* p, std::size_t left) {
        while (left > 0) {
            ssize_t w = ::write(copy_.get(), p, left);
            if (w < 0 && errno == EINTR) {
                continue;
            }
            if (w < 0) {
                throwErrno();
            }
            p += w;
            left -= static_cast<std::size_t>(w);
        }
    }

    // A read-only descriptor of the sealed copy.
    Fd sealedImage() {
        if (!complete_ || copy_.get() < 0) {
            throw Failure("core image was not read to its end");
        }
        if (::fcntl(copy_.get(), F_ADD_SEALS,
                    F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
            throwErrno();
        }
        std::string self = "/proc/self/fd/" + std::to_string(copy_.get());
        Fd ro(::open(self.c_str(), O_RDONLY | O_CLOEXEC));
        if (ro.get() < 0) {
            throwErrno();
        }
        copy_.reset();  // no writable descriptor may stay open, or exec refuses the file
        return ro;
    }

private:
    static constexpr std::size_t kCopyPiece = kCoreImageRead;

    Fd file_;
    Fd copy_;
    std::vector<char> pending_;  // read, not yet in the copy
    bool complete_ = false;
};

class PosixCoreProcess final : public CoreProcess {
public:
    PosixCoreProcess(pid_t pid, Fd pidfd) : pid_(pid), pidfd_(std::move(pidfd)) {}

    ~PosixCoreProcess() override {
        // Closing the job: the whole group ends. The leader is reaped only now, so its id
        // (and the group's) cannot be reused while we may still signal it.
        ::kill(-pid_, SIGKILL);
        siginfo_t info{};
        while (::waitid(static_cast<idtype_t>(kPidFdWait), static_cast<id_t>(pidfd_.get()), &info,
                        WEXITED) != 0 &&
               errno == EINTR) {
        }
    }

    std::uint32_t pid() const override { return static_cast<std::uint32_t>(pid_); }

    void terminate() override {
        ::syscall(SYS_pidfd_send_signal, pidfd_.get(), SIGKILL, nullptr, 0);
    }

    std::optional<std::uint32_t> pollExit() override {
        siginfo_t info{};
        if (::waitid(static_cast<idtype_t>(kPidFdWait), static_cast<id_t>(pidfd_.get()), &info,
                     WEXITED | WNOHANG | WNOWAIT) != 0) {
            throwErrno();
        }
        if (info.si_pid == 0) {
            return std::nullopt;
        }
        if (info.si_code == CLD_EXITED) {
            return static_cast<std::uint32_t>(info.si_status);
        }
        return static_cast<std::uint32_t>(128 + info.si_status);
    }

private:
    pid_t pid_;
    Fd pidfd_;
};

class PosixPipeReader final : public PipeReader {
public:
    explicit PosixPipeReader(Fd fd) : fd_(std::move(fd)) {}
    std::ptrdiff_t read(void* buffer, std::size_t size) override {
        for (;;) {
            ssize_t n = ::read(fd_.get(), buffer, size);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return n;
        }
    }

private:
    Fd fd_;
};

}  // namespace

namespace {

// The core file open for reading; only a regular file is, as on Windows.
Fd openCoreFile(const std::filesystem::path& path) {
    Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        throwErrno();
    }
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) {
        throwErrno();
    }
    if (!S_ISREG(st.st_mode)) {
        throw Failure::os(EACCES);
    }
    return file;
}

}  // namespace

std::unique_ptr<CoreImage> openCoreImage(const std::filesystem::path& path) {
    return std::make_unique<PosixCoreImage>(openCoreFile(path));
}

void probeCoreImage(const std::filesystem::path& path) {
    openCoreFile(path);  // closed as the temporary goes
}

LaunchedCore launchCore(CoreImage& image, const std::filesystem::path& path,
                        const std::filesystem::path& folder, const std::string& address) {
    Fd exe = static_cast<PosixCoreImage&>(image).sealedImage();
    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        throwErrno();
    }
    Fd errRead(errPipe[0]), errWrite(errPipe[1]);
    int reportPipe[2];
    if (::pipe2(reportPipe, O_CLOEXEC) != 0) {
        throwErrno();
    }
    Fd reportRead(reportPipe[0]), reportWrite(reportPipe[1]);
    Fd devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (devNull.get() < 0) {
        throwErrno();
    }
    std::string arg0 = path.string();
    std::string arg1 = address;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    std::string dir = folder.string();
    pid_t parent = ::getpid();

    pid_t pid = ::fork();
    if (pid < 0) {
        throwErrno();
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec. The group and the parent-death
        // signal are in place before the core runs a single instruction of its own: it never
        // runs outside its job. The death signal follows the forking thread, which is one of
        // the runtime's blocking workers that live as long as the service.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::setpgid(0, 0);
        // Only the three standard descriptors survive the exec.
        if (!base::tieToParent(parent)) {
            ::_exit(127);
        }
        ::dup2(devNull.get(), 0);
        ::dup2(devNull.get(), 1);
        ::dup2(errWrite.get(), 2);
        int err = 0;
        if (::chdir(dir.c_str()) != 0) {
            err = errno;
        } else {
            ::fexecve(exe.get(), argv, environ);
            err = errno;
        }
        ssize_t ignored = ::write(reportWrite.get(), &err, sizeof err);
        (void)ignored;
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    errWrite.reset();
    reportWrite.reset();
    devNull.reset();
    exe.reset();
    int childErr = 0;
    ssize_t n;
    while ((n = ::read(reportRead.get(), &childErr, sizeof childErr)) < 0 && errno == EINTR) {
    }
    if (n == static_cast<ssize_t>(sizeof childErr)) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        throw Failure::os(childErr);
    }
    Fd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (pidfd.get() < 0) {
        int e = errno;
        ::kill(-pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        throw ConfinementFailure(Failure::os(e).message(), e);
    }
    LaunchedCore out;
    out.process = std::make_unique<PosixCoreProcess>(pid, std::move(pidfd));
    out.errorOutput = std::make_unique<PosixPipeReader>(std::move(errRead));
    return out;
}

void startDetachedThread(std::function<void()> body) {
    auto* heap = new std::function<void()>(std::move(body));
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 2 * 1024 * 1024);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int rc = pthread_create(
        &thread, &attr,
        [](void* arg) -> void* {
            std::unique_ptr<std::function<void()>> fn(static_cast<std::function<void()>*>(arg));
            (*fn)();
            return nullptr;
        },
        heap);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete heap;
        throw Failure::os(rc);
    }
}

// --- service control: a foreground service ---

namespace {

std::mutex controlLock;
std::function<std::uint32_t(std::uint32_t)> controlHandler;
bool stopBeforeHandler = false;  // a signal that came before the handler was registered

std::filesystem::path serviceFile(const char* suffix) {
    return registryFolder() / (std::string("VelquinHelperService") + suffix);
}

// Reports go to the status file of the stand-in registry when it started this process.
class FileStatusHandle final : public StatusHandle {
public:
    void report(const ServiceStatus& status) override {
        const char* file = std::getenv("VELQUIN_HELPER_STATUS_FILE");
        if (!file || !*file) {
            return;
        }
        writeFileAtomically(file,
                            std::to_string(static_cast<std::uint32_t>(status.state)) + " " +
                                std::to_string(::getpid()) + " " +
                                std::to_string(status.win32ExitCode) + "\n",
                            0644);
    }
};

}  // namespace

void runServiceDispatcher(std::function<void()> serviceMain) {
    // Stop requests arrive as SIGTERM or SIGINT; this thread turns them into STOP controls, as
    // the dispatcher's thread calls the control handler on Windows.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGUSR2);
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) {
        throwErrno();
    }
    std::atomic<bool> done{false};
    pthread_t self = pthread_self();
    std::thread service([&] {
        serviceMain();
        done = true;
        pthread_kill(self, SIGUSR2);
    });
    while (!done) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) {
            continue;
        }
        if (sig == SIGTERM || sig == SIGINT) {
            std::function<std::uint32_t(std::uint32_t)> handler;
            {
                std::lock_guard guard(controlLock);
                handler = controlHandler;
                stopBeforeHandler = !handler;
            }
            if (handler) {
                handler(kControlStop);
            }
        }
    }
    service.join();
}

std::unique_ptr<StatusHandle> registerControlHandler(
    std::function<std::uint32_t(std::uint32_t)> handler) {
    bool stopNow = false;
    {
        std::lock_guard guard(controlLock);
        controlHandler = handler;
        stopNow = std::exchange(stopBeforeHandler, false);
    }
    if (stopNow) {
        handler(kControlStop);
    }
    return std::make_unique<FileStatusHandle>();
}

// --- the stand-in service registry ---

namespace {

bool processAlive(pid_t pid) {
    if (pid <= 0) {
        return false;
    }
    std::string stat;
    if (!readWholeFile("/proc/" + std::to_string(pid) + "/stat", stat)) {
        return false;
    }
    std::size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

struct StatusRecord {
    ServiceState state = ServiceState::Stopped;
    pid_t pid = 0;
};

StatusRecord readStatus() {
    StatusRecord out;
    std::string text;
    if (!readWholeFile(serviceFile(".status"), text)) {
        return out;
    }
    unsigned state = 1;
    long pid = 0;
    unsigned long code = 0;
    if (std::sscanf(text.c_str(), "%u %ld %lu", &state, &pid, &code) >= 1 && state >= 1 &&
        state <= 7) {
        out.state = static_cast<ServiceState>(state);
        out.pid = static_cast<pid_t>(pid);
    }
    if (out.pid == 0) {
        std::string pidText;
        if (readWholeFile(serviceFile(".pid"), pidText)) {
            out.pid = static_cast<pid_t>(std::atol(pidText.c_str()));
        }
    }
    if (out.state != ServiceState::Stopped && !processAlive(out.pid)) {
        out.state = ServiceState::Stopped;
    }
    return out;
}

class PosixService final : public ServiceHandle {
public:
    std::string binaryPath() override {
        std::string command;
        if (!readWholeFile(serviceFile(".service"), command)) {
            throwErrno();
        }
        while (!command.empty() && command.back() == '\n') {
            command.pop_back();
        }
        return command;
    }

    ServiceState queryState() override { return readStatus().state; }

    void controlStop() override {
        StatusRecord status = readStatus();
        if (status.state == ServiceState::Stopped) {
            throwService(kErrorServiceNotActive);
        }
        if (status.state != ServiceState::Running) {
            throwService(kErrorServiceCannotAcceptCtrl);
        }
        if (::kill(status.pid, SIGTERM) != 0) {
            throwErrno();
        }
    }

    void remove() override {
        if (::unlink(serviceFile(".service").c_str()) != 0) {
            if (errno == ENOENT) {
                throwService(kErrorServiceDoesNotExist);
            }
            throwErrno();
        }
        ::unlink(serviceFile(".status").c_str());
        ::unlink(serviceFile(".pid").c_str());
        ::unlink(serviceFile(".recovery").c_str());
    }

    void setRecovery() override {
        // Kept for the record; the stand-in does not restart services.
        writeFileAtomically(serviceFile(".recovery"),
                            "reset=86400 actions=restart/5000,restart/5000,restart/5000\n", 0644);
    }

    void start() override {
        StatusRecord status = readStatus();
        if (status.state != ServiceState::Stopped) {
            throwService(kErrorServiceAlreadyRunning);
        }
        std::vector<std::string> args = splitCommandLine(binaryPath());
        if (args.empty()) {
            throw Failure::os(ENOEXEC);
        }
        std::string statusFile = serviceFile(".status").string();
        writeFileAtomically(statusFile, "2 0 0\n", 0644);
        ::unlink(serviceFile(".pid").c_str());

        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        std::vector<std::string> envText;
        for (char** e = environ; *e; ++e) {
            if (std::strncmp(*e, "VELQUIN_HELPER_STATUS_FILE=", 27) != 0) {
                envText.emplace_back(*e);
            }
        }
        envText.push_back("VELQUIN_HELPER_STATUS_FILE=" + statusFile);
        std::vector<char*> envp;
        for (auto& e : envText) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        std::string stopped = "1 0 1\n";

        int pidPipe[2];
        if (::pipe2(pidPipe, O_CLOEXEC) != 0) {
            throwErrno();
        }
        Fd pidRead(pidPipe[0]), pidWrite(pidPipe[1]);
        Fd devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
        pid_t child = ::fork();
        if (child < 0) {
            throwErrno();
        }
        if (child == 0) {
            ::setsid();
            pid_t grandchild = ::fork();
            if (grandchild != 0) {
                ssize_t ignored = ::write(pidWrite.get(), &grandchild, sizeof grandchild);
                (void)ignored;
                ::_exit(0);
            }
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::dup2(devNull.get(), 0);
            ::dup2(devNull.get(), 1);
            ::dup2(devNull.get(), 2);
            ::chdir("/");
            ::syscall(SYS_close_range, 3u, ~0u, kCloseRangeCloexec);
            ::execve(argv[0], argv.data(), envp.data());
            int fd = ::open(statusFile.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd >= 0) {
                ssize_t ignored = ::write(fd, stopped.data(), stopped.size());
                (void)ignored;
            }
            ::_exit(127);
        }
        pidWrite.reset();
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_t service = 0;
        if (::read(pidRead.get(), &service, sizeof service) ==
                static_cast<ssize_t>(sizeof service) &&
            service > 0) {
            writeFileAtomically(serviceFile(".pid"), std::to_string(service) + "\n", 0644);
        }
    }
};

class PosixServiceManager final : public ServiceManager {
public:
    std::unique_ptr<ServiceHandle> open(std::uint32_t) override {
        if (::access(serviceFile(".service").c_str(), F_OK) != 0) {
            if (errno == ENOENT) {
                throwService(kErrorServiceDoesNotExist);
            }
            throwErrno();
        }
        return std::make_unique<PosixService>();
    }

    std::unique_ptr<ServiceHandle> create(const std::string& command) override {
        if (::access(serviceFile(".service").c_str(), F_OK) == 0) {
            throwService(kErrorServiceExists);
        }
        writeFileAtomically(serviceFile(".service"), command + "\n", 0644);
        writeFileAtomically(serviceFile(".status"), "1 0 0\n", 0644);
        return std::make_unique<PosixService>();
    }
};

}  // namespace

std::unique_ptr<ServiceManager> openServiceManager(bool createService) {
    std::filesystem::path folder = registryFolder();
    if (createService) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            throw Failure::os(ec.value());
        }
        ensurePrivateFolder(folder);
    } else if (::access(folder.c_str(), F_OK) == 0) {
        ensurePrivateFolder(folder);
    }
    return std::make_unique<PosixServiceManager>();
}

}  // namespace velquin::helper::os
