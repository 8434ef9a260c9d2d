/*
 * Keeps one process-wide switch that decides what the about page's channels look like, and a
 * control route that sets it. Handlers may run on different threads, so reads and writes of the
 * switch take the same mutex. Installing the routes resets the switch.
 */
#include "tools/fake-operator/about_routes.h"

#include <mutex>
#include <string>

namespace velquin::fake {

namespace {

using base::Json;

std::mutex mutex;
std::string mode;  // guarded by mutex

Json channel(const char* id, const char* title, const char* url, const char* icon,
             const char* description) {
    Json c = {{"id", id}, {"enabled", true}, {"title", title}, {"url", url}, {"icon", icon}};
    // An empty description leaves the field out instead of sending empty text.
    if (*description)
        c["description"] = description;
    return c;
}

}  // namespace

std::optional<Json> fakeAboutChannels() {
    std::lock_guard lock(mutex);
    // nullopt means a failure and an empty array means no channels; callers must keep the two
    // apart.
    if (mode == "fail")
        return std::nullopt;
    if (mode == "empty")
        return Json::array();
    return Json::array({
        channel("web", "Website", "https://www.velquin.test/", "globe", ""),
        channel("telegram", "Telegram", "https://t.velquin.test/velquin", "telegram",
                "News and service notices"),
        channel("mail", "E-mail", "https://www.velquin.test/contact", "mail",
                "Replies within one working day"),
        channel("docs", "Help centre", "https://docs.velquin.test/", "docs", ""),
    });
}

void installAboutChannelRoutes(FakeOperator& op) {
    {
        std::lock_guard lock(mutex);
        mode.clear();  // a new double starts with the usual list
    }
    op.route("POST", "/__control/about-channels", [](const OperatorRequest& r) {
        // Parsing without exceptions: a body that isn't a JSON object counts as empty text and
        // brings the usual list back.
        Json body = Json::parse(r.body, nullptr, false);
        const std::string next = body.is_object() ? body.value("mode", "") : "";
        // Checked before the lock, so a refused value leaves the old mode in place.
        if (next != "" && next != "fail" && next != "empty")
            return OperatorResponse::error(400, "BAD_MODE", "mode: fail, empty or empty text");
        std::lock_guard lock(mutex);
        mode = next;
        return OperatorResponse::envelope(true);
    });
}

}  // namespace velquin::fake
