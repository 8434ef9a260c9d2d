#include "app/common/platform_api.h"

#include <QByteArray>
#include <QUrl>

#include "app/l10n/current_localizations.h"
#include "base/completer.h"
#include "base/timer.h"

namespace velquin {
namespace {

constexpr const char* kFallbackOrigin = "https://api.velquin.com";
constexpr base::Millis kProbeLimit{4000};

using HttpType = HttpClientException::Type;

QString notConfiguredText() {
    return localizedPlatformText(&AppLocalizations::platformNotConfigured,
                                 u"The platform service address has not been configured.");
}

HttpClientException clientFailure(HttpType type, const char* message) {
    return HttpClientException({type, QString::fromUtf8(message), std::nullopt, std::nullopt});
}

std::string encodeQuery(const QueryParameters& query) {
    std::string out;
    for (const auto& [k, v] : query) {
        out += out.empty() ? "?" : "&";
        out += QUrl::toPercentEncoding(QString::fromStdString(k)).toStdString();
        out += "=";
        out += QUrl::toPercentEncoding(QString::fromStdString(v)).toStdString();
    }
    return out;
}

base::Json decodeBody(const std::string& body) {
    if (auto json = base::tryParseJson(body))
        return std::move(*json);
    return base::Json(body);
}

std::optional<std::string> errorCodeOf(const PlatformResponse& r, bool bytes) {
    const base::Json body = bytes ? base::tryParseJson(r.bytes).value_or(base::Json()) : r.json;
    if (!body.is_object())
        return std::nullopt;
    const base::Json* code = base::findMember(body, "code");
    if (code == nullptr)
        return std::nullopt;
    return code->is_string() ? code->get<std::string>() : code->dump();
}

bool sessionCode(const std::optional<std::string>& code) {
    return code == "SESSION_INVALID" || code == "ACCOUNT_SUSPENDED";
}

template <class T>
base::Task<void> forwardTo(base::Task<T> task, base::Completer<T> out) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            out.complete();
        } else {
            out.complete(co_await std::move(task));
        }
    } catch (...) {
        out.fail(std::current_exception());
    }
}

// The wait ends with the caller's cancellation when that comes first; the work runs on.
template <class T>
base::Task<T> cancellable(base::Task<T> task, base::CancellationToken cancel) {
    if (!cancel.canBeCancelled() || task.done())
        co_return co_await std::move(task);
    base::Completer<T> out;
    base::Task<void> forward = forwardTo(std::move(task), out);
    forward.detach();
    auto onCancel = [out]() mutable {
        out.fail(clientFailure(HttpType::cancelled, "The request was cancelled"));
    };
    base::CancellationRegistration registration = cancel.onCancel(onCancel);
    co_return co_await out;
}

QString failedStatusText(int status) {
    try {
        return currentAppLocalizations().platformAnswerFailed(status);
    } catch (const std::logic_error&) {
        return QStringLiteral(
                   "The platform could not complete the request (HTTP %1). Please try again later.")
            .arg(status);
    }
}

// Failures after the service was reached, which name what went wrong with its answer.
bool answerFailure(const HttpClientException& e) {
    return dynamic_cast<const net::BodyTooLargeException*>(&e) != nullptr ||
           dynamic_cast<const net::BodyCutOffException*>(&e) != nullptr;
}

int64_t nowMillis() {
    return base::Executor::current().clock().nowMillis();
}

}  // namespace

QString localizedPlatformText(QString (AppLocalizations::*text)() const, const char16_t* english) {
    try {
        return (currentAppLocalizations().*text)();
    } catch (const std::logic_error&) {
        return QString::fromUtf16(english);
    }
}

std::optional<std::string> PlatformResponse::header(std::string_view name) const {
    net::HttpResponse r;
    r.headers = headers;
    return r.header(name);
}

PlatformApiException genericPlatformError() {
    PlatformApiException::Fields f;
    f.message = localizedPlatformText(&AppLocalizations::platformRequestFailed,
                                      u"Unable to contact the platform. Please try again.");
    return PlatformApiException(std::move(f));
}

PlatformApiException unreachedPlatformError(PlatformUnreached why) {
    PlatformApiException::Fields f;
    switch (why) {
        case PlatformUnreached::network:
            f.message = genericPlatformError().message();
            break;
        case PlatformUnreached::untrustedCertificate:
            f.message = localizedPlatformText(
                &AppLocalizations::platformCertificateUntrusted,
                u"The platform's certificate is not trusted, so the connection was refused. Check "
                u"the date and time of this device and whether the network inspects secure "
                u"connections.");
            break;
        case PlatformUnreached::slow:
            f.message = localizedPlatformText(
                &AppLocalizations::platformAnswerTooSlow,
                u"The platform answered too slowly. Check your network and try again.");
            break;
        case PlatformUnreached::refusedUpdate:
            f.message = localizedPlatformText(
                &AppLocalizations::platformDiscoveryRefused,
                u"The platform's address update was refused because it is older than, or differs "
                u"from, the one this device already trusts. Please try again later.");
            break;
    }
    f.unreached = true;
    return PlatformApiException(std::move(f));
}

PlatformApiException unreadablePlatformAnswer() {
    PlatformApiException::Fields f;
    f.message = localizedPlatformText(
        &AppLocalizations::platformAnswerUnreadable,
        u"The platform sent an answer this app cannot read. Please try again later.");
    return PlatformApiException(std::move(f));
}

PlatformApiException answeredPlatformError(const HttpClientException& e) {
    PlatformApiException::Fields f;
    f.statusCode = e.fields().statusCode;
    if (const auto* large = dynamic_cast<const net::BodyTooLargeException*>(&e)) {
        const auto mib = static_cast<int64_t>((large->cap() + (1u << 20) - 1) >> 20);
        try {
            f.message = currentAppLocalizations().platformAnswerTooLarge(mib);
        } catch (const std::logic_error&) {
            f.message = QStringLiteral(
                            "The platform's answer was larger than its limit of %1 MiB "
                            "and was stopped. Please try again later.")
                            .arg(mib);
        }
    } else if (dynamic_cast<const net::BodyCutOffException*>(&e) != nullptr) {
        f.message = localizedPlatformText(
            &AppLocalizations::platformAnswerCutOff,
            u"The platform's answer broke off before it was complete. Please try again.");
    } else {
        f.message = e.fields().statusCode ? failedStatusText(*e.fields().statusCode)
                                          : unreadablePlatformAnswer().message();
    }
    return PlatformApiException(std::move(f));
}

bool isValidPlatformBaseUri(const std::optional<std::string>& uri) {
    if (!uri)
        return false;
    const QUrl url(QString::fromStdString(*uri), QUrl::StrictMode);
    return url.isValid() && url.scheme() == u"https" && !url.host().isEmpty() &&
           url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment() &&
           (url.path().isEmpty() || url.path() == u"/");
}

std::optional<std::string> resolvePlatformBaseUri() {
    if (auto config = globalPlatformConfig()) {
        if (!config->apiOrigins.empty())
            return config->apiOrigins.front();
    }
    if (isValidPlatformBaseUri(std::string(kFallbackOrigin)))
        return std::string(kFallbackOrigin);
    return std::nullopt;
}

PlatformApi::PlatformApi(std::shared_ptr<net::HttpClient> http, PlatformConfigPtr config,
                         std::shared_ptr<PlatformEndpoints> endpoints)
    : http_(std::move(http)),
      config_(config ? std::move(config) : globalPlatformConfig()),
      fallbackBase_(resolvePlatformBaseUri()),
      endpoints_(std::move(endpoints)) {
    if (!endpoints_) {
        std::vector<std::string> origins;
        if (config_)
            origins = config_->apiOrigins;
        else if (fallbackBase_)
            origins = {*fallbackBase_};
        endpoints_ = PlatformEndpoints::create(std::move(origins));
    }
    if (config_ && config_->supportOrigin)
        supportEndpoints_ = PlatformEndpoints::create({*config_->supportOrigin});
}

PlatformApi::~PlatformApi() = default;

bool PlatformApi::configured() const {
    for (const auto& o : endpoints_->origins()) {
        if (isValidPlatformBaseUri(o))
            return true;
    }
    return false;
}

std::optional<std::string> PlatformApi::baseUri() const {
    return endpoints_->current();
}

std::string PlatformApi::endpoint(const std::string& path) const {
    const auto current = endpoints_->current();
    if (!isValidPlatformBaseUri(current))
        throw MessageException(notConfiguredText());
    return endpointFor(*current, path);
}

std::string PlatformApi::endpointFor(const std::string& origin, const std::string& path) const {
    std::string base = origin;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    if (!path.empty() && path.front() == '/')
        return base + path;
    return base + (config_ ? config_->pathPrefix : std::string("/api/v1/")) + path;
}

base::Task<bool> PlatformApi::probe(std::string origin) {
    net::HttpRequest request;
    request.url = endpointFor(origin, "client/health");
    request.headers = {{"Accept", "application/json"}};
    request.connectTimeout = base::Millis(4000);
    request.sendTimeout = base::Millis(2000);
    request.receiveTimeout = base::Millis(4000);
    request.maxBodyBytes = 65536;
    base::CancellationSource limit;
    base::Timer timer;
    timer.start(kProbeLimit, [limit]() mutable { limit.cancel(); });
    std::shared_ptr<net::HttpClient> http = http_;
    net::HttpResponse response;
    try {
        response = co_await http->send(std::move(request), limit.token());
    } catch (const HttpClientException& e) {
        noteAttempt(origin, e.type() == HttpType::badCertificate);
        co_return false;
    } catch (...) {
        noteAttempt(origin, false);
        co_return false;
    }
    noteAttempt(origin, false);
    if (response.statusCode != 200)
        co_return false;
    const auto body = base::tryParseJson(response.body);
    const base::Json* data = body ? base::findMember(*body, "data") : nullptr;
    if (data == nullptr || !data->is_object() || base::getString(*data, "status") != "ok")
        co_return false;
    if (config_ && base::getString(*data, "platform_id") != config_->platformId)
        co_return false;
    co_return true;
}

void PlatformApi::noteAttempt(const std::string& origin, bool untrustedCertificate) {
    if (untrustedCertificate)
        untrusted_.insert(origin);
    else
        untrusted_.erase(origin);
}

PlatformApiException PlatformApi::unavailableError(const PlatformEndpointsUnavailable& e) const {
    if (e.cause() == PlatformEndpointsUnavailable::Cause::refusedUpdate)
        return unreachedPlatformError(PlatformUnreached::refusedUpdate);
    return unreachedPlatformError(untrusted_.empty() ? PlatformUnreached::network
                                                     : PlatformUnreached::untrustedCertificate);
}

void PlatformApi::close() {
    if (supportEndpoints_)
        supportEndpoints_->close();
    endpoints_->close();
    http_->close();
}

base::Task<PlatformResponse> PlatformApi::transport(std::string path, PlatformCall call) {
    if (!configured())
        (void)endpoint(path);  // throws the not-configured error
    std::shared_ptr<PlatformEndpoints> list =
        call.useSupportOrigin && supportEndpoints_ ? supportEndpoints_ : endpoints_;
    std::shared_ptr<net::HttpClient> http = http_;
    const base::CancellationToken cancel = call.cancel;
    const bool isGet = !call.data.has_value();

    co_await cancellable(list->prepare(), cancel);
    std::set<std::string> tried;
    const int64_t start = nowMillis();
    const int64_t budget = call.bytes ? 20'000 : 12'000;
    bool refreshed = false;
    // An origin that answered with something unreadable, or whose answer went wrong, is
    // reported as such once no origin is left: it was reached.
    // The status of the last such answer.
    std::optional<int> unreadable;
    std::exception_ptr answerFailed;
    // An origin that was reached but too slow to answer in time (a drip, say).
    std::exception_ptr tooSlow;
    auto giveUp = [&]() -> PlatformResponse {
        if (answerFailed)
            std::rethrow_exception(answerFailed);
        if (unreadable && *unreadable == 200)
            throw unreadablePlatformAnswer();
        if (unreadable) {
            PlatformApiException::Fields f;
            f.message = failedStatusText(*unreadable);
            f.statusCode = *unreadable;
            throw PlatformApiException(std::move(f));
        }
        if (tooSlow)
            std::rethrow_exception(tooSlow);
        throw list->unavailable();
    };
    while (true) {
        cancel.throwIfCancelled();
        std::vector<std::string> candidates = list->candidates(tried);
        if (candidates.empty()) {
            if (refreshed)
                co_return giveUp();
            refreshed = true;
            const bool refreshedNow = co_await cancellable(list->refresh(), cancel);
            if (refreshedNow)
                continue;
            co_return giveUp();
        }
        std::string origin;
        if (isGet) {
            origin = candidates.front();
        } else {
            PlatformEndpoints::Probe probe = [this](std::string o) {
                return this->probe(std::move(o));
            };
            origin = co_await cancellable(list->select(std::move(probe)), cancel);
        }
        cancel.throwIfCancelled();
        co_await cancellable(list->prepare(), cancel);
        cancel.throwIfCancelled();
        if (std::find(list->origins().begin(), list->origins().end(), origin) ==
            list->origins().end())
            continue;
        tried.insert(origin);
        const int64_t remaining = budget - (nowMillis() - start);
        if (isGet && remaining <= 0)
            co_return giveUp();
        const int64_t limit = isGet ? std::min<int64_t>(remaining, 8'000) : 30'000;

        net::HttpRequest request;
        request.method = isGet ? "GET" : "POST";
        request.url = endpointFor(origin, path) + encodeQuery(call.query);
        request.headers = call.headers;
        request.headers.emplace_back("Accept", "application/json");
        if (call.token)
            request.headers.emplace_back("Authorization", *call.token);
        if (!isGet) {
            request.headers.emplace_back("Content-Type", "application/json");
            request.body = base::dumpCompact(*call.data);
        }
        request.connectTimeout = base::Millis(4000);
        request.sendTimeout = base::Millis(20'000);
        request.receiveTimeout = base::Millis(isGet ? 8'000 : 30'000);
        request.maxBodyBytes = call.bytes ? kMaxPlatformSubscriptionBytes : kMaxPlatformAnswerBytes;

        base::CancellationSource attempt;
        auto timedOut = std::make_shared<bool>(false);
        std::optional<base::CancellationRegistration> link;
        link.emplace(cancel.onCancel([attempt]() mutable { attempt.cancel(); }));
        base::Timer timer;
        timer.start(base::Millis(limit), [attempt, timedOut]() mutable {
            *timedOut = true;
            attempt.cancel();
        });

        std::optional<PlatformResponse> answer;
        std::exception_ptr failure;
        bool tooLarge = false;
        try {
            net::HttpResponse response = co_await http->send(std::move(request), attempt.token());
            PlatformResponse r;
            r.statusCode = response.statusCode;
            r.headers = std::move(response.headers);
            if (call.bytes)
                r.bytes = std::move(response.body);
            else
                r.json = decodeBody(response.body);
            answer = std::move(r);
        } catch (const HttpClientException& e) {
            if (e.type() == HttpType::cancelled && *timedOut)
                failure = std::make_exception_ptr(
                    clientFailure(HttpType::receiveTimeout, "Platform request timeout"));
            else if (e.type() == HttpType::cancelled)
                throw;
            else
                failure = std::current_exception();
            if (*timedOut || e.type() == HttpType::receiveTimeout ||
                e.type() == HttpType::sendTimeout)
                tooSlow = failure;
            if (failure)
                noteAttempt(origin, e.type() == HttpType::badCertificate);
            if (failure && answerFailure(e))
                answerFailed = failure;
            tooLarge = failure && dynamic_cast<const net::BodyTooLargeException*>(&e) != nullptr;
        }
        if (answer)
            noteAttempt(origin, false);
        link.reset();
        timer.stop();

        bool failedOrigin = failure != nullptr;
        bool unreadableAnswer = false;
        if (answer) {
            const int s = answer->statusCode;
            if (s == 502 || s == 503 || s == 504)
                failedOrigin = true;
            else if (s == 401 && call.token && !sessionCode(errorCodeOf(*answer, call.bytes)))
                failedOrigin = true;
            else if (!call.bytes && !answer->json.is_object())
                failedOrigin = unreadableAnswer = true;
            else if (call.bytes && answer->header("content-type").value_or("").find("text/html") !=
                                       std::string::npos)
                failedOrigin = unreadableAnswer = true;
        }
        if (!failedOrigin) {
            list->succeeded(origin);
            co_return std::move(*answer);
        }
        list->failed(origin);
        // Another origin would be read to its limit again: one oversized answer is enough.
        if (tooLarge)
            std::rethrow_exception(failure);
        if (unreadableAnswer)
            unreadable = answer->statusCode;
        if (isGet && nowMillis() - start < budget)
            continue;
        if (failure)
            std::rethrow_exception(failure);
        co_return std::move(*answer);
    }
}

base::Task<base::Json> PlatformApi::send(std::string path, PlatformCall call) {
    const bool hasToken = call.token.has_value();
    const base::CancellationToken cancel = call.cancel;
    PlatformResponse response;
    try {
        response = co_await transport(std::move(path), std::move(call));
    } catch (const MessageException&) {
        throw;
    } catch (const HttpClientException& e) {
        // A cancel by the user is reported as a cancel, not as a service failure.
        if (e.type() == HttpType::cancelled && cancel.isCancelled())
            throw;
        if (answerFailure(e))
            throw answeredPlatformError(e);
        const bool slow = e.type() == HttpType::receiveTimeout || e.type() == HttpType::sendTimeout;
        throw unreachedPlatformError(e.type() == HttpType::badCertificate
                                         ? PlatformUnreached::untrustedCertificate
                                     : slow ? PlatformUnreached::slow
                                            : PlatformUnreached::network);
    } catch (const base::CancelledException&) {
        throw clientFailure(HttpType::cancelled, "The request was cancelled");
    } catch (const PlatformEndpointsUnavailable& e) {
        throw unavailableError(e);
    } catch (const PlatformFormatError&) {
        throw unreadablePlatformAnswer();
    } catch (const base::JsonError&) {
        throw unreadablePlatformAnswer();
    }
    const base::Json& body = response.json;
    if (response.statusCode == 200) {
        if (body.is_object())
            co_return body;
        throw unreadablePlatformAnswer();
    }
    PlatformApiException::Fields f;
    f.message = failedStatusText(response.statusCode);
    f.statusCode = response.statusCode;
    if (body.is_object()) {
        if (auto code = base::getString(body, "code"))
            f.code = QString::fromStdString(*code);
        else if (auto error = base::getString(body, "error"))
            f.code = QString::fromStdString(*error);
        if (auto message = base::getString(body, "message"); message && !message->empty())
            f.message = QString::fromStdString(*message);
        const base::Json* data = base::findMember(body, "data");
        if (data != nullptr && data->is_object())
            f.data = nlohmann::json::parse(base::dumpCompact(*data));
        const base::Json* errors = base::findMember(body, "errors");
        if (errors != nullptr && errors->is_object())
            f.errors = nlohmann::json::parse(base::dumpCompact(*errors));
    }
    f.sessionEnded =
        hasToken && f.code && (*f.code == u"SESSION_INVALID" || *f.code == u"ACCOUNT_SUSPENDED");
    throw PlatformApiException(std::move(f));
}

base::Task<base::Json> PlatformApi::request(std::string path, PlatformCall call,
                                            bool expectSuccess) {
    const base::Json envelope = co_await send(std::move(path), std::move(call));
    const base::Json* data = base::findMember(envelope, "data");
    if (expectSuccess) {
        if (data != nullptr && data->is_boolean() && data->get<bool>())
            co_return base::Json::object();
        throw unreadablePlatformAnswer();
    }
    if (data == nullptr || !data->is_object())
        throw unreadablePlatformAnswer();
    co_return *data;
}

base::Task<std::vector<base::Json>> PlatformApi::requestList(std::string path, PlatformCall call) {
    call.data.reset();
    call.query.clear();
    const base::Json envelope = co_await send(std::move(path), std::move(call));
    const base::Json* data = base::findMember(envelope, "data");
    if (data == nullptr || !data->is_array())
        throw unreadablePlatformAnswer();
    std::vector<base::Json> items;
    for (const auto& e : *data) {
        if (!e.is_object())
            throw unreadablePlatformAnswer();
        items.push_back(e);
    }
    co_return items;
}

base::Task<PlatformPage> PlatformApi::requestPage(std::string path, int page, PlatformCall call,
                                                  QueryParameters filters) {
    call.data.reset();
    call.query = {{"page", std::to_string(page)}, {"page_size", "20"}};
    for (auto& [k, v] : filters) {
        if (!v.empty())
            call.query.emplace_back(k, v);
    }
    const base::Json envelope = co_await send(std::move(path), std::move(call));
    const base::Json* data = base::findMember(envelope, "data");
    if (data == nullptr || !data->is_array())
        throw unreadablePlatformAnswer();
    PlatformPage out;
    for (const auto& e : *data) {
        if (!e.is_object())
            throw unreadablePlatformAnswer();
        out.items.push_back(e);
    }
    const base::Json* total = base::findMember(envelope, "total");
    if (total != nullptr && total->is_number())
        out.total = total->is_number_float() ? static_cast<int64_t>(total->get<double>())
                                             : base::asInt(*total).value_or(0);
    else
        out.total = static_cast<int64_t>(out.items.size());
    co_return out;
}

std::string PlatformApi::websitePage(const std::string& page) const {
    const bool account = page == "register" || page == "forget";
    if (!account && page != "protocol" && page != "privacypolicy")
        throw std::invalid_argument("Unknown website page: " + page);
    std::optional<std::string> base;
    if (account && config_ && !config_->consoleOrigins.empty())
        base = config_->consoleOrigins.front();
    else if (config_ && config_->websiteOrigin)
        base = config_->websiteOrigin;
    else
        base = endpoints_->current();
    if (!base)
        throw MessageException(notConfiguredText());
    while (!base->empty() && base->back() == '/')
        base->pop_back();
    return *base + (account ? "/zhs/account/" : "/zhs/") + page + "/";
}

}  // namespace velquin
