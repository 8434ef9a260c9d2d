/*
 * Turns a byte stream into whole JSON objects and back, for both ends of the socket. Incoming
 * bytes gather in one buffer until a frame is complete, then go to the message callback; outgoing
 * frames gather in another and leave as fast as the socket takes them. Both run from Qt's socket
 * notifiers, so everything happens on the event loop's thread. Any broken input or end of stream
 * leads to one shutdown path, which reports the closing a single time.
 */
#include "platform/qt_web_view/web_view_channel.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// Needs at least four bytes in the buffer. The unsigned view keeps bytes above 0x7f from being
// sign-extended; 00 00 01 02 gives 258.
std::size_t lengthOf(const std::string& buffer) {
    const auto* b = reinterpret_cast<const unsigned char*>(buffer.data());
    return (std::size_t{b[0]} << 24) | (std::size_t{b[1]} << 16) | (std::size_t{b[2]} << 8) |
           std::size_t{b[3]};
}

// The object a frame holds; none when it is not one.
std::optional<base::Json> messageOf(std::string_view text) {
    std::optional<base::Json> message = base::tryParseJson(text);
    if (!message || !message->is_object())
        return std::nullopt;
    return message;
}

}  // namespace

std::string frameWebViewMessage(const base::Json& message) {
    const std::string text = base::dumpCompact(message);
    const std::size_t n = text.size();
    std::string frame;
    frame.reserve(4 + n);
    frame.push_back(static_cast<char>((n >> 24) & 0xff));
    frame.push_back(static_cast<char>((n >> 16) & 0xff));
    frame.push_back(static_cast<char>((n >> 8) & 0xff));
    frame.push_back(static_cast<char>(n & 0xff));
    frame += text;
    return frame;
}

// Takes exactly one frame and not a byte more, so a channel later built on the same descriptor
// starts at the next frame.
std::optional<base::Json> readWebViewMessage(int fd) {
    auto readAll = [fd](std::string& into, std::size_t n) {
        into.resize(n);
        std::size_t got = 0;
        while (got < n) {
            const ssize_t r = ::read(fd, into.data() + got, n - got);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;
            got += static_cast<std::size_t>(r);
        }
        return true;
    };
    std::string head;
    if (!readAll(head, 4))
        return std::nullopt;
    const std::size_t n = lengthOf(head);
    std::string text;
    // The limit is tested before the buffer is resized, so a bad header cannot ask for up to 4
    // GiB.
    if (n > kMaxWebViewMessage || !readAll(text, n))
        return std::nullopt;
    return messageOf(text);
}

WebViewChannel::WebViewChannel(int fd, std::function<void(base::Json)> onMessage,
                               std::function<void()> onClosed)
    : fd_(fd), onMessage_(std::move(onMessage)), onClosed_(std::move(onClosed)) {
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    reader_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    writer_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
    // A socket is writable nearly all the time, so this notifier runs only while flush() has bytes
    // left over.
    writer_->setEnabled(false);
    QObject::connect(reader_.get(), &QSocketNotifier::activated, reader_.get(),
                     [this] { readable(); });
    QObject::connect(writer_.get(), &QSocketNotifier::activated, writer_.get(),
                     [this] { writable(); });
}

WebViewChannel::~WebViewChannel() {
    *alive_ = false;
    reader_.reset();
    writer_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

void WebViewChannel::send(const base::Json& message) {
    if (fd_ < 0)
        return;
    out_ += frameWebViewMessage(message);
    flush();
}

void WebViewChannel::flush() {
    while (!out_.empty()) {
        const ssize_t n = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            writer_->setEnabled(true);
            return;
        }
        if (n < 0) {
            // The reader hears of the end and reports it.
            out_.clear();
            break;
        }
        out_.erase(0, static_cast<std::size_t>(n));
    }
    writer_->setEnabled(false);
}

void WebViewChannel::writable() {
    flush();
}

void WebViewChannel::readable() {
    // The channel holds the only strong reference, so this expires when a callback destroys it.
    const std::weak_ptr<bool> alive = alive_;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0) {
            fail();
            return;
        }
        in_.append(chunk, static_cast<std::size_t>(n));
        // A short read means the socket was drained; later bytes wake the notifier again.
        if (static_cast<std::size_t>(n) < sizeof chunk)
            break;
    }
    while (in_.size() >= 4) {
        const std::size_t length = lengthOf(in_);
        if (length > kMaxWebViewMessage) {
            fail();
            return;
        }
        // With a length of 10, the frame needs 14 bytes; a partial one waits in the buffer for the
        // next read.
        if (in_.size() < 4 + length)
            break;
        std::optional<base::Json> message = messageOf(std::string_view(in_).substr(4, length));
        // Removed before the callback runs, because the buffer may no longer exist afterwards.
        in_.erase(0, 4 + length);
        if (!message) {
            fail();
            return;
        }
        onMessage_(std::move(*message));
        if (alive.expired() || fd_ < 0)
            return;
    }
}

void WebViewChannel::fail() {
    if (fd_ < 0)
        return;
    // The notifiers go before the descriptor is closed, so that they never watch a closed or
    // reused number.
    reader_.reset();
    writer_.reset();
    ::close(fd_);
    fd_ = -1;
    in_.clear();
    out_.clear();
    if (onClosed_) {
        // The callback may destroy this channel.
        std::function<void()> closed = std::move(onClosed_);
        closed();
    }
}

}  // namespace platform
