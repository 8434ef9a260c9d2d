/*
 * Receives links from a source, drops those that are malformed, foreign or hold unusable text, and
 * hands the rest to callbacks. Nothing arrives until initAppLinksListen has stored the callbacks
 * and subscribed; from then on each link runs through handle. The shared instance listens to the
 * platform's deep links, while a manager built directly can take any source.
 */
#include "app/common/shell/link_manager.h"

#include <QUrlQuery>

#include <algorithm>
#include <utility>

#include "app/common/util/print.h"
#include "app/l10n/current_localizations.h"
#include "app/providers/actions/command_shell.h"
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

void tellProfileLinkNotUsed(const QString&) {
    commandShell().showBanner(currentAppLocalizations().installLinkNotUsedTip(), BannerLevel::info);
}

base::Task<void> LinkManager::initAppLinksListen(std::function<void(QString)> installConfig,
                                                 std::function<void()> activate,
                                                 std::function<void(QUrl)> onLink) {
    // The order matters: the old subscription ends before the callbacks change, and the new one
    // starts only after all three are set, so a link delivered during subscribing already finds
    // them.
    destroy();
    installConfig_ = std::move(installConfig);
    activate_ = std::move(activate);
    onLink_ = std::move(onLink);
    // The source holds a bare pointer to this manager, which therefore must stay at its address
    // for as long as the subscription is active.
    subscription_ = source_([this](const std::string& link) { handle(link); });
    co_return;
}

// Ends delivery only; the stored callbacks stay until the next initAppLinksListen replaces them.
void LinkManager::destroy() {
    subscription_.cancel();
}

std::optional<QString> LinkManager::installConfigUrl(const QUrl& link) {
    if (link.host() != QLatin1String("install-config")) {
        return std::nullopt;
    }
    // Trimming follows decoding, so escaped spaces go too: "%20abc" gives "abc", and a value of
    // spaces alone counts as missing.
    QString url =
        QUrlQuery(link).queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded).trimmed();
    if (url.isEmpty()) {
        return std::nullopt;
    }
    return url;
}

// Even a lone slash after the host makes a path, and the link is then handled as an ordinary one.
// Port -1 is how QUrl says that none was given.
bool LinkManager::isActivateLink(const QUrl& link) {
    return link.host() == QLatin1String("activate") && link.path().isEmpty() && !link.hasQuery() &&
           !link.hasFragment() && link.userInfo().isEmpty() && link.port() == -1;
}

namespace {

// Why text is no part of a link: invalid UTF-8, or a control character (C0, DEL, C1) that would
// end a header line or a C string wherever the part goes next.
const char* badTextReason(const QByteArray& bytes) {
    // Tested on the bytes first, because fromUtf8 replaces bad sequences with a valid character
    // that the loop below would let through.
    if (!QByteArrayView(bytes).isValidUtf8()) {
        return "invalid UTF-8";
    }
    for (const QChar c : QString::fromUtf8(bytes)) {
        const char16_t u = c.unicode();
        // A line feed (0x0A) and DEL (0x7F) are refused; a space (0x20) and the no-break space
        // (0xA0) pass.
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f)) {
            return "a control character";
        }
    }
    return nullptr;
}

// The first part of the link whose decoded text is unusable, with the reason.
std::optional<std::string> refusal(const std::string& text, const QUrl& link) {
    if (const char* why = badTextReason(QByteArray::fromStdString(text))) {
        return std::string("the link holds ") + why;
    }
    // The parts are taken encoded and decoded here to raw bytes, so broken UTF-8 is still visible.
    // "%0A" in the query passes the check of the whole text as three plain characters, but decodes
    // to a line feed and is refused.
    const std::pair<const char*, QString> parts[] = {
        {"user", link.userInfo(QUrl::FullyEncoded)},     {"host", link.host(QUrl::FullyEncoded)},
        {"path", link.path(QUrl::FullyEncoded)},         {"query", link.query(QUrl::FullyEncoded)},
        {"fragment", link.fragment(QUrl::FullyEncoded)},
    };
    for (const auto& [name, encoded] : parts) {
        if (const char* why = badTextReason(QByteArray::fromPercentEncoding(encoded.toUtf8()))) {
            return std::string("its ") + name + " holds " + why + " once decoded";
        }
    }
    return std::nullopt;
}

}  // namespace

void LinkManager::handle(const std::string& text) {
    // Strict mode rejects a malformed link where tolerant parsing would try to repair it.
    QUrl link(QString::fromStdString(text), QUrl::StrictMode);
    if (!link.isValid()) {
        return;
    }
    std::string scheme = link.scheme().toStdString();
    if (std::none_of(std::begin(kSchemes), std::end(kSchemes),
                     [&](const char* s) { return scheme == s; })) {
        return;
    }
    // Refused before any use: nothing of it reaches the invite store or a request.
    if (auto why = refusal(text, link)) {
        // The log line names the part and the reason but never quotes the link.
        commonPrint.log("external app link refused: " + *why, base::LogLevel::warning);
        return;
    }
    // The link ends here even when no callback is set, so onLink_ never sees an activate link.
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
    // An install-config link reaches both callbacks, the general one first.
    if (auto url = installConfigUrl(link); url && installConfig_) {
        installConfig_(*url);
    }
}

}  // namespace velquin
