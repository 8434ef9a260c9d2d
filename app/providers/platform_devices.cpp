/*
 * Loads the device list into the notifier's state and removes devices from it. A sign-in or switch
 * of account, a build while signed in and a finished removal each schedule refresh(), which runs
 * load() through loadAndForget() and lets callers share one run. Raising generation_ on disposal
 * or account change marks work in progress as outdated; load() and revokeRun() check it through
 * current() before they write a result. When the service reports an ended session, both log the
 * account out and then clear the state.
 */
#include "app/providers/platform_devices.h"

#include "app/common/platform_account_api.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "base/delay.h"

namespace velquin {
namespace {

std::shared_ptr<PlatformAccountApi> apiOf(reactive::Ref& ref) {
    std::shared_ptr<PlatformService> service = ref.read(platformApiProvider);
    return std::make_shared<PlatformAccountApi>(service->api(), service);
}

// Yields once before refreshing, so build() can return its empty state before refresh() starts
// writing. The notifier may be disposed of in between, hence the mounted() test.
base::Task<void> later(std::shared_ptr<PlatformDevices> devices) {
    co_await base::delay(base::Millis(0));
    if (devices->mounted())
        co_await devices->refresh();
}

// refresh() is a plain function, not a coroutine, and needs a finished task to return when there
// is nothing to load.
base::Task<void> done() {
    co_return;
}

void scheduleRefresh(std::shared_ptr<PlatformDevices> devices) {
    base::Task<void> t = later(std::move(devices));
    t.detach();
}

}  // namespace

const reactive::NotifierProvider<PlatformDevices> platformDevicesProvider(
    "platformDevicesProvider");

PlatformDevicesState PlatformDevices::build(reactive::Ref& ref) {
    ref.onDispose([this] {
        ++generation_;
        if (cancel_)
            cancel_->cancel();
    });
    ref.listen<PlatformAccountState>(
        platformAccountProvider, [this](const std::optional<PlatformAccountState>& previous,
                                        const PlatformAccountState& next) {
            // No subscription gives no e-mail, so sign-in, sign-out and a switch between accounts
            // all show up as a difference, while other account changes leave the list alone.
            auto emailOf = [](const PlatformAccountState& s) {
                return s.subscription ? std::optional<std::string>(s.subscription->email)
                                      : std::nullopt;
            };
            const auto before = previous ? emailOf(*previous) : std::nullopt;
            const auto after = emailOf(next);
            if (before == after)
                return;
            ++generation_;
            if (cancel_)
                cancel_->cancel();
            // Drops the handle so the scheduled refresh() starts a load for the new account
            // instead of joining the old one.
            inFlight_.reset();
            setState({});
            if (after)
                scheduleRefresh(shared_from_this());
        });
    if (token())
        scheduleRefresh(shared_from_this());
    return {};
}

std::optional<std::string> PlatformDevices::token() {
    return ref().notifier(platformAccountProvider).token();
}

base::Task<void> PlatformDevices::refresh() {
    if (inFlight_)
        return inFlight_->get();
    const auto t = token();
    if (!t) {
        setState({});
        return done();
    }
    base::Shared<void> run(loadAndForget(shared_from_this(), *t, generation_));
    // A load that ended at once has already run its reset; keeping its handle would make later
    // refreshes join a finished run.
    if (!run.done())
        inFlight_ = run;
    return run.get();
}

base::Task<void> PlatformDevices::loadAndForget(Self self, std::string token, int64_t g) {
    co_await load(self, std::move(token), g);
    // An outdated run leaves inFlight_ alone, as it may already hold the next account's load.
    if (self->generation_ == g)
        self->inFlight_.reset();
}

base::Task<void> PlatformDevices::load(Self self, std::string token, int64_t g) {
    PlatformDevices& s = *self;
    {
        PlatformDevicesState st = s.state();
        st.loading = true;
        st.message.reset();
        s.setState(std::move(st));
    }
    s.cancel_.emplace();
    auto api = apiOf(s.ref());
    std::optional<PlatformApiException> apiError;
    std::optional<QString> otherError;
    try {
        PlatformDeviceSummary summary = co_await api->devices(token, s.cancel_->token());
        if (s.current(g)) {
            PlatformDevicesState st;
            st.summary = std::move(summary);
            st.loadedAt = base::Executor::current().clock().wallMillis();
            s.setState(std::move(st));
        }
        co_return;
    } catch (const PlatformApiException& e) {
        apiError = e;
    } catch (const std::exception& e) {
        otherError = QString::fromUtf8(e.what());
    }
    if (!s.current(g))
        co_return;
    if (apiError && apiError->sessionEnded()) {
        // The shared pointer keeps the account notifier alive until the logout has finished.
        auto account = s.ref().notifier(platformAccountProvider).shared_from_this();
        co_await account->logout(false);
        if (s.mounted())
            s.setState({});
        co_return;
    }
    // A failed load keeps the last good list with its loadedAt, so the time still tells how old
    // the list is; loading falls back to false.
    PlatformDevicesState st;
    st.summary = s.state().summary;
    st.revokingId = s.state().revokingId;
    st.loadedAt = s.state().loadedAt;
    // One of the two is set here: success returned inside the try, and each handler fills one.
    st.message = apiError ? apiError->message() : *otherError;
    s.setState(std::move(st));
}

base::Task<PlatformDeviceRemoval> PlatformDevices::revoke(int64_t id) {
    return revokeRun(shared_from_this(), id);
}

base::Task<PlatformDeviceRemoval> PlatformDevices::revokeRun(Self self, int64_t id) {
    PlatformDevices& s = *self;
    const auto token = s.token();
    // revokingId doubles as a lock: while device 7 is being removed, a call for device 9 gets
    // failed at once and sends nothing.
    if (!token || s.state().revokingId)
        co_return PlatformDeviceRemoval::failed;
    const int64_t g = s.generation_;
    {
        PlatformDevicesState st;
        st.summary = s.state().summary;
        st.loadedAt = s.state().loadedAt;
        st.revokingId = id;
        s.setState(std::move(st));
    }
    auto api = apiOf(s.ref());
    std::optional<PlatformApiException> apiError;
    try {
        // This source is separate from cancel_, so an account change that cancels a running load
        // doesn't cancel the removal.
        base::CancellationSource fresh;
        const base::CancellationToken cancel = fresh.token();
        co_await api->revokeDevice(*token, id, cancel);
    } catch (const PlatformApiException& e) {
        apiError = e;
    }
    if (!s.current(g))
        co_return PlatformDeviceRemoval::failed;
    if (!apiError) {
        PlatformDevicesState st;
        if (s.state().summary)
            st.summary = s.state().summary->without(id);
        st.loadedAt = s.state().loadedAt;
        s.setState(std::move(st));
        scheduleRefresh(self);
        co_return PlatformDeviceRemoval::removed;
    }
    if (apiError->sessionEnded()) {
        auto account = s.ref().notifier(platformAccountProvider).shared_from_this();
        co_await account->logout(false);
        if (s.mounted())
            s.setState({});
        co_return PlatformDeviceRemoval::failed;
    }
    PlatformDevicesState st;
    st.summary = s.state().summary;
    st.loadedAt = s.state().loadedAt;
    // The service doesn't know the device, so the shown list is outdated; the scheduled refresh
    // fetches it again, and the caller gets gone with no message set.
    if (apiError->code() == u"DEVICE_NOT_FOUND") {
        s.setState(std::move(st));
        scheduleRefresh(self);
        co_return PlatformDeviceRemoval::gone;
    }
    st.message = apiError->message();
    s.setState(std::move(st));
    co_return PlatformDeviceRemoval::failed;
}

}  // namespace velquin
