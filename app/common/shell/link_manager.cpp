#include "app/common/shell/link_manager.h"

#include <QUrlQuery>

#include <algorithm>

#include "app/common/util/print.h"
#include "platform/deep_links.h"

namespace velquin {

LinkManager& LinkManager::instance() {
    static LinkManager manager([](std::function<void(const std::string&)> onLink) {
        return platform::DeepLinks::instance().listen(std::move(onLink));
    });
    return manager;
}

LinkManager& linkManager() {
    return LinkManager::instance();
}

LinkManager::LinkManager(LinkSource source) : source_(std::move(source)) {}

base::Task<void> LinkManager::initAppLinksListen(std::function<void(QString)> installConfig,
                                                 std::function<void()> activate,
                                                 std::function<void(QUrl)> onLink) {
    destroy();
    installConfig_ = std::move(installConfig);
    activate_ = std::move(activate);
    onLink_ = std::move(onLink);
    subscription_ = source_([this](const std::string& link) { handle(link); });
    co_return;
}

void LinkManager::destroy() {
    subscription_.cancel();
}

std::optional<QString> LinkManager::installConfigUrl(const QUrl& link) {
    if (link.host() != QLatin1String("install-config")) {
        return std::nullopt;
    }
    QString url =
        QUrlQuery(link).queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded).trimmed();
    if (url.isEmpty()) {
        return std::nullopt;
    }
    return url;
}

bool LinkManager::isActivateLink(const QUrl& link) {
    return link.host() == QLatin1String("activate") && link.path().isEmpty() && !link.hasQuery() &&
           !link.hasFragment() && link.userInfo().isEmpty() && link.port() == -1;
}

void LinkManager::handle(const std::string& text) {
    QUrl link(QString::fromStdString(text), QUrl::StrictMode);
    if (!link.isValid()) {
        return;
    }
    std::string scheme = link.scheme().toStdString();
    if (std::none_of(std::begin(kSchemes), std::end(kSchemes),
                     [&](const char* s) { return scheme == s; })) {
        return;
    }
    if (isActivateLink(link)) {
        if (activate_) {
            activate_();
        }
        return;
    }
    if (onLink_) {
        onLink_(link);
    }
    commonPrint.log("external app link received");
    if (auto url = installConfigUrl(link); url && installConfig_) {
        installConfig_(*url);
    }
}

}  // namespace velquin
