/*
 * Stands in for the platform's pipe server, so that transport tests need no real pipe. The factory
 * struct registers itself with NativeBridge, and a bind makes a new server and keeps it in last.
 * The transport under test then calls listen, send and close, while the test raises events through
 * the sink that listen stored. The sink is called directly on the caller's thread, and an event
 * raised before listen is dropped.
 */
#pragma once
// An in-process native pipe server whose events the test drives.

#include <memory>
#include <string>
#include <vector>

#include "bridge/native_bridge.h"
#include "platform/ipc_server.h"

namespace velquin::testing {

class FakeIpcServer final : public platform::IpcServerNative {
public:
    void listen(platform::IpcSink sink) override { sink_ = std::move(sink); }
    void send(const std::string& message) override {
        if (failSend) {
            throw std::runtime_error("pipe broken");
        }
        sent.push_back(message);
    }
    void close() override {
        // The flag is set before onDone runs, so a repeated or nested close does not signal the
        // end again.
        if (!closed) {
            closed = true;
            if (sink_.onDone) {
                sink_.onDone();
            }
        }
    }

    void connect(uint32_t pid) { deliver({platform::IpcEventKind::connected, pid, {}, {}}); }
    void message(std::string data) {
        deliver({platform::IpcEventKind::message, std::nullopt, std::move(data), {}});
    }
    void disconnect(std::optional<std::string> error = {}) {
        deliver({platform::IpcEventKind::disconnected, std::nullopt, {}, std::move(error)});
    }
    void failNative(std::string error) {
        deliver({platform::IpcEventKind::failed, std::nullopt, {}, std::move(error)});
    }
    // Ends the stream but leaves closed false, so a later close still calls onDone.
    void endStream() {
        if (sink_.onDone) {
            sink_.onDone();
        }
    }

    std::vector<std::string> sent;
    bool closed = false;
    bool failSend = false;

private:
    void deliver(platform::IpcEvent e) {
        if (sink_.onEvent) {
            sink_.onEvent(std::move(e));
        }
    }
    platform::IpcSink sink_;
};

// Installs a factory that hands out fake servers and counts the binds.
struct FakeIpcFactory {
    FakeIpcFactory() {
        NativeBridge::resetForTesting();
        // The lambda holds this and must not be called once the struct is gone; the destructor
        // resets the bridge while the members still exist.
        NativeBridge::setIpcServerFactory([this](const std::string& name) {
            ++binds;
            lastName = name;
            last = std::make_shared<FakeIpcServer>();
            return last;
        });
    }
    ~FakeIpcFactory() { NativeBridge::resetForTesting(); }
    int binds = 0;
    std::string lastName;
    std::shared_ptr<FakeIpcServer> last;
};

}  // namespace velquin::testing
