#pragma once
// Where a notification's action leads: the store, a place in the app (sign-in first for the
// account's own pages), a page of the operator's website (through a one-time quick sign-in
// link when it needs the session) or an https address after the user confirmed it. Every
// entry runs from a context that outlives the page that started it (the root navigator's).

#include <QString>

#include <functional>
#include <optional>

#include "app/common/platform_notification_records.h"
#include "app/common/platform_notification_routing.h"
#include "app/common/shell/dialog.h"
#include "base/task.h"
#include "engine/views/framework.h"

namespace velquin {

// A context inside the root navigator (its overlay), from which pages are pushed on it; null
// while the app has no root navigator.
engine::BuildContext* platformRootContext();

// Whether the item's action can run at all (and so gets a button).
bool hasNotificationAction(const PlatformNotificationItem& item);

struct PlatformActionOptions {
    // Banners and the draw's poster: a website page always opens with the session.
    bool requireWebsiteSession = false;
    // Changes nothing: website pages always open in the external browser.
    std::optional<QString> websiteTitle;
};

// Completes once the action has started or failed; failures end in the error banner.
base::Task<void> openPlatformNotificationAction(engine::BuildContext& context,
                                                PlatformNotificationAction action,
                                                PlatformActionOptions options = {});
// The account's own pages (devices, tickets, account, invitation) always ask for a sign-in
// first; the others only when `requiresLogin`.
base::Task<void> openPlatformClientDestination(engine::BuildContext& context,
                                               PlatformNotificationClientDestination destination,
                                               bool requiresLogin);
// Pushes the notification centre; completes when it closes.
base::Task<void> openPlatformNotifications(engine::BuildContext& context);

}  // namespace velquin
