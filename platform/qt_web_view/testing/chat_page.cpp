/*
 * Opens a guest support session on the operator double with one POST and returns the HTML string
 * held in its JSON answer.
 */
#include "platform/qt_web_view/testing/chat_page.h"

#include "app/common/net/http_client.h"
#include "base/json.h"
#include "base/virtual_loop.h"

namespace platform::testing {

std::string guestChatPage(velquin::fake::FakeOperator& op) {
    velquin::net::CurlClientOptions o;
    // The double's names resolve to its own address and its CA is trusted, so the HTTPS request
    // reaches it.
    o.resolve = op.resolveEntries();
    o.extraRootsPem = op.caPem();
    auto http = velquin::net::makeCurlHttpClient(o);
    velquin::net::HttpRequest r;
    r.method = "POST";
    r.url = op.origin("support") + "/api/v1/guest/support/session";
    r.headers = {{"Content-Type", "application/json"},
                 {"X-Support-Client", "velquin"},
                 {"X-Support-Platform", "linux"}};
    r.body = "{}";
    base::VirtualLoop loop;
    const auto answer = loop.run(http->send(r));
    return base::parseJson(answer.body).at("data").at("html").get<std::string>();
}

}  // namespace platform::testing
