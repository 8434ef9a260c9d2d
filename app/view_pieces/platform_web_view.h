#pragma once
// A page that runs one HTML document, handed over as text, in the embedded browser engine
// under a fixed origin, with navigation locked to that origin: Back and Refresh in the bar,
// an activity indicator while the main document loads, and a failure panel with a short code
// ("WV_INIT_…", "WV_HTTP_<status>", "WV_LOAD_<kind>", "WV_NAV") and "Retry".

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/views/framework.h"
#include "platform/web_view.h"

namespace velquin {

class PlatformWebView final : public engine::StatefulView {
public:
    struct Options {
        QString title;
        QUrl origin;
        // The engine's user-data folder inside the application-support folder.
        std::string storageName;
        QString document;
        // When given, the failure panel offers "Open in browser".
        std::function<void()> openExternally;
        // Who the folder is for; when set, a folder last used by another identity is emptied
        // before the engine opens it.
        std::optional<std::string> storageIdentity;
        // Cookies and storage in memory only (a guest's chat).
        bool offTheRecord = false;
        // The process's engine when absent.
        std::shared_ptr<platform::WebEngine> engine;
    };
    explicit PlatformWebView(Options options, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), options(std::move(options)) {}
    Options options;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace velquin
