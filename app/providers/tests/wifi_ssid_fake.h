#pragma once
// Test support: a Wi-Fi name plug-in whose answers the test sets (as the native codes), with
// a request that can be held open.

#include <optional>
#include <string>

#include "app/providers/wifi_ssid_access.h"
#include "base/completer.h"

namespace velquin::testing {

class FakeWifiSsid final : public WifiSsidAccess {
public:
    base::Json checkCode = 1;
    base::Json requestCode = 1;
    // Thrown by the next request, when set.
    std::exception_ptr requestFailure;
    bool holdRequests = false;
    int checks = 0;
    int requests = 0;

    std::optional<std::string> ssid;
    std::exception_ptr ssidFailure;
    int reads = 0;
    // Reads wait for release() while set.
    bool holdReads = false;

    base::Task<std::optional<std::string>> getSsid() override {
        ++reads;
        std::optional<std::string> answer = ssid;
        std::exception_ptr failure = ssidFailure;
        if (holdReads) {
            base::Completer<void> wait;
            heldReads_.push_back(wait);
            co_await wait;
        }
        if (failure)
            std::rethrow_exception(failure);
        co_return answer;
    }
    base::Task<WifiSsidPermission> checkPermission() override {
        ++checks;
        co_return decodePermission(checkCode);
    }
    base::Task<WifiSsidPermission> requestPermission() override {
        ++requests;
        if (holdRequests) {
            base::Completer<void> wait;
            heldRequests_.push_back(wait);
            co_await wait;
        }
        if (requestFailure)
            std::rethrow_exception(std::exchange(requestFailure, nullptr));
        co_return decodePermission(requestCode);
    }

    // Lets the oldest (or the newest) held read go on.
    void releaseRead(bool newest = false) {
        auto it = newest ? heldReads_.end() - 1 : heldReads_.begin();
        auto next = *it;
        heldReads_.erase(it);
        next.complete();
    }
    void releaseRequests() {
        auto held = std::move(heldRequests_);
        for (auto& h : held)
            h.complete();
    }

private:
    std::vector<base::Completer<void>> heldReads_;
    std::vector<base::Completer<void>> heldRequests_;
};

}  // namespace velquin::testing
