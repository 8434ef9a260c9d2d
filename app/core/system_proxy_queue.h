#pragma once
// Sets and clears the system proxy one change at a time, and clears only a proxy that this
// run of the app set.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/shared.h"
#include "base/task.h"

namespace velquin {

namespace sysproxy {

// The system-proxy plug-in's facade ("StartProxy" / "StopProxy").
class Proxy {
public:
    virtual ~Proxy() = default;
    // False without a plug-in call when the port is outside 1..65535.
    base::Task<bool> startProxy(int port, std::vector<std::string> bypass);
    virtual base::Task<bool> stopProxy() = 0;
    // False where the desktop keeps no proxy setting to change.
    virtual bool supported() const { return true; }

protected:
    // The plug-in's "StartProxy" with {"port", "bypassDomain"}.
    virtual base::Task<bool> invokeStart(int port, std::vector<std::string> bypassDomain) = 0;
};

// The desktop's own proxy settings (platform/system_proxy.h), changed on a worker.
class DesktopProxy final : public Proxy {
public:
    base::Task<bool> stopProxy() override;
    bool supported() const override;

protected:
    base::Task<bool> invokeStart(int port, std::vector<std::string> bypassDomain) override;
};

}  // namespace sysproxy

// The list handed to the plug-in: trimmed, trailing slashes removed, empties dropped, IPv6
// literals bracketed, duplicates dropped, "<local>" last unless already present.
std::vector<std::string> windowsBypassList(const std::vector<std::string>& entries);

// "set $env:all_proxy=http://127.0.0.1:" + port.
std::string proxyEnvCommand(int port);

// What the derived proxy state asks of the switch.
struct SystemProxyTarget {
    bool enabled = false;  // running, not suspended and the system-proxy setting on
    int port = 0;
    std::vector<std::string> bypass;
    bool operator==(const SystemProxyTarget&) const = default;
};

// Why the system proxy could not be set.
enum class SystemProxyFailure { unsupported, refused };

class SystemProxyQueue {
public:
    using FailureListener = std::function<void(SystemProxyFailure, int port)>;

    explicit SystemProxyQueue(std::shared_ptr<sysproxy::Proxy> proxy);

    // Told each time a start fails (after the log line); the connection keeps running.
    void setFailureListener(FailureListener listener) { failureListener_ = std::move(listener); }

    base::Task<void> apply(SystemProxyTarget target);
    // Ignores later changes and clears a proxy that is still marked as set.
    base::Task<void> close();
    bool applied() const { return applied_; }

private:
    base::Task<void> enqueue(std::function<base::Task<void>()> job);
    base::Task<void> stop();

    std::shared_ptr<sysproxy::Proxy> proxy_;
    base::Shared<void> tail_;
    FailureListener failureListener_;
    bool closed_ = false;
    bool applied_ = false;
};

SystemProxyQueue& systemProxyQueue();

}  // namespace velquin
