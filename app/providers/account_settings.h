#pragma once
// What the per-account settings in secure storage (domain routing, the SOCKS5 exit chain)
// share: a key that exists only while signed in, naming the platform and the account without
// revealing either.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "reactive/reactive.h"

namespace velquin {

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// GCC 12 misreads the empty optional of a value without earlier data as uninitialised
// (goes with GCC 12).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// A value still loading or failed, carrying nothing of an earlier account's value.
template <class T>
reactive::AsyncValue<T> freshLoading() {
    return reactive::AsyncValue<T>::loading(std::nullopt);
}
template <class T>
reactive::AsyncValue<T> freshError(std::exception_ptr error) {
    return reactive::AsyncValue<T>::error(std::move(error), std::nullopt);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// The key of `kind` for the account's e-mail: none without an e-mail or a session token.
// The platform is named by its platform id, or by the API origin in use when the platform
// configuration has none. Watches the service client.
std::optional<std::string> accountSettingKey(reactive::Ref& ref, std::string_view kind,
                                             const std::optional<std::string>& email);

// Wall-clock seconds of the current executor, as the subscription's status reads them.
int64_t accountNowSeconds();

}  // namespace velquin
