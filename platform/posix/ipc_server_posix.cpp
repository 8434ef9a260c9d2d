/*
 * Serves one client at a time over a Unix socket, in frames that start with their length.
 * bindIpcServer prepares the folder, clears leftover sockets and returns a bound server; listen
 * then starts a thread that polls for a stop request, new clients and incoming data, and passes
 * events to the sink. send runs on the caller's thread and shares the client's descriptor with
 * that thread under a mutex. close only asks the thread to stop; the destructor joins it, so the
 * last reference must not be dropped inside a sink callback.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/ipc_server.h"
#include "platform/posix/pipe_path.h"

namespace platform {
namespace {

// Call right after the failure, before anything else can change errno.
std::string errnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// The runtime folder must be ours and closed to others: anyone who can reach the socket
// could talk to the app as if it were the core.
void ensurePrivateDir(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Whether the folder exists is judged here and not by `ec`. lstat does not follow a symbolic
    // link, so a link in the folder's place is refused below.
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) {
        throw std::runtime_error(errnoText("cannot create " + dir.string()));
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        throw std::runtime_error(dir.string() + " is not a folder owned by this user");
    }
    if ((st.st_mode & 0777) != 0700 && ::chmod(dir.c_str(), 0700) != 0) {
        throw std::runtime_error(errnoText("cannot restrict " + dir.string()));
    }
}

// The paths of this network namespace's Unix sockets that listen, or none when the kernel's
// table cannot be read.
std::optional<std::set<std::string>> listeningSocketPaths() {
    std::ifstream in("/proc/net/unix");
    std::string line;
    // Reads past the table's heading row.
    if (!in || !std::getline(in, line)) {
        return std::nullopt;
    }
    constexpr unsigned long kAcceptsConnections = 0x10000;  // __SO_ACCEPTCON
    std::set<std::string> paths;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string num, refs, protocol, flags, type, state, inode, path;
        // Sockets without a name have no last column, so reading `path` fails and the row is
        // skipped.
        if (row >> num >> refs >> protocol >> flags >> type >> state >> inode >> path &&
            (std::strtoul(flags.c_str(), nullptr, 16) & kAcceptsConnections) != 0) {
            paths.insert(path);
        }
    }
    return paths;
}

// Whether a connection to the socket at `path` is refused: nobody listens on it, in this
// network namespace or any other (the kernel's table shows only this one's).
bool refusesConnections(const std::filesystem::path& path) {
    sockaddr_un addr{};
    // False here and below means "not known to be refused", on which the caller keeps the file.
    if (path.string().size() >= sizeof addr.sun_path) {
        return false;
    }
    // Non-blocking, so a server with a full queue cannot stall the probe.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    const bool refused = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 &&
                         errno == ECONNREFUSED;
    ::close(fd);
    return refused;
}

// Removes the sockets of `name`'s family (the same text up to its last '_') that a process
// killed before it could remove them left in `dir`: ours, and nobody listens on them. One bound
// moments ago may not listen yet, so only those older than a minute go.
void sweepLeftSockets(const std::filesystem::path& dir, const std::string& name) {
    const size_t cut = name.rfind('_');
    if (cut == std::string::npos || cut == 0 || !dir.is_absolute()) {
        return;
    }
    // For "app_core_12" the last '_' is at 8, so the family is "app_core_".
    const std::string family = name.substr(0, cut + 1);
    const std::optional<std::set<std::string>> listening = listeningSocketPaths();
    // Without the table a live socket could not be told from a dead one, so nothing is removed.
    if (!listening) {
        return;
    }
    const std::time_t minuteAgo = std::time(nullptr) - 60;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        // The socket under `name` itself is left to bindIpcServer, which unlinks it before
        // binding.
        if (!entry.starts_with(family) || entry == name) {
            continue;
        }
        struct stat st {};
        // The connection attempt comes last because it would reach a living server; the tests
        // before it rule out most such cases.
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) ||
            st.st_uid != ::geteuid() || st.st_mtime > minuteAgo ||
            listening->count(it->path().string()) != 0 || !refusesConnections(it->path())) {
            continue;
        }
        ::unlink(it->path().c_str());
    }
}

class PosixIpcServer final : public IpcServerNative {
public:
    // Takes over `listenFd` even on failure: the destructor does not run for an object whose
    // constructor throws, so the descriptor is closed here.
    PosixIpcServer(std::filesystem::path path, int listenFd)
        : path_(std::move(path)), listenFd_(listenFd) {
        if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
            ::close(listenFd_);
            throw std::runtime_error(errnoText("pipe"));
        }
    }

    ~PosixIpcServer() override {
        close();
        // A started thread closes the listening socket and removes its file at the end of run, so
        // after the join only the wake pipe is left to close.
        if (thread_.joinable()) {
            thread_.join();
        } else {
            // Bound but never served: its socket goes with it all the same.
            ::close(listenFd_);
            ::unlink(path_.c_str());
        }
        ::close(wake_[0]);
        ::close(wake_[1]);
    }

    void listen(IpcSink sink) override {
        // Set before the thread starts, because run reads it without a lock. Call listen only
        // once: assigning over a running thread ends the program.
        sink_ = std::move(sink);
        thread_ = std::thread([this] { run(); });
    }

    void send(const std::string& message) override {
        if (message.size() > posix::kMaxPipeFrameBytes) {
            throw std::runtime_error("message too large");
        }
        // Held for the whole frame, so frames of two threads do not mix and dropClient cannot
        // close the descriptor in the middle of a write.
        std::lock_guard lock(sendMutex_);
        int fd = client_.load();
        if (fd < 0) {
            throw std::runtime_error("no client is connected");
        }
        std::string frame =
            posix::encodeFrameHeader(static_cast<uint32_t>(message.size())) + message;
        size_t off = 0;
        while (off < frame.size()) {
            // MSG_NOSIGNAL turns writing to a vanished client into an error; otherwise SIGPIPE
            // could end the process.
            ssize_t n = ::send(fd, frame.data() + off, frame.size() - off, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                // The client's buffer is full: wait up to a second for room, then try again from
                // `off`.
                if (errno == EAGAIN) {
                    pollfd p{fd, POLLOUT, 0};
                    ::poll(&p, 1, 1000);
                    continue;
                }
                throw std::runtime_error(errnoText("send"));
            }
            off += static_cast<size_t>(n);
        }
    }

    void close() override {
        // Only the first call writes to the pipe.
        if (closed_.exchange(true)) {
            return;
        }
        // The byte is never read, so the pipe stays readable and run stops even if it starts only
        // after close.
        char b = 1;
        (void)!::write(wake_[1], &b, 1);
    }

private:
    void run() {
        std::string inbox;
        for (;;) {
            pollfd fds[3] = {
                {wake_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}, {client_.load(), POLLIN, 0}};
            // Without a client the third entry is left out of the poll.
            int count = client_.load() >= 0 ? 3 : 2;
            int r = ::poll(fds, static_cast<nfds_t>(count), -1);
            if (r < 0) {
                if (errno == EINTR) {
                    continue;
                }
                deliver({IpcEventKind::failed, std::nullopt, {}, errnoText("poll")});
                break;
            }
            if (fds[0].revents != 0 || closed_) {
                break;
            }
            if (fds[1].revents != 0) {
                acceptClient(inbox);
            }
            // acceptClient may just have replaced the polled client. The read then goes to the new
            // socket, which is non-blocking and gives EAGAIN if nothing has arrived.
            if (count == 3 && fds[2].revents != 0) {
                readClient(inbox);
            }
        }
        dropClient();
        ::close(listenFd_);
        ::unlink(path_.c_str());
        // Called last, after the socket is gone, and also after close, when deliver passes nothing
        // on.
        if (sink_.onDone) {
            sink_.onDone();
        }
    }

    void acceptClient(std::string& inbox) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            return;
        }
        ucred cred{};
        socklen_t len = sizeof cred;
        std::optional<uint32_t> pid;
        // The kernel supplies the peer's process id; if the query fails, the event goes out
        // without one.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0) {
            pid = static_cast<uint32_t>(cred.pid);
        }
        // A later client replaces the current one.
        dropClient();
        // Half a frame from the previous client would corrupt the new one's stream. The sink gets
        // no disconnected event for a replaced client, just another connected one.
        inbox.clear();
        {
            std::lock_guard lock(sendMutex_);
            client_ = fd;
        }
        deliver({IpcEventKind::connected, pid, {}, std::nullopt});
    }

    void readClient(std::string& inbox) {
        char buf[65536];
        ssize_t n = ::read(client_.load(), buf, sizeof buf);
        if (n == 0) {
            dropClient();
            deliver({IpcEventKind::disconnected, std::nullopt, {}, std::nullopt});
            return;
        }
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                return;
            }
            // Built before dropClient, whose close may change errno.
            std::string error = errnoText("read");
            dropClient();
            deliver({IpcEventKind::disconnected, std::nullopt, {}, error});
            return;
        }
        inbox.append(buf, static_cast<size_t>(n));
        // One read may bring several frames or only part of one. A header announcing 5 bytes needs
        // 9 in `inbox`; with 7 there, the loop stops and the next read adds the rest.
        while (inbox.size() >= 4) {
            uint32_t size =
                posix::decodeFrameHeader(reinterpret_cast<const unsigned char*>(inbox.data()));
            // Checked before waiting for the body, so a huge announced length cannot make `inbox`
            // grow to match.
            if (size > posix::kMaxPipeFrameBytes) {
                dropClient();
                deliver({IpcEventKind::disconnected,
                         std::nullopt,
                         {},
                         std::string("message too large")});
                inbox.clear();
                return;
            }
            if (inbox.size() < 4 + static_cast<size_t>(size)) {
                break;
            }
            deliver({IpcEventKind::message, std::nullopt, inbox.substr(4, size), std::nullopt});
            inbox.erase(0, 4 + static_cast<size_t>(size));
        }
    }

    // Waits for a running send before closing; does nothing when no client is connected.
    void dropClient() {
        std::lock_guard lock(sendMutex_);
        int fd = client_.exchange(-1);
        if (fd >= 0) {
            ::close(fd);
        }
    }

    void deliver(IpcEvent event) {
        // Events stop once close has been called, though one already past this test still arrives.
        if (sink_.onEvent && !closed_) {
            sink_.onEvent(std::move(event));
        }
    }

    std::filesystem::path path_;
    int listenFd_;
    int wake_[2] = {-1, -1};
    // -1 means no client. Only the run thread changes it, under sendMutex_; send reads it under
    // the same lock.
    std::atomic<int> client_{-1};
    std::atomic<bool> closed_{false};
    std::mutex sendMutex_;
    IpcSink sink_;
    std::thread thread_;
};

}  // namespace

std::shared_ptr<IpcServerNative> bindIpcServer(const std::string& pipeName) {
    auto path = posix::pipeSocketPath(pipeName);
    if (!path) {
        throw std::runtime_error("not a pipe name: " + pipeName);
    }
    ensurePrivateDir(path->parent_path());
    sweepLeftSockets(path->parent_path(), path->filename().string());
    sockaddr_un addr{};
    // The path needs room for its ending null: with Linux's 108 bytes, 107 characters still fit.
    if (path->string().size() >= sizeof addr.sun_path) {
        throw std::runtime_error("pipe path too long: " + path->string());
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        throw std::runtime_error(errnoText("socket"));
    }
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path->c_str(), sizeof addr.sun_path - 1);
    // A socket file left by a crashed run of this app blocks the name; nobody serves it.
    ::unlink(path->c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
        // The text is made before close can change errno.
        std::string error = errnoText("cannot serve " + pipeName);
        ::close(fd);
        throw std::runtime_error(error);
    }
    // From here the server owns the descriptor and the socket file.
    return std::make_shared<PosixIpcServer>(*path, fd);
}

}  // namespace platform
