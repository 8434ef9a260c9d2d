#pragma once
// The steps of the account sync after sign-in.

namespace velquin {

enum class PlatformSyncStep { session, signIn, account, profile, lines };

}  // namespace velquin
