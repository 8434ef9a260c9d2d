#pragma once
// What the notifiers of the signed-in account's records share: its session token, the
// handling of an ended session, the text of a failure, and following the account itself.

#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/providers/platform_account.h"
#include "base/executor.h"
#include "base/task.h"
#include "reactive/reactive.h"

namespace velquin {

// The account's session token; the generic service error while signed out.
std::string platformSessionToken(PlatformAccount& account);
// For an error whose sessionEnded is set: signs the account out without revoking the session
// and gives true. Any other error gives false and changes nothing.
base::Task<bool> endsPlatformSession(reactive::Container& container, std::exception_ptr error);
// The text form of an error: a service error's message, else its description, else `unknown`.
QString platformErrorText(std::exception_ptr error,
                          const QString& unknown = QStringLiteral("Unknown error"));
// The e-mail of the signed-in account, none while signed out.
std::optional<std::string> platformAccountEmail(const PlatformAccountState& state);

// Ties a notifier to the signed-in account, which it tells apart by e-mail: on a change the
// notifier is reset, and while signed in it refreshes one loop turn later (as it does at once
// when the build finds a session).
template <class N>
void followPlatformAccount(reactive::Ref& ref, const std::weak_ptr<N>& weak,
                           std::optional<std::string> N::*email, void (N::*reset)()) {
    auto refreshLater = [weak] {
        base::Executor::current().post([weak] {
            if (auto alive = weak.lock(); alive && alive->mounted())
                alive->refresh().detach();
        });
    };
    if (auto self = weak.lock())
        (*self).*email = platformAccountEmail(ref.read(platformAccountProvider));
    ref.listen<PlatformAccountState>(
        platformAccountProvider,
        [weak, email, reset, refreshLater](const std::optional<PlatformAccountState>&,
                                           const PlatformAccountState& now) {
            auto self = weak.lock();
            if (!self || !self->mounted())
                return;
            std::optional<std::string> next = platformAccountEmail(now);
            if (next == (*self).*email)
                return;
            (*self).*email = std::move(next);
            ((*self).*reset)();
            if ((*self).*email)
                refreshLater();
        });
    if (ref.notifier(platformAccountProvider).token())
        refreshLater();
}

}  // namespace velquin
