#pragma once
// The vocabulary of the proxy core's pipe protocol: the 57 wire methods, the three frame
// records (call, response, error), the error classifiers and the frame codec.

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/log.h"

namespace velquin {

enum class CoreMethod {
    coreInit,
    coreInitialized,
    coreGc,
    coreMemory,
    coreCrash,
    configSetup,
    configUpdate,
    configValidate,
    configDecrypt,
    configRead,
    profileBase,
    profileOutbounds,
    profileBuild,
    profileClearEffect,
    proxyList,
    proxySelect,
    proxyDefinition,
    proxyTestDelay,
    proxyValidate,
    proxyConvert,
    shareLinkEncode,
    shareLinkDecode,
    filterValidate,
    providerList,
    providerGet,
    providerUpdate,
    providerSideLoad,
    ruleSetDump,
    ruleSetCompile,
    geoUpdate,
    trafficCurrent,
    trafficTotal,
    trafficReset,
    connectionList,
    connectionCount,
    connectionClose,
    connectionCloseAll,
    connectionReset,
    dnsClearCache,
    networkChanged,
    logStart,
    logStop,
    listenerStart,
    listenerStop,
    routeWatch,
    routeCheck,
    probeOutboundIp,
    probeServices,
    mitmCertificate,
    mitmGenerateCertificate,
    mitmValidate,
    mitmIssueCertificate,
    mitmRunScript,
    mitmExchanges,
    mitmExchange,
    mitmBody,
    message,
};

inline constexpr int kCoreMethodCount = 57;

std::string_view wireName(CoreMethod method);

// The argument error of an unknown wire name: parameter "name", message "Unknown Core method".
class InvalidArgumentError : public std::invalid_argument {
public:
    InvalidArgumentError(std::string name, std::string message, std::string invalidValue);
    const std::string& name() const { return name_; }
    const std::string& invalidValue() const { return invalidValue_; }

private:
    std::string name_;
    std::string invalidValue_;
};

// Throws InvalidArgumentError for a name that is no wire name.
CoreMethod coreMethodFromWireName(std::string_view name);

// A record reader's failure: a key missing or of the wrong JSON type.
class JsonTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The format error of a frame that is not a JSON object, or not UTF-8.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CoreMethodCall {
    std::optional<std::string> id;
    CoreMethod method = CoreMethod::message;
    base::Json arguments;  // null when absent

    base::Json toJson() const;
    static CoreMethodCall fromJson(const base::Json& json);
    bool operator==(const CoreMethodCall&) const = default;
};

struct CoreMethodError {
    std::string code;
    std::string message;
    base::Json details;  // null when absent

    base::Json toJson() const;
    static CoreMethodError fromJson(const base::Json& json);
    bool operator==(const CoreMethodError&) const = default;
};

struct CoreMethodResponse {
    std::optional<std::string> id;
    base::Json result;  // null when absent
    std::optional<CoreMethodError> error;
    std::optional<std::string> file;

    base::Json toJson() const;
    static CoreMethodResponse fromJson(const base::Json& json);
    bool operator==(const CoreMethodResponse&) const = default;
};

// The time-out of a core call: "Core method " + wire name + " timed out".
class CoreTimeoutError : public std::runtime_error {
public:
    explicit CoreTimeoutError(CoreMethod method);
    explicit CoreTimeoutError(const std::string& message) : std::runtime_error(message) {}
};

// Any time-out error: a core call's, or a wait's (base::TimeoutException).
bool isTimeoutError(std::exception_ptr error);

// debug for time-outs and for core-unavailable codes, warning for everything else.
base::LogLevel coreFailureLogLevel(std::exception_ptr error);
// Time-outs, and core errors coded "no_response" or "core_unavailable".
bool isUnansweredCoreError(std::exception_ptr error);

// One message's bytes: the call as compact UTF-8 JSON.
std::string encodeCoreCall(const CoreMethodCall& call);
// One message's JSON object; FormatError for malformed UTF-8, bad JSON or a non-object.
base::Json decodeCoreFrame(std::string_view bytes);

}  // namespace velquin
