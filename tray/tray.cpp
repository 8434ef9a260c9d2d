#include "tray/tray.h"

#include <exception>
#include <utility>

#include "platform/executable_path.h"

namespace velquin {
namespace {

using base::Json;

// Runs one queued job: waits for the previous one however it ended, and ends this turn
// however the job ends, so a failure never stops the queue.
template <class Job>
base::Task<void> runTurn(base::Completer<void> previous, base::Completer<void> mine, Job job) {
    co_await previous;
    std::exception_ptr failure;
    try {
        co_await job();
    } catch (...) {
        failure = std::current_exception();
    }
    mine.complete();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace

Tray::Environment Tray::defaultEnvironment() {
    std::filesystem::path exe = platform::executablePath();
    return {exe.stem().string(), exe.parent_path() / "data" / kHostAssetsFolder};
}

Tray& Tray::instance() {
    static Tray tray(engine::ChannelMessenger::instance(), defaultEnvironment());
    return tray;
}

Tray::Tray(engine::ChannelMessenger& messenger, Environment environment)
    : channel_(kChannel, messenger), environment_(std::move(environment)) {
    tail_.complete();
    channel_.setMethodCallHandler(
        [this](const std::string& method, const Json& arguments) -> base::Task<Json> {
            onPlatformCall(method, arguments);
            co_return nullptr;
        });
}

Tray::~Tray() {
    channel_.setMethodCallHandler(nullptr);
}

Tray::Turn Tray::enqueue() {
    base::Completer<void> previous = tail_;
    base::Completer<void> mine;
    tail_ = mine;
    return {previous, mine};
}

base::Task<void> Tray::show(TraySpec spec) {
    Turn turn = enqueue();
    auto job = [this, spec = std::move(spec)]() { return showJob(spec); };
    co_await runTurn(turn.previous, turn.mine, job);
}

base::Task<void> Tray::hide() {
    Turn turn = enqueue();
    auto job = [this] { return hideJob(); };
    co_await runTurn(turn.previous, turn.mine, job);
}

base::Task<void> Tray::openMenu() {
    Turn turn = enqueue();
    auto job = [this] { return openMenuJob(); };
    co_await runTurn(turn.previous, turn.mine, job);
}

Json Tray::resolveIcon(const TrayIcon& icon) const {
    std::filesystem::path path = environment_.assetRoot;
    path /= std::filesystem::path(icon.asset).relative_path();
    return Json::object({{"isTemplate", icon.isTemplate},
                         {"size", icon.size},
                         {"position", "leading"},
                         {"path", path.make_preferred().string()}});
}

base::Task<void> Tray::showJob(TraySpec spec) {
    EncodedTray encoded = TrayCodec::encode(spec);
    if (visible_ && lastSignature_ == encoded.signature) {
        // Same look: only the actions may have changed.
        items_ = std::move(encoded.items);
        co_return;
    }
    Json args = Json::object({{"id", environment_.stableId},
                              {"icon", resolveIcon(spec.icon)},
                              {"toolTip", encoded.toolTip.toStdString()},
                              {"title", title_},
                              {"menu", encoded.menu}});
    Json answer = co_await channel_.invokeMethod("show", std::move(args));
    if (answer == Json(true)) {
        items_ = std::move(encoded.items);
        lastSignature_ = std::move(encoded.signature);
        visible_ = true;
    } else {
        lastSignature_.reset();
    }
}

base::Task<void> Tray::hideJob() {
    items_.clear();
    lastSignature_.reset();
    title_.clear();
    if (!visible_) {
        co_return;
    }
    visible_ = false;
    co_await channel_.invokeMethod("hide");
}

base::Task<void> Tray::openMenuJob() {
    if (visible_) {
        co_await channel_.invokeMethod("openMenu");
    }
}

void Tray::onPlatformCall(const std::string& method, const Json& arguments) {
    if (method == "onIconActivated") {
        events_.publish(TrayIconActivated{});
    } else if (method == "onMenuRequested") {
        events_.publish(TrayMenuRequested{});
    } else if (method == "onMenuItemSelected") {
        const Json* id = base::findMember(arguments, "id");
        if (id == nullptr || !id->is_number_integer()) {
            return;
        }
        auto it = items_.find(id->get<int64_t>());
        if (it == items_.end() || std::holds_alternative<TrayMenuSeparator>(it->second)) {
            return;
        }
        // A copy: the action may lead to a new spec replacing the table.
        TrayMenuItem item = it->second;
        if (auto* action = std::get_if<TrayMenuAction>(&item)) {
            if (action->onSelect) {
                action->onSelect();
            }
        } else if (auto* box = std::get_if<TrayMenuCheckbox>(&item); box && box->onChange) {
            box->onChange();
        }
        events_.publish(TrayMenuItemSelected{});
    }
}

}  // namespace velquin
