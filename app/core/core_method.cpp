#include "app/core/core_method.h"

#include <array>
#include <unordered_map>

#include "app/core/core_method_exception.h"
#include "base/timeout.h"

namespace velquin {
namespace {

constexpr std::array<std::string_view, kCoreMethodCount> kWireNames = {
    "core.init",
    "core.initialized",
    "core.gc",
    "core.memory",
    "core.crash",
    "config.setup",
    "config.update",
    "config.validate",
    "config.decrypt",
    "config.read",
    "profile.base",
    "profile.outbounds",
    "profile.build",
    "profile.clearEffect",
    "proxy.list",
    "proxy.select",
    "proxy.definition",
    "proxy.testDelay",
    "proxy.validate",
    "proxy.convert",
    "shareLink.encode",
    "shareLink.decode",
    "filter.validate",
    "provider.list",
    "provider.get",
    "provider.update",
    "provider.sideLoad",
    "ruleSet.dump",
    "ruleSet.compile",
    "geo.update",
    "traffic.current",
    "traffic.total",
    "traffic.reset",
    "connection.list",
    "connection.count",
    "connection.close",
    "connection.closeAll",
    "connection.reset",
    "dns.clearCache",
    "network.changed",
    "log.start",
    "log.stop",
    "listener.start",
    "listener.stop",
    "route.watch",
    "route.check",
    "probe.outboundIp",
    "probe.services",
    "mitm.certificate",
    "mitm.generateCertificate",
    "mitm.validate",
    "mitm.issueCertificate",
    "mitm.runScript",
    "mitm.exchanges",
    "mitm.exchange",
    "mitm.body",
    "message",
};

std::optional<std::string> optionalText(const base::Json& object, const char* key) {
    const base::Json* v = base::findMember(object, key);
    if (v == nullptr || v->is_null()) {
        return std::nullopt;
    }
    if (!v->is_string()) {
        throw JsonTypeError(std::string("\"") + key + "\" is not a text");
    }
    return v->get<std::string>();
}

std::string requiredText(const base::Json& object, const char* key) {
    const base::Json* v = base::findMember(object, key);
    if (v == nullptr || !v->is_string()) {
        throw JsonTypeError(std::string("\"") + key + "\" is not a text");
    }
    return v->get<std::string>();
}

base::Json memberOrNull(const base::Json& object, const char* key) {
    const base::Json* v = base::findMember(object, key);
    return v == nullptr ? base::Json() : *v;
}

}  // namespace

std::string_view wireName(CoreMethod method) {
    return kWireNames.at(static_cast<size_t>(method));
}

InvalidArgumentError::InvalidArgumentError(std::string name, std::string message,
                                           std::string invalidValue)
    : std::invalid_argument("Invalid argument (" + name + "): " + message + ": \"" + invalidValue +
                            "\""),
      name_(std::move(name)),
      invalidValue_(std::move(invalidValue)) {}

CoreMethod coreMethodFromWireName(std::string_view name) {
    static const auto* table = [] {
        auto* map = new std::unordered_map<std::string_view, CoreMethod>();
        for (int i = 0; i < kCoreMethodCount; ++i) {
            map->emplace(kWireNames[static_cast<size_t>(i)], static_cast<CoreMethod>(i));
        }
        return map;
    }();
    auto it = table->find(name);
    if (it == table->end()) {
        throw InvalidArgumentError("name", "Unknown Core method", std::string(name));
    }
    return it->second;
}

base::Json CoreMethodCall::toJson() const {
    base::Json out = base::Json::object();
    if (id) {
        out["id"] = *id;
    }
    out["method"] = std::string(wireName(method));
    out["arguments"] = arguments;
    return out;
}

CoreMethodCall CoreMethodCall::fromJson(const base::Json& json) {
    CoreMethodCall call;
    call.id = optionalText(json, "id");
    call.method = coreMethodFromWireName(requiredText(json, "method"));
    call.arguments = memberOrNull(json, "arguments");
    return call;
}

base::Json CoreMethodError::toJson() const {
    return base::Json{{"code", code}, {"message", message}, {"details", details}};
}

CoreMethodError CoreMethodError::fromJson(const base::Json& json) {
    return CoreMethodError{requiredText(json, "code"), requiredText(json, "message"),
                           memberOrNull(json, "details")};
}

base::Json CoreMethodResponse::toJson() const {
    base::Json out = base::Json::object();
    if (id) {
        out["id"] = *id;
    }
    out["result"] = result;
    if (error) {
        out["error"] = error->toJson();
    }
    if (file) {
        out["file"] = *file;
    }
    return out;
}

CoreMethodResponse CoreMethodResponse::fromJson(const base::Json& json) {
    CoreMethodResponse response;
    response.id = optionalText(json, "id");
    response.result = memberOrNull(json, "result");
    // An "error" that is no object counts as no error, except a non-empty text: that is the
    // core saying what went wrong, and reading it as a success would hide the failure.
    if (const base::Json* e = base::findMember(json, "error"); e != nullptr) {
        if (e->is_object()) {
            response.error = CoreMethodError::fromJson(*e);
        } else if (e->is_string() && !e->get_ref<const std::string&>().empty()) {
            response.error = CoreMethodError{"core_error", e->get<std::string>(), nullptr};
        }
    }
    response.file = optionalText(json, "file");
    return response;
}

CoreTimeoutError::CoreTimeoutError(CoreMethod method)
    : std::runtime_error("Core method " + std::string(wireName(method)) + " timed out") {}

bool isTimeoutError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const CoreTimeoutError&) {
        return true;
    } catch (const base::TimeoutException&) {
        return true;
    } catch (...) {
        return false;
    }
}

base::LogLevel coreFailureLogLevel(std::exception_ptr error) {
    if (isTimeoutError(error)) {
        return base::LogLevel::debug;
    }
    try {
        std::rethrow_exception(error);
    } catch (const CoreMethodException& e) {
        return e.isCoreUnavailable() ? base::LogLevel::debug : base::LogLevel::warning;
    } catch (...) {
        return base::LogLevel::warning;
    }
}

bool isUnansweredCoreError(std::exception_ptr error) {
    if (isTimeoutError(error)) {
        return true;
    }
    try {
        std::rethrow_exception(error);
    } catch (const CoreMethodException& e) {
        return e.code() == u"no_response" || e.code() == u"core_unavailable";
    } catch (...) {
        return false;
    }
}

std::string encodeCoreCall(const CoreMethodCall& call) {
    return base::dumpCompact(call.toJson());
}

base::Json decodeCoreFrame(std::string_view bytes) {
    base::Json value;
    try {
        value = base::parseJson(bytes);
    } catch (const base::JsonError& e) {
        throw FormatError(e.what());
    }
    if (!value.is_object()) {
        throw FormatError("Core transport data is not an object");
    }
    return value;
}

}  // namespace velquin
