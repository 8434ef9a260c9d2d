#include "app/core/core_rpc_client.h"

#include <fstream>
#include <sstream>

#include "app/common/util/print.h"
#include "app/core/core_method_exception.h"
#include "base/executor.h"
#include "base/timeout.h"
#include "base/worker.h"

namespace velquin {
namespace {

nlohmann::json toPlainJson(const base::Json& value) {
    return nlohmann::json::parse(base::dumpCompact(value));
}

CoreMethodException coreError(const char* code, const std::string& message,
                              std::optional<nlohmann::json> details = std::nullopt) {
    return CoreMethodException(QString::fromUtf8(code), QString::fromStdString(message),
                               std::move(details));
}

base::TimePoint now() {
    return base::Executor::current().clock().now();
}

// Which result converters run in the worker; nothing sends "connection.list" yet, the one
// method that would have one.
base::Json withResultModel(CoreMethod, base::Json object) {
    return object;
}

base::Json readSpilledResponse(const std::string& path, CoreMethod method) {
    auto removeQuietly = [&] {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    };
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            throw std::runtime_error("cannot read " + path);
        }
        std::stringstream buffer;
        buffer << in.rdbuf();
        base::Json value = decodeCoreFrame(buffer.str());
        value = withResultModel(method, std::move(value));
        in.close();
        removeQuietly();
        return value;
    } catch (...) {
        removeQuietly();
        throw;
    }
}

void discardSpilledFile(const base::Json& value, const std::filesystem::path& homeDir) {
    if (!value.is_string()) {
        return;
    }
    std::string path = value.get<std::string>();
    if (!isCoreSpillPath(path, homeDir)) {
        return;
    }
    base::onWorker([path] {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }).detach();
}

}  // namespace

base::Task<CoreMethodResponse> resolveSpilledResponse(CoreMethodResponse response,
                                                      CoreMethod method,
                                                      std::filesystem::path homeDir) {
    if (!response.file) {
        co_return response;
    }
    std::string path = *response.file;
    if (!isCoreSpillPath(path, homeDir)) {
        CoreMethodResponse out;
        out.id = response.id;
        out.error = CoreMethodError{
            "spill_error", "Core answered with a file outside its spill directory: " + path, {}};
        co_return out;
    }
    try {
        auto job = [path, method] { return readSpilledResponse(path, method); };
        base::Json object = co_await base::onWorker(std::move(job));
        CoreMethodResponse read = CoreMethodResponse::fromJson(object);
        read.id = response.id;
        read.file.reset();
        co_return read;
    } catch (const std::exception& e) {
        CoreMethodResponse out;
        out.id = response.id;
        out.error = CoreMethodError{"spill_error", e.what(), {}};
        co_return out;
    }
}

void discardSpilledResponse(const CoreMethodResponse& response,
                            const std::filesystem::path& homeDir) {
    if (response.file) {
        discardSpilledFile(base::Json(*response.file), homeDir);
    }
    discardSpilledFile(response.result, homeDir);
}

CoreRpcClient::CoreRpcClient(DesktopCoreTransportBinding& binding, std::filesystem::path homeDir,
                             std::function<void(const base::Json&)> onCoreCall)
    : binding_(binding),
      homeDir_(std::move(homeDir)),
      onCoreCall_(std::move(onCoreCall)),
      lastActivity_(now()),
      lastFrame_(lastActivity_) {
    frames_ = binding_.frames().listen([this](const std::string& bytes) { handleFrame(bytes); });
    events_ = binding_.events().listen(
        [this](const DesktopTransportEvent& event) { handleTransportEvent(event); });
}

CoreRpcClient::~CoreRpcClient() {
    *alive_ = false;
    frames_.cancel();
    events_.cancel();
    failPending(coreError("transport_disconnected", "Core RPC client is closed"));
}

base::Task<base::Json> CoreRpcClient::invoke(base::Json arguments, CoreMethod method,
                                             std::optional<base::Millis> timeout) {
    if (closing_.valid()) {
        throw coreError("transport_disconnected", "Core RPC client is closed");
    }
    uint64_t id = ++counter_;
    base::Completer<base::Json> waiter;
    pending_.emplace(id, Pending{waiter, method});
    const base::Millis t = timeout.value_or(kDefaultTimeout);
    const base::TimePoint started = now();
    auto alive = alive_;
    std::string wire(wireName(method));

    try {
        if (!binding_.canSend()) {
            // Whichever comes first: the connection, or a transport event failing the waiter.
            base::Completer<bool> race;
            auto connectWait = [](DesktopCoreTransportBinding& binding, base::Millis limit,
                                  base::Completer<bool> race) -> base::Task<void> {
                try {
                    co_await binding.waitUntilConnected(limit);
                    race.complete(true);
                } catch (...) {
                    race.fail(std::current_exception());
                }
            };
            auto waiterDone = [](base::Completer<base::Json> w,
                                 base::Completer<bool> race) -> base::Task<void> {
                try {
                    co_await w;
                } catch (...) {
                }
                race.complete(false);
            };
            connectWait(binding_, std::min(kConnectWait, t), race).detach();
            waiterDone(waiter, race).detach();
            co_await race;
        }
        if (waiter.isCompleted()) {
            co_return co_await waiter;
        }
        if (now() - started >= t) {
            throw CoreTimeoutError(method);
        }
        CoreMethodCall call{std::to_string(id), method, std::move(arguments)};
        binding_.send(encodeCoreCall(call));
        co_return co_await awaitResponse(waiter, started, t, method);
    } catch (...) {
        auto error = std::current_exception();
        if (!*alive) {
            throw;
        }
        auto elapsed = std::chrono::duration_cast<base::Millis>(now() - started).count();
        if (isTimeoutError(error)) {
            commonPrint.log(
                "Core method " + wire + " timed out after " + std::to_string(elapsed) + "ms",
                base::LogLevel::warning);
            removePending(id);
            try {
                std::rethrow_exception(error);
            } catch (const CoreTimeoutError&) {
                throw;
            } catch (const base::TimeoutException&) {
                throw CoreTimeoutError(method);
            }
        }
        try {
            std::rethrow_exception(error);
        } catch (const CoreMethodException&) {
            pending_.erase(id);
            throw;
        } catch (const std::exception& e) {
            removePending(id);
            throw coreError("transport_error", "Unable to send " + wire + " to Core",
                            nlohmann::json(std::string(e.what())));
        }
    }
}

base::Task<base::Json> CoreRpcClient::awaitResponse(base::Completer<base::Json> waiter,
                                                    base::TimePoint started, base::Millis t,
                                                    CoreMethod method) {
    using std::chrono::duration_cast;
    const base::Millis hardDeadline = std::min(t * 3, t + base::Millis(30000));
    for (;;) {
        base::TimePoint current = now();
        auto sinceActivity = duration_cast<base::Millis>(current - lastActivity_);
        auto sinceStart = duration_cast<base::Millis>(current - started);
        base::Millis quiet = t - std::min(sinceActivity, sinceStart);
        base::Millis left = hardDeadline - sinceStart;
        base::Millis wait = std::min(quiet, left);
        if (wait.count() < 1) {
            throw CoreTimeoutError(method);
        }
        try {
            co_return co_await base::withTimeout(waiter.task(), wait);
        } catch (const base::TimeoutException&) {
            // The inactivity window may have moved on: look again.
        }
    }
}

void CoreRpcClient::handleFrame(const std::string& bytes) {
    lastFrame_ = now();
    try {
        base::Json object = decodeCoreFrame(bytes);
        if (object.contains("method")) {
            CoreMethodCall call = CoreMethodCall::fromJson(object);
            if (call.method != CoreMethod::message) {
                commonPrint.log(
                    "Unknown core callback method: " + std::string(wireName(call.method)),
                    base::LogLevel::warning);
                return;
            }
            // Calls from the core are never answered.
            if (onCoreCall_) {
                onCoreCall_(call.arguments);
            }
            return;
        }
        handleResponse(CoreMethodResponse::fromJson(object));
    } catch (const std::exception& e) {
        commonPrint.log(std::string("Failed to parse transport data: ") + e.what(),
                        base::LogLevel::error);
    }
}

void CoreRpcClient::handleResponse(CoreMethodResponse response) {
    lastActivity_ = now();
    std::optional<Pending> entry;
    if (response.id) {
        try {
            uint64_t id = std::stoull(*response.id);
            if (std::to_string(id) == *response.id) {
                auto it = pending_.find(id);
                if (it != pending_.end()) {
                    entry = it->second;
                    pending_.erase(it);
                }
            }
        } catch (const std::exception&) {
        }
    }
    if (!entry || entry->waiter.isCompleted()) {
        discardSpilledResponse(response, homeDir_);
        return;
    }
    if (!response.file) {
        if (response.error) {
            entry->waiter.fail(CoreMethodException(
                QString::fromStdString(response.error->code),
                QString::fromStdString(response.error->message),
                response.error->details.is_null()
                    ? std::nullopt
                    : std::optional<nlohmann::json>(toPlainJson(response.error->details))));
        } else {
            entry->waiter.complete(response.result);
        }
        return;
    }
    completeFromSpill(std::move(response), *entry).detach();
}

base::Task<void> CoreRpcClient::completeFromSpill(CoreMethodResponse response, Pending entry) {
    CoreMethodResponse resolved =
        co_await resolveSpilledResponse(std::move(response), entry.method, homeDir_);
    if (entry.waiter.isCompleted()) {
        co_return;
    }
    if (resolved.error) {
        entry.waiter.fail(CoreMethodException(
            QString::fromStdString(resolved.error->code),
            QString::fromStdString(resolved.error->message),
            resolved.error->details.is_null()
                ? std::nullopt
                : std::optional<nlohmann::json>(toPlainJson(resolved.error->details))));
    } else {
        entry.waiter.complete(resolved.result);
    }
}

void CoreRpcClient::handleTransportEvent(const DesktopTransportEvent& event) {
    if (std::holds_alternative<TransportDisconnected>(event)) {
        failPending(coreError("transport_disconnected", "Core transport disconnected"));
    } else if (const auto* failed = std::get_if<TransportFailed>(&event)) {
        failPending(coreError("transport_error", "Core transport failed",
                              nlohmann::json(describeError(failed->error))));
    }
}

void CoreRpcClient::failPending(const CoreMethodException& error) {
    auto taken = std::move(pending_);
    pending_.clear();
    for (auto& [id, entry] : taken) {
        if (!entry.waiter.isCompleted()) {
            entry.waiter.fail(error);
        }
    }
}

void CoreRpcClient::removePending(uint64_t id) {
    auto it = pending_.find(id);
    if (it == pending_.end()) {
        return;
    }
    base::Completer<base::Json> removed = it->second.waiter;
    pending_.erase(it);
    // Nothing may stay waiting on the slot.
    if (!removed.isCompleted()) {
        removed.complete(base::Json());
    }
}

base::Task<void> CoreRpcClient::close() {
    if (!closing_.valid()) {
        failPending(coreError("transport_disconnected", "Core RPC client is closed"));
        frames_.cancel();
        events_.cancel();
        auto done = []() -> base::Task<void> { co_return; };
        closing_ = base::Shared<void>(done());
    }
    co_await closing_.get();
}

}  // namespace velquin
