#include "platform/plugins/hand_over.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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
constexpr int kSendWindowMs = 2000;

void ensurePrivateDir(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    struct stat st {};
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

// A connected socket to `path`, or -1.
int connectTo(const std::filesystem::path& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string p = path.string();
    if (p.size() >= sizeof(addr.sun_path)) {
        return -1;
    }
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sameUser(qintptr fd) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
        return false;
    }
    return cred.uid == ::geteuid();
}

}  // namespace

std::filesystem::path handOverSocketPath() {
    return posix::pipeRuntimeDir() / "velquin-handover";
}

bool sendHandOver(const HandOverRequest& request, const std::filesystem::path& socket,
                  std::chrono::milliseconds timeout) {
    std::string payload = encodeHandOverPayload(request);
    if (!parseHandOverPayload(payload)) {
        return false;
    }
    int fd = connectTo(socket);
    if (fd < 0) {
        return false;
    }
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    std::string frame = posix::encodeFrameHeader(static_cast<uint32_t>(payload.size())) + payload;
    size_t sent = 0;
    while (sent < frame.size()) {
        ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    unsigned char answer = 0;
    ssize_t n;
    do {
        n = ::recv(fd, &answer, 1, 0);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    return n == 1 && answer == 1;
}

struct HandOverServer::Impl {
    DeepLinks& links;
    std::function<void()> onActivate;
    QLocalServer server;
    int senders = 0;

    Impl(DeepLinks& l, std::function<void()> activate)
        : links(l), onActivate(std::move(activate)) {}

    void accept() {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            if (senders >= kMaxSenders || !sameUser(socket->socketDescriptor())) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            ++senders;
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, socket] {
                --senders;
                socket->deleteLater();
            });
            QObject::connect(socket, &QLocalSocket::readyRead, socket,
                             [this, socket, buffer] { read(*socket, *buffer); });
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
        buffer += socket.read(kLimit - buffer.size());
        if (buffer.size() < 4) {
            return;
        }
        uint32_t size =
            posix::decodeFrameHeader(reinterpret_cast<const unsigned char*>(buffer.constData()));
        if (size == 0 || size > kMaxHandOverPayload) {
            answer(socket, false);
            return;
        }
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
    impl_->server.close();
}

bool HandOverServer::listen() {
    ensurePrivateDir(socket_.parent_path());
    if (int fd = connectTo(socket_); fd >= 0) {
        ::close(fd);
        return false;
    }
    QString path = QString::fromStdString(socket_.string());
    QLocalServer::removeServer(path);
    impl_->server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!impl_->server.listen(path)) {
        throw std::runtime_error("cannot listen at " + socket_.string() + ": " +
                                 impl_->server.errorString().toStdString());
    }
    return true;
}

}  // namespace platform
