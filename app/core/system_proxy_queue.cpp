/*
 * Runs system proxy changes one after another, in the order they were requested. apply() and
 * close() wrap their work in a job, and enqueue() chains it behind the job held in tail_. applied_
 * changes only inside those jobs and decides whether stop() calls the proxy at all. A start passes
 * the port check and windowsBypassList before DesktopProxy hands the platform call to a worker.
 */
#include "app/core/system_proxy_queue.h"

#include <QHostAddress>
#include <QString>
#include <algorithm>

#include "app/common/util/print.h"
#include "app/core/desktop/ipc_core_transport.h"
#include "base/worker.h"
#include "platform/system_proxy.h"

namespace velquin {

namespace sysproxy {

base::Task<bool> Proxy::startProxy(int port, std::vector<std::string> bypass) {
    if (port < 1 || port > 65535)
        co_return false;
    co_return co_await invokeStart(port, windowsBypassList(bypass));
}

base::Task<bool> DesktopProxy::invokeStart(int port, std::vector<std::string> bypassDomain) {
    auto job = [port, list = std::move(bypassDomain)] {
        return platform::startSystemProxy(port, list);
    };
    co_return co_await base::onWorker(std::move(job));
}

bool DesktopProxy::supported() const {
    return platform::systemProxySupported();
}

base::Task<bool> DesktopProxy::stopProxy() {
    auto job = [] { return platform::stopSystemProxy(); };
    co_return co_await base::onWorker(std::move(job));
}

}  // namespace sysproxy

std::vector<std::string> windowsBypassList(const std::vector<std::string>& entries) {
    std::vector<std::string> out;
    for (const auto& raw : entries) {
        std::string entry = QString::fromStdString(raw).trimmed().toStdString();
        while (!entry.empty() && entry.back() == '/')
            entry.pop_back();
        if (entry.empty())
            continue;
        QHostAddress address;
        // Only a bare IPv6 literal gets brackets: "::1" becomes "[::1]", while "localhost:80" has
        // a colon but does not parse as an address and stays as it is.
        if (entry.find(':') != std::string::npos && entry.front() != '[' &&
            address.setAddress(QString::fromStdString(entry)) &&
            address.protocol() == QAbstractSocket::IPv6Protocol)
            entry = "[" + entry + "]";
        // Compares the cleaned form, so "a.com" and "a.com/" leave one entry.
        if (std::find(out.begin(), out.end(), entry) == out.end())
            out.push_back(entry);
    }
    if (std::find(out.begin(), out.end(), "<local>") == out.end())
        out.push_back("<local>");
    return out;
}

std::string proxyEnvCommand(int port) {
    return "set $env:all_proxy=http://127.0.0.1:" + std::to_string(port);
}

namespace {

// Both parameters are taken by value so that they live in the coroutine frame: the job's captures
// must stay alive while its task is suspended.
base::Task<void> runAfter(base::Shared<void> previous, std::function<base::Task<void>()> job) {
    if (previous.valid()) {
        try {
            co_await previous.get();
        } catch (...) {
            // Already logged by its own job.
        }
    }
    std::exception_ptr failure;
    try {
        co_await job();
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure ends here in the log, so the caller waiting in enqueue() does not see it and the
    // next job still runs.
    if (failure) {
        commonPrint.log("update system proxy failed: " + describeError(failure),
                        base::LogLevel::warning);
    }
}

}  // namespace

SystemProxyQueue::SystemProxyQueue(std::shared_ptr<sysproxy::Proxy> proxy)
    : proxy_(std::move(proxy)) {}

base::Task<void> SystemProxyQueue::enqueue(std::function<base::Task<void>()> job) {
    // Nothing suspends between reading the old tail and storing the new one, so two callers cannot
    // chain behind the same job.
    tail_ = base::Shared<void>(runAfter(tail_, std::move(job)));
    // A later enqueue() may replace tail_ during the wait; the copy keeps this caller on its own
    // job.
    auto current = tail_;
    co_await current.get();
}

base::Task<void> SystemProxyQueue::stop() {
    if (!applied_)
        co_return;
    bool ok = co_await proxy_->stopProxy();
    // After a failed stop applied_ stays true, so the next stop or close() tries again.
    if (ok) {
        applied_ = false;
    } else {
        commonPrint.log("update system proxy failed", base::LogLevel::warning);
    }
}

base::Task<void> SystemProxyQueue::apply(SystemProxyTarget target) {
    auto job = [this, target]() -> base::Task<void> {
        // Checked when the job runs, not when it is queued, so changes still waiting when close()
        // is called are dropped too.
        if (closed_)
            co_return;
        if (target.enabled) {
            // Set before the attempt and kept when it fails or throws, so a later stop still
            // clears whatever the start may have changed.
            applied_ = true;
            bool ok = co_await proxy_->startProxy(target.port, target.bypass);
            if (!ok) {
                const auto why = proxy_->supported() ? SystemProxyFailure::refused
                                                     : SystemProxyFailure::unsupported;
                commonPrint.log(
                    std::string("update system proxy failed: ") +
                        (why == SystemProxyFailure::unsupported
                             ? "the desktop keeps no proxy setting (neither GNOME's "
                               "gsettings nor KDE's kioslaverc)"
                             : "the desktop refused port " + std::to_string(target.port)),
                    base::LogLevel::warning);
                if (failureListener_)
                    failureListener_(why, target.port);
            }
            co_return;
        }
        co_await stop();
    };
    co_await enqueue(std::move(job));
}

base::Task<void> SystemProxyQueue::close() {
    // Set before queueing, so that pending apply() jobs skip their work; the closing job itself
    // does not look at it.
    closed_ = true;
    auto job = [this]() -> base::Task<void> { co_await stop(); };
    co_await enqueue(std::move(job));
}

SystemProxyQueue& systemProxyQueue() {
    // Never deleted, so the queue stays usable while static objects are destroyed at exit.
    static auto* queue = new SystemProxyQueue(std::make_shared<sysproxy::DesktopProxy>());
    return *queue;
}

}  // namespace velquin
