#include "app/core/desktop/ipc_core_transport.h"

#include <openssl/rand.h>

#include "app/common/util/print.h"
#include "base/completer.h"
#include "base/timeout.h"
#include "base/timer.h"

namespace velquin {
namespace {

std::exception_ptr stateError(const std::string& text) {
    return std::make_exception_ptr(StateError(text));
}

IpcBinder defaultBinder() {
    return [](std::string pipeName) { return IpcServer::bind(std::move(pipeName)); };
}

}  // namespace

std::string describeError(std::exception_ptr error) {
    if (!error) {
        return "null";
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

std::string randomPipeId() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        throw std::runtime_error("secure random generator failed");
    }
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    }
    return out;
}

const std::string& windowsPipeName() {
    static const std::string name = std::string(R"(\\.\pipe\BrantelCore_)") + randomPipeId();
    return name;
}

std::shared_ptr<IpcCoreTransport> IpcCoreTransport::create(std::string pipeName, IpcBinder binder) {
    return std::shared_ptr<IpcCoreTransport>(
        new IpcCoreTransport(std::move(pipeName), binder ? std::move(binder) : defaultBinder()));
}

IpcCoreTransport::IpcCoreTransport(std::string pipeName, IpcBinder binder)
    : pipeName_(std::move(pipeName)), binder_(std::move(binder)) {}

IpcCoreTransport::~IpcCoreTransport() {
    serverEvents_.cancel();
    if (server_ && state_ != DesktopTransportState::closed) {
        server_->close().detach();
    }
}

base::Task<void> IpcCoreTransport::open() {
    if (state_ == DesktopTransportState::closed) {
        throw StateError("IPC transport is closed");
    }
    if (state_ == DesktopTransportState::failed) {
        std::rethrow_exception(failure_->error);
    }
    if (!opening_.valid()) {
        opening_ = base::Shared<void>(doOpen());
    }
    co_await opening_.get();
}

base::Task<void> IpcCoreTransport::doOpen() {
    auto self = shared_from_this();
    state_ = DesktopTransportState::starting;
    try {
        IpcServer server = co_await binder_(pipeName_);
        if (state_ == DesktopTransportState::closed) {
            co_await server.close();
            throw StateError("IPC transport is closed");
        }
        server_ = server;
        state_ = DesktopTransportState::ready;
        commonPrint.log("IPC Ready");
        events_.publish(TransportReady{});
        std::weak_ptr<IpcCoreTransport> weak = self;
        serverEvents_ = server_->events().listen([weak](const IpcStreamItem& item) {
            if (auto t = weak.lock()) {
                t->handleItem(item);
            }
        });
    } catch (...) {
        auto error = std::current_exception();
        fail(error, {});
        throw;
    }
}

void IpcCoreTransport::handleItem(const IpcStreamItem& item) {
    if (state_ == DesktopTransportState::failed || state_ == DesktopTransportState::closed) {
        return;
    }
    if (const auto* done = std::get_if<IpcStreamDone>(&item)) {
        (void)done;
        fail(stateError("IPC server stopped unexpectedly"), {});
        return;
    }
    if (const auto* error = std::get_if<IpcStreamError>(&item)) {
        fail(std::make_exception_ptr(NativeError(error->text)), {});
        return;
    }
    const auto& event = std::get<platform::IpcEvent>(item);
    switch (event.kind) {
        case platform::IpcEventKind::connected:
            connect(event.peerPid);
            break;
        case platform::IpcEventKind::message:
            frames_.publish(event.data);
            break;
        case platform::IpcEventKind::disconnected:
            disconnect(event.error);
            break;
        case platform::IpcEventKind::failed:
            fail(stateError("IPC error: " + event.error.value_or("")), {});
            break;
    }
}

void IpcCoreTransport::connect(std::optional<uint32_t> peerPid) {
    commonPrint.log(peerPid ? "IPC Connected: " + std::to_string(*peerPid)
                            : std::string("IPC Connected"));
    ++connections_;
    TransportConnected connected{peerPid ? std::optional<int64_t>(*peerPid) : std::nullopt,
                                 connections_};
    connection_ = connected;
    state_ = DesktopTransportState::connected;
    events_.publish(connected);
}

void IpcCoreTransport::disconnect(const std::optional<std::string>& error) {
    if (!connection_) {
        return;
    }
    if (error) {
        commonPrint.log("IPC Disconnected: " + *error, base::LogLevel::warning);
    } else {
        commonPrint.log("IPC Disconnected");
    }
    int64_t generation = connection_->generation;
    connection_.reset();
    state_ = DesktopTransportState::ready;
    events_.publish(TransportDisconnected{
        generation, error ? stateError("IPC error: " + *error) : std::exception_ptr()});
}

void IpcCoreTransport::fail(std::exception_ptr error, std::string stack) {
    if (state_ == DesktopTransportState::failed || state_ == DesktopTransportState::closed) {
        return;
    }
    commonPrint.log("IPC error: " + describeError(error), base::LogLevel::debug);
    connection_.reset();
    failure_ = TransportFailed{error, std::move(stack)};
    state_ = DesktopTransportState::failed;
    events_.publish(*failure_);
}

void IpcCoreTransport::send(const std::string& message) {
    if (state_ == DesktopTransportState::closed) {
        throw StateError("IPC transport is closed");
    }
    if (!server_) {
        throw StateError("IPC transport is not open");
    }
    if (requireVerified_ && !canSend()) {
        throw StateError("Core connection is not verified");
    }
    server_->send(message);
}

bool IpcCoreTransport::canSend() const {
    if (state_ != DesktopTransportState::connected || !connection_) {
        return false;
    }
    return !requireVerified_ || verifiedGeneration_ == connection_->generation;
}

void IpcCoreTransport::markPeerVerified(int64_t generation) {
    if (!connection_ || connection_->generation != generation) {
        return;
    }
    verifiedGeneration_ = generation;
    verified_.publish(*connection_);
}

base::Task<TransportConnected> IpcCoreTransport::waitUntilConnected(base::Millis limit) {
    if (connection_ && (!requireVerified_ || canSend())) {
        co_return *connection_;
    }
    if (state_ == DesktopTransportState::failed) {
        std::rethrow_exception(failure_->error);
    }
    if (state_ == DesktopTransportState::closed) {
        throw StateError("IPC transport is closed");
    }
    auto self = shared_from_this();
    base::Completer<TransportConnected> result;
    auto onVerified =
        verified_.listen([result](const TransportConnected& c) mutable { result.complete(c); });
    const bool verify = requireVerified_;
    auto onEvent = events_.listen([result, verify](const DesktopTransportEvent& e) mutable {
        if (const auto* c = std::get_if<TransportConnected>(&e)) {
            if (!verify) {
                result.complete(*c);
            }
        } else if (const auto* f = std::get_if<TransportFailed>(&e)) {
            result.fail(f->error);
        }
    });
    auto onEnd = ended_.listen(
        [result](const bool&) mutable { result.fail(StateError("IPC transport is closed")); });
    base::Timer timer;
    timer.start(limit, [result, limit]() mutable { result.fail(base::TimeoutException(limit)); });
    co_return co_await result;
}

base::Task<void> IpcCoreTransport::close() {
    if (!closing_.valid()) {
        closing_ = base::Shared<void>(doClose());
    }
    co_await closing_.get();
}

base::Task<void> IpcCoreTransport::doClose() {
    auto self = shared_from_this();
    state_ = DesktopTransportState::closed;
    connection_.reset();
    std::exception_ptr closeError;
    if (server_) {
        try {
            co_await server_->close();
        } catch (...) {
            closeError = std::current_exception();
        }
    }
    serverEvents_.cancel();
    ended_.publish(true);
    if (closeError) {
        std::rethrow_exception(closeError);
    }
}

DesktopCoreTransportBinding::DesktopCoreTransportBinding(std::shared_ptr<IpcCoreTransport> first)
    : current_(std::move(first)) {
    bindTransport();
}

void DesktopCoreTransportBinding::bindTransport() {
    forwardEvents_ =
        current_->events().listen([this](const DesktopTransportEvent& e) { events_.publish(e); });
    forwardFrames_ =
        current_->frames().listen([this](const std::string& f) { frames_.publish(f); });
}

void DesktopCoreTransportBinding::unbind() {
    forwardEvents_.cancel();
    forwardFrames_.cancel();
}

base::Task<void> DesktopCoreTransportBinding::replace(std::shared_ptr<IpcCoreTransport> next) {
    if (closing_.valid()) {
        throw StateError("IPC transport binding is closed");
    }
    if (current_->state() == DesktopTransportState::connected) {
        // Every pending call fails with this, so none waits on a pipe that is gone.
        events_.publish(TransportFailed{stateError("Connected IPC transport was replaced"), {}});
    }
    unbind();
    auto old = current_;
    current_ = std::move(next);
    bindTransport();
    co_await old->close();
}

base::Task<void> DesktopCoreTransportBinding::close() {
    if (!closing_.valid()) {
        closing_ = base::Shared<void>(doClose());
    }
    co_await closing_.get();
}

base::Task<void> DesktopCoreTransportBinding::doClose() {
    unbind();
    co_await current_->close();
}

}  // namespace velquin
