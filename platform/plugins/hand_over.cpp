/*
 * Passes one request from a newly launched process to the running one over a Unix socket. The
 * sending end is plain blocking code built on non-blocking descriptors and poll, with a single
 * deadline shared by connecting, writing and reading the answer. The receiving end is driven by Qt
 * signals: accept() admits a socket, read() gathers its frame across as many arrivals as it takes,
 * and answer() replies and disconnects. Both ends use connectTo(), since a server must learn
 * whether the socket is held before it may replace the file.
 */
#include "platform/plugins/hand_over.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "base/json.h"
#include "base/log.h"
#include "platform/deep_links.h"
#include "platform/posix/pipe_path.h"

namespace platform {
namespace {

using base::Json;

constexpr int kMaxSenders = 8;
// Bounds both a sender's whole connection and the probe that listen() makes.
constexpr int kSendWindowMs = 2000;

void ensurePrivateDir(const std::filesystem::path& dir) {
    // The error code is left unread because lstat below decides: it fails if the folder is still
    // absent.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    struct stat st {};
    // lstat does not follow a symbolic link, so a link at this path fails the S_ISDIR test even
    // when it points to a folder of this user.
    if (::lstat(dir.c_str(), &st) != 0) {
        throw std::runtime_error("cannot create " + dir.string() + ": " + std::strerror(errno));
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        throw std::runtime_error(dir.string() + " is not a folder owned by this user");
    }
    if ((st.st_mode & 0777) != 0700 && ::chmod(dir.c_str(), 0700) != 0) {
        throw std::runtime_error("cannot restrict " + dir.string() + ": " + std::strerror(errno));
    }
}

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Clamped at 0 because poll takes a negative timeout as "wait forever". Fractions are cut: 0.9
    // ms left gives 0.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for `events` on `fd` until the deadline; false when it passed first.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    while (true) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, remainingMs(deadline));
        // Also true on a hang-up or socket error; the caller's next call on the descriptor tells
        // which.
        if (n > 0) {
            return true;
        }
        // A signal only restarts the wait, with the time left worked out afresh, so repeated
        // signals cannot stretch the deadline.
        if (n == 0 || errno != EINTR) {
            return false;
        }
    }
}

// Three outcomes: an open descriptor, which the caller must close; -1 with `nobody` set, so the
// socket is free to take; -1 without it, so an instance holds the socket but is not responding.
struct Connection {
    int fd = -1;
    // Nobody listens there (no socket, refused): not an instance that is stuck.
    bool nobody = false;
};

// A socket connected to `path` by the deadline. A listener whose queue stays full (an
// instance that is stopped) never blocks the caller past the deadline.
Connection connectTo(const std::filesystem::path& path, Clock::time_point deadline) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string p = path.string();
    // The terminator needs a byte as well: with Linux's 108-byte sun_path, 107 characters fit and
    // 108 count as nobody listening.
    if (p.size() >= sizeof(addr.sun_path)) {
        return {-1, true};
    }
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    while (true) {
        // Non-blocking, so that connect, send and recv return at once and all waiting goes through
        // poll with the deadline.
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            return {-1, true};
        }
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
            return {fd, false};
        }
        const int error = errno;
        if (error == EINPROGRESS) {
            int result = 0;
            socklen_t len = sizeof(result);
            if (waitFor(fd, POLLOUT, deadline) &&
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &len) == 0 && result == 0) {
                return {fd, false};
            }
            ::close(fd);
            return {-1, false};
        }
        ::close(fd);
        // A full queue: someone listens but does not accept. Try again until the deadline.
        if ((error == EAGAIN || error == EINTR) && remainingMs(deadline) > 0) {
            ::poll(nullptr, 0, std::min(20, remainingMs(deadline)));
            continue;
        }
        // A missing file (ENOENT) or one left by a dead process (ECONNREFUSED) ends here as
        // nobody; a queue still full at the deadline does not.
        return {-1, error != EAGAIN};
    }
}

bool sameUser(qintptr fd) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    // The kernel recorded these credentials when the peer connected, so the peer cannot choose
    // them. A failed lookup counts as another user.
    if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
        return false;
    }
    return cred.uid == ::geteuid();
}

}  // namespace

std::filesystem::path handOverSocketPath() {
    return posix::pipeRuntimeDir() / "velquin-handover";
}

HandOverResult handOver(const HandOverRequest& request, const std::filesystem::path& socket,
                        std::chrono::steady_clock::time_point deadline) {
    std::string payload = encodeHandOverPayload(request);
    // The receiver's own rules are applied first, so a link of 2049 bytes is refused without
    // connecting, even when no instance runs.
    if (!parseHandOverPayload(payload)) {
        return HandOverResult::refused;
    }
    const Connection c = connectTo(socket, deadline);
    if (c.fd < 0) {
        return c.nobody ? HandOverResult::noInstance : HandOverResult::noAnswer;
    }
    const int fd = c.fd;
    // A payload of 17 bytes gets the header 17, 0, 0, 0 and makes a frame of 21 bytes.
    std::string frame = posix::encodeFrameHeader(static_cast<uint32_t>(payload.size())) + payload;
    size_t sent = 0;
    while (sent < frame.size()) {
        // May take only part of the frame, hence the running offset. MSG_NOSIGNAL turns a receiver
        // that has closed into an EPIPE error instead of a SIGPIPE that would end the process.
        ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN && waitFor(fd, POLLOUT, deadline)) {
            continue;
        }
        if (n <= 0) {
            // EAGAIN left over here means the wait ran out. It is read before close(), which may
            // overwrite errno.
            const bool stuck = n < 0 && errno == EAGAIN;
            ::close(fd);
            return stuck ? HandOverResult::noAnswer : HandOverResult::refused;
        }
        sent += static_cast<size_t>(n);
    }
    unsigned char answer = 0;
    ssize_t n;
    while (true) {
        n = ::recv(fd, &answer, 1, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN && waitFor(fd, POLLIN, deadline)) {
            continue;
        }
        break;
    }
    // A result of 0 bytes is a close without an answer and counts as refused, not stuck.
    const bool stuck = n < 0 && errno == EAGAIN;
    ::close(fd);
    if (n == 1 && answer == 1) {
        return HandOverResult::taken;
    }
    return stuck ? HandOverResult::noAnswer : HandOverResult::refused;
}

bool sendHandOver(const HandOverRequest& request, const std::filesystem::path& socket,
                  std::chrono::milliseconds timeout) {
    return handOver(request, socket, std::chrono::steady_clock::now() + timeout) ==
           HandOverResult::taken;
}

struct HandOverServer::Impl {
    DeepLinks& links;
    std::function<void()> onActivate;
    QLocalServer server;
    // A plain int is enough: it changes only in handlers on the server's event loop thread.
    int senders = 0;

    Impl(DeepLinks& l, std::function<void()> activate)
        : links(l), onActivate(std::move(activate)) {}

    void accept() {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            // Turned away before the count goes up and before the disconnected handler is
            // attached, so the abort does not lower `senders`.
            if (senders >= kMaxSenders || !sameUser(socket->socketDescriptor())) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            ++senders;
            // Shared with the readyRead handler, which keeps the partial frame alive between
            // arrivals.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, socket] {
                --senders;
                socket->deleteLater();
            });
            QObject::connect(socket, &QLocalSocket::readyRead, socket,
                             [this, socket, buffer] { read(*socket, *buffer); });
            // Runs from acceptance, not from the last byte, so a slow trickle does not extend it.
            // The abort emits disconnected, which frees the slot; with the socket as context, the
            // timer does nothing once the socket is deleted.
            QTimer::singleShot(kSendWindowMs, socket, [socket] { socket->abort(); });
        }
    }

    void answer(QLocalSocket& socket, bool taken) {
        char byte = taken ? 1 : 0;
        socket.write(&byte, 1);
        socket.flush();
        socket.disconnectFromServer();
    }

    void read(QLocalSocket& socket, QByteArray& buffer) {
        constexpr qsizetype kLimit = 4 + static_cast<qsizetype>(kMaxHandOverPayload);
        // Reads no more than what is left of 4 + 4096 = 4100 bytes, so a sender cannot grow the
        // buffer beyond one largest frame.
        buffer += socket.read(kLimit - buffer.size());
        if (buffer.size() < 4) {
            return;
        }
        uint32_t size =
            posix::decodeFrameHeader(reinterpret_cast<const unsigned char*>(buffer.constData()));
        // Judged from the header alone: a claimed length of 1048576 is refused without waiting for
        // its body.
        if (size == 0 || size > kMaxHandOverPayload) {
            answer(socket, false);
            return;
        }
        // With a length of 17 and 10 bytes buffered, 21 are needed, so the next readyRead
        // continues.
        if (buffer.size() < 4 + static_cast<qsizetype>(size)) {
            return;
        }
        auto request = parseHandOverPayload(
            std::string_view(buffer.constData() + 4, static_cast<size_t>(size)));
        if (!request) {
            base::log(base::LogLevel::warning, "hand-over refused: malformed request");
            answer(socket, false);
            return;
        }
        // Answered before acting, so the sender's deadline does not depend on how long the
        // handlers take. A 1 therefore means accepted, not finished.
        answer(socket, true);
        if (request->kind == HandOverRequest::Kind::link) {
            links.deliver(request->link);
        } else if (onActivate) {
            onActivate();
        }
    }
};

HandOverServer::HandOverServer(DeepLinks& links, std::function<void()> onActivate,
                               std::filesystem::path socket)
    : socket_(std::move(socket)), impl_(std::make_unique<Impl>(links, std::move(onActivate))) {
    QObject::connect(&impl_->server, &QLocalServer::newConnection, &impl_->server,
                     [impl = impl_.get()] { impl->accept(); });
}

HandOverServer::~HandOverServer() {
    // Does nothing for a server that never listened, so one that stepped back leaves the other
    // instance's socket file in place.
    impl_->server.close();
}

bool HandOverServer::listen() {
    // Must precede the probe and the bind: the folder may not exist yet, and one owned by another
    // user has to throw before its socket is used.
    ensurePrivateDir(socket_.parent_path());
    // Someone listening, even one too stuck to accept, keeps the socket.
    const Connection c =
        connectTo(socket_, Clock::now() + std::chrono::milliseconds(kSendWindowMs));
    if (c.fd >= 0) {
        ::close(c.fd);
        return false;
    }
    if (!c.nobody) {
        return false;
    }
    QString path = QString::fromStdString(socket_.string());
    // Reached only when nobody listens. A file left behind would make the bind fail, while
    // removing it earlier would cut off a live instance.
    QLocalServer::removeServer(path);
    impl_->server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!impl_->server.listen(path)) {
        throw std::runtime_error("cannot listen at " + socket_.string() + ": " +
                                 impl_->server.errorString().toStdString());
    }
    return true;
}

}  // namespace platform
