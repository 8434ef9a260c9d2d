#pragma once
// Every way one screen opens, shows or asks another, in one value: the app's root view hands it
// down the tree as it hands down the theme, and a screen reads it with ScreenLinks::of. The
// app's links are made in one place, appScreenLinks() (views/simple/screens.h), so that no
// screen includes another's file to reach it. Every link is required: a ScreenLinks that leaves
// one out does not compile. A test changes a link on a copy of the app's links.

#include <QString>

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/common/platform_account_records.h"
#include "app/common/platform_notification_records.h"
#include "app/enum/page_label.h"
#include "base/task.h"
#include "engine/views/framework.h"

namespace reactive {
class ViewRef;
}

namespace velquin {

template <class Signature>
class ScreenLink;

// A function with no empty state: it cannot be made without one, nor from a null pointer.
template <class R, class... A>
class ScreenLink<R(A...)> {
public:
    template <class F>
    requires(!std::same_as<std::decay_t<F>, ScreenLink> &&
             !std::same_as<std::decay_t<F>, std::nullptr_t> && std::is_invocable_r_v<R, F&, A...>)
        // Implicit, so that a lambda stands for the link where the links are made.
        ScreenLink(F f)
        : f_(std::move(f)) {}

    R operator()(A... args) const { return f_(std::forward<A>(args)...); }

private:
    std::function<R(A...)> f_;
};

struct ScreenLinks {
    using ViewPtr = engine::ViewPtr;
    using BuildContext = engine::BuildContext;

    // The home shell's four pages; openSimplePage pushes one where it has no tab.
    struct Pages {
        ScreenLink<ViewPtr()> connection;
        ScreenLink<ViewPtr()> lines;
        ScreenLink<ViewPtr()> store;
        ScreenLink<ViewPtr()> me;
    } pages;

    struct SignIn {
        // What the login page's Google control is told.
        struct Google {
            bool enabled = true;
            std::function<void()> onSignedIn;
            std::function<void(bool)> onBusy;
        };
        // Pushes the login page.
        ScreenLink<void(BuildContext&)> openLogin;
        // The plan cards' line while the account syncs.
        ScreenLink<ViewPtr()> syncProgress;
        // The login page's QR tab; `onSignedIn` runs once its grant gave a session.
        ScreenLink<ViewPtr(std::function<void()> onSignedIn)> qrPanel;
        ScreenLink<ViewPtr(Google)> google;
        // The registration page, or the password reset.
        ScreenLink<ViewPtr(bool registration)> authPage;
        // The camera scan in its sign-in mode: a sign-in payload when one was read.
        ScreenLink<base::Task<std::optional<PlatformQrPayload>>(BuildContext&)> scan;
        // The phone side of a QR sign-in: the scan, then its confirmation page.
        ScreenLink<void(BuildContext&)> openScanLogin;
    } signIn;

    struct Support {
        // Live chat.
        ScreenLink<base::Task<void>(BuildContext&)> open;
        // The account's support tickets.
        ScreenLink<base::Task<void>(BuildContext&)> openTickets;
        // The Me page's support rows, ahead of its about row.
        ScreenLink<std::vector<ViewPtr>()> rows;
        // The about page's foot.
        ScreenLink<ViewPtr()> section;
    } support;

    struct Notifications {
        ScreenLink<ViewPtr()> centre;
        // Above the connection page's cards.
        ScreenLink<ViewPtr()> noticeStrip;
        // Wraps the live-chat button with the dot of unread ticket replies.
        ScreenLink<ViewPtr(ViewPtr button)> unreadDot;
        // A tapped banner of the connection page.
        ScreenLink<base::Task<void>(BuildContext&, reactive::ViewRef&,
                                    const PlatformNotificationItem&)>
            openBanner;
        // A website address in the external browser; false when it could not be opened.
        ScreenLink<base::Task<bool>(QString url)> launchWebsite;
        // Brings the window up for a tapped system notification.
        ScreenLink<void()> showWindow;
    } notifications;

    struct Account {
        ScreenLink<ViewPtr()> devicesPage;
        ScreenLink<ViewPtr()> aboutPage;
    } account;

    struct Invite {
        // The Me page's whole invitation row.
        ScreenLink<ViewPtr()> entry;
        // Above the Me page's account section.
        ScreenLink<ViewPtr()> banner;
        ScreenLink<base::Task<void>(BuildContext&)> open;
    } invite;

    struct Agent {
        ScreenLink<ViewPtr()> centrePage;
        // The Me page's badge of a loaded agent overview.
        ScreenLink<ViewPtr()> badge;
    } agent;

    struct Draw {
        // The connection page's title-bar button.
        ScreenLink<ViewPtr()> button;
        ScreenLink<void(BuildContext&)> openHistory;
    } draw;

    // The links of the tree `context` is in; a view outside every ScreenLinksScope is a fault
    // of whoever built the tree (std::logic_error).
    static const ScreenLinks& of(BuildContext& context);
};

// Hands the links down the tree. Dependants rebuild only when the scope holds other links.
class ScreenLinksScope final : public engine::InheritedView {
public:
    ScreenLinksScope(std::shared_ptr<const ScreenLinks> links, engine::ViewPtr child,
                     engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), links(std::move(links)) {}
    std::shared_ptr<const ScreenLinks> links;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return static_cast<const ScreenLinksScope&>(old).links != links;
    }
};

}  // namespace velquin
