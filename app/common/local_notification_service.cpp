/*
 * Shows notifications through the system's facility and brings clicks on them back to the UI
 * thread. Calls that may block or throw run on a worker, which turns an exception into a plain
 * result. Showing, asking for the launch payload and requesting permission first await one shared
 * initialisation and act on its outcome. Clicks travel the other way: the facility's callback
 * posts to the executor that was current at construction, and the posted job publishes the
 * payload. Callback and service meet in a link object that the destructor empties.
 */
#include "app/common/local_notification_service.h"

#include "base/executor.h"
#include "base/worker.h"

#ifndef VELQUIN_TOAST_APP_ID
#define VELQUIN_TOAST_APP_ID "test.velquin.vpn"
#endif
#ifndef VELQUIN_TOAST_ACTIVATOR_GUID
#define VELQUIN_TOAST_ACTIVATOR_GUID "5b0c6a52-9c1e-4f4e-8d4e-2f6a3b7c9d10"
#endif

namespace velquin {

// What the facility's thread needs to hand a click to the UI thread.
struct LocalNotificationService::Link {
    base::Executor* executor = nullptr;
    // Tells whether the raw executor pointer may still be used; the callback checks it before
    // posting.
    std::shared_ptr<const bool> executorAlive;
    LocalNotificationService* service = nullptr;  // read and cleared on the UI thread only
};

platform::LocalNotificationSettings LocalNotificationService::buildSettings() {
    platform::LocalNotificationSettings s;
    s.appName = kAppName;
    s.appUserModelId = VELQUIN_TOAST_APP_ID;
    s.activatorGuid = VELQUIN_TOAST_ACTIVATOR_GUID;
    return s;
}

LocalNotificationService::LocalNotificationService(
    std::shared_ptr<platform::LocalNotifications> facility,
    platform::LocalNotificationSettings settings)
    : facility_(std::move(facility)),
      settings_(std::move(settings)),
      link_(std::make_shared<Link>()) {
    // Clicks are delivered on whichever executor is current here, so the constructing thread
    // decides where taps are published.
    link_->executor = &base::Executor::current();
    link_->executorAlive = link_->executor->liveness();
    link_->service = this;
}

LocalNotificationService::~LocalNotificationService() {
    // A job that is running or posted may reach the link through its own pointer, so letting go of
    // link_ is not enough: the null tells it that the service is gone.
    link_->service = nullptr;
}

LocalNotificationService& LocalNotificationService::instance() {
    // Lives until exit: the facility may still report clicks while the app shuts down.
    static auto* service = new LocalNotificationService(platform::makeSystemLocalNotifications());
    return *service;
}

// The multiplication wraps modulo 2^32, as FNV needs. An empty id skips the loop and gives
// 2166136261 - 2147483648 = 18652613. Two different ids can share a number.
uint32_t LocalNotificationService::notificationIdOf(const std::string& id) {
    // FNV-1a, kept to 31 bits: toast ids are signed on some systems.
    uint32_t hash = 2166136261u;
    for (unsigned char c : id) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash & 0x7fffffffu;
}

base::Task<void> LocalNotificationService::initialize() {
    // A caller that arrives while the run is still going finds it valid and joins it; a failed run
    // is not started again.
    if (!initialization_.valid())
        initialization_ = base::Shared<void>(initializeRun(this));
    return initialization_.get();
}

base::Task<void> LocalNotificationService::initializeRun(LocalNotificationService* self) {
    // Weak, so that the callback kept by the facility does not hold the link alive after the
    // service.
    std::weak_ptr<Link> weak = self->link_;
    platform::LocalNotifications::OnResponse onResponse =
        [weak](std::optional<std::string> payload) {
            auto link = weak.lock();
            if (!link || !*link->executorAlive || !payload || payload->empty())
                return;
            link->executor->post([weak, payload = std::move(*payload)] {
                // Checked again here, because the service may be destroyed between the post and
                // this job.
                if (auto l = weak.lock(); l && l->service != nullptr)
                    l->service->taps_.publish(payload);
            });
        };
    // Takes copies of what it needs, so the worker does not touch the service; the outcome comes
    // back as the return value.
    auto start = [facility = self->facility_, settings = self->settings_,
                  onResponse = std::move(onResponse)] {
        try {
            facility->initialize(settings, onResponse);
            return true;
        } catch (...) {
            return false;
        }
    };
    const bool available = co_await base::onWorker(std::move(start));
    self->available_ = available;
}

base::Task<void> LocalNotificationService::show(PlatformNotificationItem item) {
    std::function<base::Task<void>()> job = [this, item = std::move(item)] {
        return showNow(item);
    };
    co_await shows_.run<void>(std::move(job));
}

base::Task<void> LocalNotificationService::showNow(const PlatformNotificationItem& item) {
    co_await initialize();
    if (!available_)
        co_return;
    platform::LocalNotificationContent content;
    content.id = notificationIdOf(item.id);
    content.title = item.title;
    // The summary wins when there is one; the item's text is the fallback.
    content.body = item.summary.empty() ? item.contentText : item.summary;
    // The full id and not its number, so a tap names exactly one item even where two numbers
    // agree.
    content.payload = item.id;
    auto showIt = [facility = facility_, content = std::move(content)] {
        try {
            facility->show(content);
        } catch (...) {
            // This notification is dropped; the next one may show.
        }
    };
    co_await base::onWorker(std::move(showIt));
}

base::Task<std::optional<std::string>> LocalNotificationService::initialPayload() {
    co_await initialize();
    if (!available_)
        co_return std::nullopt;
    auto ask = [facility = facility_]() -> std::optional<std::string> {
        try {
            if (auto response = facility->launchResponse())
                return *response;
        } catch (...) {
        }
        return std::nullopt;
    };
    co_return co_await base::onWorker(std::move(ask));
}

base::Task<bool> LocalNotificationService::requestPermission() {
    co_await initialize();
    // Makes no request of its own to the facility: the answer is whether it started.
    co_return available_;
}

}  // namespace velquin
