#pragma once
// The navigation pages of the app.

namespace velquin {

enum class PageLabel {
    simpleConnection,
    simpleLines,
    simpleStore,
    simpleMe,
    dashboard,
    proxies,
    profiles,
    tools,
    logs,
    requests,
    resources,
    dnsQueries,
};

}  // namespace velquin
