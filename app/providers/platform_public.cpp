/*
 * Loads the registration options as JSON for a shared config state, reads the about channels from
 * the same call for a provider of their own, and preloads options and plans together. The config
 * notifier loads once for each build and again on refresh(), with a generation number deciding
 * whether an answer may still set the state. Callers share a running load through its handle and,
 * unlike the state, always receive that load's own result or exception.
 */
#include "app/providers/platform_public.h"

#include "app/common/platform_account_api.h"
#include "app/providers/platform.h"
#include "app/providers/platform_plans.h"
#include "app/providers/read_async.h"
#include "base/delay.h"

namespace velquin {
namespace {

// Reads without watching, because it runs inside loads, after the build; the watch in build() is
// what follows a changed service.
std::shared_ptr<PlatformAccountApi> apiOf(reactive::Ref& ref) {
    std::shared_ptr<PlatformService> service = ref.read(platformApiProvider);
    return std::make_shared<PlatformAccountApi>(service->api(), service);
}

base::Task<void> aboutChannels(std::shared_ptr<PlatformAccountApi> api,
                               std::shared_ptr<base::CancellationSource> cancel,
                               reactive::AsyncResolver<std::vector<PlatformAboutChannel>> out) {
    try {
        const base::Json data = co_await api->registrationOptions(cancel->token());
        // A reply without the member is parsed as a null value rather than rejected.
        const base::Json* list = base::findMember(data, "about_channels");
        out.resolve(PlatformAboutChannel::parseList(list ? *list : base::Json()));
    } catch (...) {
        out.reject(std::current_exception());
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// GCC 12 misreads the empty optional of an error without earlier data as uninitialised
// (goes with GCC 12).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// Holds no earlier data, so setting it over loaded options would discard them; refreshRun()
// therefore uses it only when there were none.
reactive::AsyncValue<base::Json> errorValue(std::exception_ptr error) {
    return reactive::AsyncValue<base::Json>::error(std::move(error), std::nullopt);
}
reactive::AsyncValue<base::Json> loadingValue() {
    return reactive::AsyncValue<base::Json>::loading(std::nullopt);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace

const reactive::NotifierProvider<PlatformPublicConfig> platformPublicConfigProvider(
    "platformPublicConfigProvider");

const reactive::AsyncProvider<std::vector<PlatformAboutChannel>> platformAboutChannelsProvider(
    "platformAboutChannelsProvider",
    [](reactive::Ref& ref, reactive::AsyncResolver<std::vector<PlatformAboutChannel>> out) {
        std::shared_ptr<PlatformService> service = ref.watch(platformApiProvider);
        // Without a configured service the list resolves empty and no request is sent.
        if (!service->api().configured()) {
            out.resolve({});
            return;
        }
        auto cancel = std::make_shared<base::CancellationSource>();
        // The hook and the coroutine share ownership of the source, so it stays valid for
        // whichever of them ends last.
        ref.onDispose([cancel] { cancel->cancel(); });
        base::Task<void> run = aboutChannels(
            std::make_shared<PlatformAccountApi>(service->api(), service), cancel, out);
        run.detach();
    });

reactive::AsyncValue<base::Json> PlatformPublicConfig::build(reactive::Ref& ref) {
    ref.watch(platformApiProvider);
    const int64_t g = ++generation_;
    // A refresh begun before this build must not be joined by later callers; the new generation
    // also keeps its answer out of the state.
    refreshing_.reset();
    building_ = base::Shared<base::Json>(initial(shared_from_this(), g));
    return loadingValue();
}

base::Task<base::Json> PlatformPublicConfig::load(Self self) {
    auto api = apiOf(self->ref());
    // Nothing cancels this source; a load that has been superseded runs to its end and is dropped
    // by the generation check.
    base::CancellationSource cancel;
    co_return co_await api->registrationOptions(cancel.token());
}

base::Task<base::Json> PlatformPublicConfig::initial(Self self, int64_t g) {
    // Let the build finish before the answer may set the state.
    co_await base::delay(base::Millis(0));
    std::exception_ptr failure;
    base::Json data;
    try {
        data = co_await load(self);
    } catch (...) {
        failure = std::current_exception();
    }
    // After a rebuild, building_ holds the newer run's handle, so an outdated run must not reset
    // it.
    if (self->mounted() && self->generation_ == g) {
        self->building_.reset();
        self->setState(failure ? errorValue(failure)
                               : reactive::AsyncValue<base::Json>::data(data));
    }
    // The state already has the failure; rethrowing passes it to callers who joined through
    // refresh().
    if (failure)
        std::rethrow_exception(failure);
    co_return data;
}

base::Task<base::Json> PlatformPublicConfig::refresh() {
    if (state().isLoading() && building_)
        return building_->get();
    if (refreshing_)
        return refreshing_->get();
    base::Shared<base::Json> run(refreshRun(shared_from_this()));
    // A run that is already done has passed its own reset of refreshing_, so storing it would hand
    // its old result to every later refresh.
    if (!run.done())
        refreshing_ = run;
    return run.get();
}

base::Task<base::Json> PlatformPublicConfig::refreshRun(Self self) {
    const bool hadData = self->state().valueOrNull().has_value();
    const int64_t g = ++self->generation_;
    std::exception_ptr failure;
    base::Json data;
    try {
        data = co_await load(self);
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared on failure too, so the next call starts a new request instead of repeating the
    // stored exception.
    if (self->generation_ == g)
        self->refreshing_.reset();
    if (self->mounted() && self->generation_ == g) {
        if (!failure)
            self->setState(reactive::AsyncValue<base::Json>::data(data));
        else if (!hadData)
            self->setState(errorValue(failure));
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return data;
}

// The container is held by reference across the awaits, so it must outlive this task. Each load
// has its own try block: failed options do not stop the wait for the plans, and neither failure
// reaches the caller.
base::Task<void> preloadPlatformData(reactive::Container& container) {
    if (!container.read(platformConfiguredProvider))
        co_return;
    // Both loads start before either is awaited.
    auto options = container.notifier(platformPublicConfigProvider).refresh();
    auto plans = readAsync(container, platformPlansProvider);
    try {
        co_await std::move(options);
    } catch (...) {
        // The screens load again when they need the options.
    }
    try {
        co_await std::move(plans);
    } catch (...) {
        // The store reloads the plans when it is opened.
    }
}

}  // namespace velquin
