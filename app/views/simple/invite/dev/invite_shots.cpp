/*
 * Sets up the invitation screens for shots: prepare() switches the double, signs in and loads the
 * data, and the page builders in inviteShots() then make the page. The two sides are joined by
 * shared state only, namely the overview in the global container and the filter in
 * recordsFilter(). For that reason prepare() has to finish before a page builder runs.
 */
#include "app/views/simple/invite/dev/invite_shots.h"
#include "app/providers/dev/demo_operator.h"

#include <algorithm>

#include "app/common/dev/dev_support.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_invite.h"
#include "app/state.h"
#include "app/views/simple/invite/invite_page.h"
#include "app/views/simple/invite/invite_poster.h"
#include "app/views/simple/invite/invite_records.h"
#include "app/views/simple/invite/invite_rules.h"
#include "engine/views/basic.h"

namespace velquin::dev {

namespace {

using engine::make;
using engine::ViewPtr;

// Falls back to a default overview when none was loaded, so a page can still be built.
PlatformInviteOverview loadedOverview() {
    const PlatformInviteState& s = globalState().container().read(platformInviteProvider);
    return s.overview.value_or(PlatformInviteOverview{});
}

// The filter the records shot opens with, set by its state.
PlatformInviteRecordFilter& recordsFilter() {
    static PlatformInviteRecordFilter filter = PlatformInviteRecordFilter::all;
    return filter;
}

// Loads the records before the page opens (the page then shows them at once) and keeps them
// alive until the page watches them: pages of a filter until its first match or the end.
void preloadRecords(reactive::Container& c, PlatformInviteRecordFilter filter) {
    // Static, so the subscription outlasts this call; a later call replaces it. It has to start
    // before the refresh to keep the loaded records.
    static reactive::Subscription keep;
    keep = c.listen<PlatformInviteRecordsState>(platformInviteRecordsProvider,
                                                [](const auto&, const auto&) {});
    auto& records = c.notifier(platformInviteRecordsProvider);
    succeeded(records.refresh());
    // At most ten more pages. If the first match is on page 3, the refresh brings page 1, two
    // rounds load pages 2 and 3, and the third round finds the match and stops.
    for (int i = 0; i < 10; ++i) {
        const PlatformInviteRecordsState& s = c.read(platformInviteRecordsProvider);
        const bool matched = std::any_of(s.records.begin(), s.records.end(),
                                         [&](const auto& r) { return matches(filter, r); });
        if (matched || !s.hasMore() || s.error)
            break;
        succeeded(records.loadMore());
    }
}

// The double's switch for each state, then the sign-in and the overview.
bool prepare(const std::string& screen, const std::string& state, reactive::Container& c,
             const ShotPost& post, std::string& error) {
    // Stays empty for states that need no switch; nothing is posted then, and an empty `post` does
    // no harm.
    base::Json invite = base::Json::object();
    if (state == "unavailable")
        invite["enabled"] = false;
    if (state == "four-rules")
        invite["rules"] = base::Json::array({{{"period", "monthly"}, {"days", 7}},
                                             {{"period", "quarterly"}, {"days", 30}},
                                             {{"period", "yearly"}, {"days", 90}},
                                             {{"period", "two_yearly"}, {"days", 180}}});
    if (state == "plain" || state == "no-bonus")
        invite["invitee_bonus_days"] = 0;
    if (state == "empty")
        invite["records"] = 0;
    if (state == "filtered-empty")
        invite["records"] = 20;
    // Set before the sign-in, so that loading the overview itself fails.
    if (state == "error" && screen == "invite")
        invite["fail"] = true;
    if (!invite.empty() && (!post || !post("/__control/invite", invite))) {
        error = "the double refused the invitation switch";
        return false;
    }
    // Set on every call, since the value is static and would otherwise carry over from the shot
    // before.
    recordsFilter() = state == "rewarded" || state == "filtered-empty"
                          ? PlatformInviteRecordFilter::rewarded
                          : PlatformInviteRecordFilter::all;
    if (screen == "invite" && state == "loading")
        return true;  // signed out: the page waits for an overview that never comes
    if (!dev::signedInDemoAccount(c)) {
        error = "the sign-in did not finish";
        return false;
    }
    // The outcome is not looked at, because in the error state of "invite" this load is meant to
    // fail.
    succeeded(c.notifier(platformInviteProvider).refresh());
    // The records shot switches to failing only now: the overview has already been asked for, and
    // the failure meets the loading of the records.
    if (screen == "invite-records" && state == "error" &&
        (!post || !post("/__control/invite", {{"fail", true}}))) {
        error = "the double refused the invitation switch";
        return false;
    }
    if (screen == "invite-records")
        preloadRecords(c, recordsFilter());
    pumpFor(300);
    return true;
}

MeShot shot(std::string screen, std::vector<std::string> states, std::function<ViewPtr()> page) {
    return meShotPreparedBy(std::move(screen), std::move(states), std::move(page), prepare);
}

}  // namespace

// The table is built once, but its page functions read the overview and the filter when they are
// called, so they see what prepare() left.
const std::vector<MeShot>& inviteShots() {
    static const std::vector<MeShot> shots{
        shot("invite", {"content", "loading", "error", "unavailable", "four-rules"},
             [] { return make<InvitePage>(); }),
        shot("invite-records", {"list", "rewarded", "empty", "filtered-empty", "error"},
             [] {
                 const PlatformInviteOverview o = loadedOverview();
                 return make<InviteRecordsPage>(
                     o.stats, o.inviteeBonusDays, [] {}, recordsFilter());
             }),
        shot("invite-poster", {"bonus", "plain"},
             [] { return make<InvitePosterPage>(loadedOverview()); }),
        shot("invite-rules", {"bonus", "no-bonus"},
             [] { return make<InviteRulesSheet>(loadedOverview()); }),
    };
    return shots;
}

}  // namespace velquin::dev
