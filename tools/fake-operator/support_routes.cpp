/*
 * Serves the support chat of the operator double as ready-made HTML. Both session routes check the
 * client headers first and then wrap the page from chatPage in an envelope, the guest route adding
 * the visitor key to continue with. The signed-in route asks sessionEmail who is calling and shows
 * that address. The plain pages at /faq and /embed are what the chat page links to and frames.
 */
#include "tools/fake-operator/support_routes.h"

#include <QString>

#include <atomic>
#include <memory>

namespace velquin::fake {
namespace {

using base::Json;

// The visitor key comes from the request body, so it is escaped before it enters the page: "<b>"
// becomes "&lt;b&gt;" and shows as text.
std::string escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

// The chat page: a same-origin link, a link to another origin, a missing page, a script that
// tries to open a window and an https frame from another origin.
std::string chatPage(const std::string& who, const std::string& www) {
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>Velquin live chat</title>"
           "</head><body><h1>Velquin live chat</h1><p id=\"who\">" +
           escaped(who) + "</p><p><a id=\"faq\" href=\"/faq\">FAQ</a> <a id=\"other\" href=\"" +
           www +
           "/\">Website</a> <a id=\"missing\" href=\"/missing\">Missing</a></p>"
           "<button id=\"popup\" onclick=\"window.open('/faq')\">Pop-up</button>"
           "<iframe id=\"embed\" src=\"" +
           www + "/embed\" width=\"320\" height=\"80\"></iframe></body></html>";
}

OperatorResponse html(const std::string& body) {
    OperatorResponse out;
    out.contentType = "text/html; charset=utf-8";
    out.body = body;
    return out;
}

// The client header must have a value, while the platform header only has to be present, even if
// empty.
bool fromClient(const OperatorRequest& r) {
    const auto it = r.headers.find("x-support-client");
    return it != r.headers.end() && !it->second.empty() && r.headers.contains("x-support-platform");
}

}  // namespace

void installSupportRoutes(FakeOperator& op, SessionEmail sessionEmail) {
    const std::string www = op.origin("www");
    // Shared ownership keeps the counter alive inside the handler after this function returns.
    auto visitors = std::make_shared<std::atomic<int>>(0);
    op.route("POST", "/api/v1/guest/support/session", [www, visitors](const OperatorRequest& r) {
        if (!fromClient(r))
            return OperatorResponse::error(400, "INVALID_CLIENT", "Unknown support client");
        // A body that doesn't parse counts as an empty object, so such a guest still gets a
        // session with a new key.
        const Json body = base::tryParseJson(r.body).value_or(Json::object());
        std::string key = body.is_object() ? body.value("visitor_key", "") : "";
        // A key sent by the guest is kept as it is; without one the first guest gets "visitor-1",
        // the next "visitor-2".
        if (key.empty())
            key = "visitor-" + std::to_string(++*visitors);
        return OperatorResponse::envelope(
            {{"html", chatPage("Guest " + key, www)}, {"visitor_key", key}});
    });
    op.route("POST", "/api/v1/user/support/session", [www, sessionEmail](const OperatorRequest& r) {
        if (!fromClient(r))
            return OperatorResponse::error(400, "INVALID_CLIENT", "Unknown support client");
        const auto email = sessionEmail(r);
        if (!email)
            return OperatorResponse::error(401, "SESSION_INVALID", "Your session has ended");
        return OperatorResponse::envelope({{"html", chatPage(*email, www)}});
    });
    op.route("GET", "/faq", [](const OperatorRequest&) {
        return html(
            "<!doctype html><html><head><title>FAQ</title></head><body><h1>FAQ</h1>"
            "</body></html>");
    });
    op.route("GET", "/embed", [](const OperatorRequest&) {
        return html("<!doctype html><html><body><p>Embedded</p></body></html>");
    });
}

}  // namespace velquin::fake
