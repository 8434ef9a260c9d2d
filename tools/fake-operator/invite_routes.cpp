/*
 * Serves the invitation overview and the paged list of invited accounts from one state object that
 * the handlers share. A request passes the session check first, then takes the lock, then meets
 * the failure switch, and only then gets data. The overview is stored and edited in place by the
 * control route, while the records are computed afresh on each call and only their number can be
 * set.
 */
#include "tools/fake-operator/invite_routes.h"

#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <memory>
#include <mutex>

namespace velquin::fake {
namespace {

using base::Json;

constexpr int kRecordCount = 45;

// `mutex` guards the overview, the record count and the failure switch. `sessionEmail` is set once
// before the routes exist and is called without the lock.
struct Invites {
    std::mutex mutex;
    SessionEmail sessionEmail;
    Json overview;
    int records = kRecordCount;
    bool fail = false;

    static Json defaultOverview(const std::string& origin) {
        return {
            {"enabled", true},
            {"code", "DEMO42"},
            {"link", origin + "/register?code=DEMO42"},
            {"rules", Json::array({{{"period", "monthly"}, {"days", 3}},
                                   {{"period", "quarterly"}, {"days", 10}},
                                   {{"period", "half_yearly"}, {"days", 20}},
                                   {{"period", "yearly"}, {"days", 45}},
                                   {{"period", "two_yearly"}, {"days", 45}}})},
            {"invitee_bonus_days", 3},
            {"stats", {{"invited", 43}, {"paid", 12}, {"granted_days", 120}, {"pending_days", 9}}}};
    }

    // Mostly signed-up friends, every fourth one pending, revoked or rewarded in turn; the
    // first rewarded record is on the second page, so a filtered list fetches on its own.
    static std::vector<Json> recordSet() {
        static const char* kPeriod[] = {"monthly", "quarterly", "yearly"};
        std::vector<Json> out;
        // A fixed start time keeps the records the same from run to run.
        const int64_t base = 1765000000;
        for (int i = 0; i < kRecordCount; ++i) {
            // Of the 45 records, i = 3, 15, 27, 39 and 11 are pending, 7, 19, 31 and 43 revoked,
            // 23 and 35 rewarded, and the other 34 registered. With 20 to a page, i < 20 is the
            // first page.
            const char* status = i % 4 != 3    ? "registered"
                                 : i % 12 == 3 ? "pending"
                                 : i % 12 == 7 ? "revoked"
                                 : i < 20      ? "pending"
                                               : "rewarded";
            // Each record is a day older than the one before, so the list runs from newest to
            // oldest.
            Json r = {{"email", "friend" + std::to_string(i + 1) + "@example.test"},
                      {"status", status},
                      {"registered_at", base - int64_t(i) * 86400}};
            if (std::string(status) != "registered") {
                // The days match the default rules for the same period: i = 7 gives "quarterly"
                // and 10, i = 23 "yearly" and 45. Registered records carry neither field.
                r["period"] = kPeriod[i % 3];
                r["days"] = i % 3 == 0 ? 3 : i % 3 == 1 ? 10 : 45;
            }
            if (std::string(status) == "rewarded")
                r["rewarded_at"] = base - int64_t(i) * 86400 + 3600;
            out.push_back(r);
        }
        return out;
    }
};

int pageOf(const OperatorRequest& r) {
    // The target holds only path and query, so a host is put in front to make a full URL. A
    // missing or non-numeric page reads as 0 and, like a negative one, becomes page 1.
    const QUrl url(QString::fromStdString("https://x" + r.target));
    const int page = QUrlQuery(url).queryItemValue(QStringLiteral("current")).toInt();
    return page < 1 ? 1 : page;
}

}  // namespace

void installInviteRoutes(FakeOperator& op, SessionEmail sessionEmail) {
    auto self = std::make_shared<Invites>();
    self->sessionEmail = std::move(sessionEmail);
    // The link is built once, from the origin as it stands at installation.
    self->overview = Invites::defaultOverview(op.origin("api-a"));
    auto signedIn = [self](const OperatorRequest& r) { return self->sessionEmail(r).has_value(); };

    op.route(
        "GET", "/api/v1/user/invite/reward/overview", [self, signedIn](const OperatorRequest& r) {
            // Checked before the failure switch, so a signed-out client gets 401 even while the
            // route is set to fail.
            if (!signedIn(r))
                return OperatorResponse::error(401, "SESSION_INVALID", "Your session has ended");
            std::lock_guard lock(self->mutex);
            if (self->fail)
                return OperatorResponse::error(503, "UNAVAILABLE", "Invitations are resting");
            return OperatorResponse::envelope(self->overview);
        });
    op.route(
        "GET", "/api/v1/user/invite/reward/records", [self, signedIn](const OperatorRequest& r) {
            if (!signedIn(r))
                return OperatorResponse::error(401, "SESSION_INVALID", "Your session has ended");
            std::lock_guard lock(self->mutex);
            if (self->fail)
                return OperatorResponse::error(503, "UNAVAILABLE", "Invitations are resting");
            const std::vector<Json> all = Invites::recordSet();
            // Keeps the index below inside the record set: 100 counts as 45, -1 as 0.
            const int count = std::clamp(self->records, 0, kRecordCount);
            const int page = pageOf(r);
            Json data = Json::array();
            // Page 3 holds i = 40 to 44; page 4 is an empty list with the total unchanged.
            for (int i = (page - 1) * 20; i < count && i < page * 20; ++i)
                data.push_back(all[size_t(i)]);
            OperatorResponse out;
            // Written out by hand because "total" stands beside "data", not inside it.
            out.body = base::dumpCompact(Json{{"data", data}, {"total", count}});
            return out;
        });
    op.route("POST", "/__control/invite", [self](const OperatorRequest& r) {
        const Json body = base::tryParseJson(r.body).value_or(Json::object());
        std::lock_guard lock(self->mutex);
        for (const char* field :
             {"enabled", "code", "link", "rules", "invitee_bonus_days", "stats"})
            if (body.contains(field))
                self->overview[field] = body[field];
        self->records = body.value("records", self->records);
        self->fail = body.value("fail", self->fail);
        return OperatorResponse::envelope(true);
    });
}

}  // namespace velquin::fake
