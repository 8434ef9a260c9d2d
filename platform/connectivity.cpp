/*
 * Turns connectivity kinds and raw network-name bytes into text, and carries native reports from
 * the reporting thread to the thread that made the monitor. A report enters the listener set in
 * the ConnectivityMonitor constructor, is posted to that thread's executor and is published on
 * results_ there. The shared Link ties the two sides together, and weak pointers to it let late
 * reports lapse once the monitor is gone.
 */
#include "platform/connectivity.h"

#include "base/executor.h"

namespace platform {

std::string toString(ConnectivityResult result) {
    // Stays in place for a value outside the enumerators, as the switch has no default.
    std::string_view name = "other";
    switch (result) {
        case ConnectivityResult::bluetooth:
            name = "bluetooth";
            break;
        case ConnectivityResult::wifi:
            name = "wifi";
            break;
        case ConnectivityResult::ethernet:
            name = "ethernet";
            break;
        case ConnectivityResult::mobile:
            name = "mobile";
            break;
        case ConnectivityResult::none:
            name = "none";
            break;
        case ConnectivityResult::vpn:
            name = "vpn";
            break;
        case ConnectivityResult::other:
            name = "other";
            break;
    }
    return "ConnectivityResult." + std::string(name);
}

std::string toString(const ConnectivityResults& results) {
    std::string text = "[";
    for (size_t i = 0; i < results.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += toString(results[i]);
    }
    return text + "]";
}

std::string utf8WithReplacements(std::string_view bytes) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        size_t length = 0;
        uint32_t low = 0;  // the smallest code point of that length: no overlong forms
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        // C0 and C1 could only start overlong forms and F5 upwards would pass U+10FFFF, so they
        // keep length 0, as stray continuation bytes do.
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            low = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            low = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            low = 0x10000;
        }
        bool valid = length > 0 && i + length <= bytes.size();
        // The mask keeps the lead byte's payload bits: for C3 A9, C3 & 1F gives 3, then (3 << 6) |
        // 29 gives E9 (all hex).
        uint32_t cp = length > 0 ? (b & (0x7F >> length)) : 0;
        for (size_t k = 1; valid && k < length; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            valid = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        valid = valid && cp >= low && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (valid) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out += kReplacement;
            // Only one byte is skipped, so decoding resumes at the very next one: a cut-off E2 82
            // at the end yields two replacements.
            ++i;
        }
    }
    return out;
}

void FakeConnectivity::listen(std::function<void(ConnectivityResults)> onResults) {
    // The listener runs under this lock here and in report(), so listen() returns only after a
    // running call has ended. A listener must not call back into this object, as the mutex is not
    // recursive.
    std::lock_guard lock(mutex_);
    listener_ = std::move(onResults);
    if (listener_ && current_)
        listener_(*current_);
}

ConnectivityResults FakeConnectivity::check() {
    std::lock_guard lock(mutex_);
    if (!current_)
        throw NetworkInfoUnavailable("no connectivity reported yet");
    return *current_;
}

void FakeConnectivity::report(ConnectivityResults results) {
    std::lock_guard lock(mutex_);
    current_ = results;
    if (listener_)
        listener_(std::move(results));
}

bool FakeConnectivity::listening() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(listener_);
}

struct ConnectivityMonitor::Link {
    base::Executor* executor = nullptr;
    std::shared_ptr<const bool> executorAlive;
    ConnectivityMonitor* monitor = nullptr;  // read and cleared on the UI thread only
};

ConnectivityMonitor::ConnectivityMonitor(std::shared_ptr<ConnectivityNative> native)
    : native_(std::move(native)), link_(std::make_shared<Link>()) {
    link_->executor = &base::Executor::current();
    link_->executorAlive = link_->executor->liveness();
    // Link is filled in before listen(), which may report at once, as FakeConnectivity does.
    link_->monitor = this;
    std::weak_ptr<Link> weak = link_;
    native_->listen([weak](ConnectivityResults results) {
        auto link = weak.lock();
        if (!link || !*link->executorAlive)
            return;
        link->executor->post([weak, results = std::move(results)] {
            // Checked again on the UI thread, because the monitor may have been destroyed while
            // the task was queued.
            if (auto l = weak.lock(); l && l->monitor != nullptr)
                l->monitor->results_.publish(results);
        });
    });
}

ConnectivityMonitor::~ConnectivityMonitor() {
    // Listening stops first, so no new task is posted; tasks already queued then find no Link or a
    // null monitor.
    native_->listen({});
    link_->monitor = nullptr;
}

}  // namespace platform
