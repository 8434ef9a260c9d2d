#include "app/providers/platform_session.h"

#include "app/common/platform_api.h"
#include "app/common/util/message_exception.h"

namespace velquin {

std::string platformSessionToken(PlatformAccount& account) {
    const std::optional<std::string>& token = account.token();
    if (!token)
        throw genericPlatformError();
    return *token;
}

base::Task<bool> endsPlatformSession(reactive::Container& container, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const PlatformApiException& e) {
        if (!e.sessionEnded())
            co_return false;
    } catch (...) {
        co_return false;
    }
    co_await container.notifier(platformAccountProvider).logout(false);
    co_return true;
}

QString platformErrorText(std::exception_ptr error, const QString& unknown) {
    try {
        std::rethrow_exception(error);
    } catch (const PlatformApiException& e) {
        return e.message();
    } catch (const MessageException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return unknown;
    }
}

std::optional<std::string> platformAccountEmail(const PlatformAccountState& state) {
    return state.subscription ? std::optional<std::string>(state.subscription->email)
                              : std::nullopt;
}

}  // namespace velquin
