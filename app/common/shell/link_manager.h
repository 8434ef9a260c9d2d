#pragma once
// Sorts the deep links that reach the app: "activate" brings the window forward; any other
// link of the app's schemes ("clash", "clashmeta", "velquin") is handed on; links of other
// schemes are ignored. A link whose text or decoded parts hold invalid UTF-8 or control
// characters is refused, with a log line saying why.

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>

#include "base/stream.h"
#include "base/task.h"

namespace velquin {

class LinkManager {
public:
    // Subscribes a callback to the stream of incoming links (the deep-link plug-in's).
    using LinkSource =
        std::function<base::Subscription(std::function<void(const std::string&)> onLink)>;

    static constexpr const char* kSchemes[] = {"clash", "clashmeta", "velquin"};

    // The process's one instance, on the platform's deep-link stream.
    static LinkManager& instance();
    explicit LinkManager(LinkSource source);

    // Stops any earlier listening and listens anew.
    base::Task<void> initAppLinksListen(std::function<void(QString url)> installConfig,
                                        std::function<void()> activate,
                                        std::function<void(QUrl link)> onLink);
    void destroy();
    bool listening() const { return subscription_.active(); }

    // The trimmed "url" query parameter of an "install-config" link; nothing when empty.
    static std::optional<QString> installConfigUrl(const QUrl& link);
    // A link that only asks for the window: host "activate" and nothing else.
    static bool isActivateLink(const QUrl& link);

private:
    void handle(const std::string& text);

    LinkSource source_;
    base::Subscription subscription_;
    std::function<void(QString)> installConfig_;
    std::function<void()> activate_;
    std::function<void(QUrl)> onLink_;
};

LinkManager& linkManager();

// What an install-config link gets in the app: its profile is not added (servers come from the
// account) and a banner says so.
void tellProfileLinkNotUsed(const QString& url);

}  // namespace velquin
