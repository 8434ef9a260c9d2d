/*
 * Decides which navigations a view may make, holds the process's engine behind a mutex, ties a
 * storage folder to one identity, and implements the scripted engine. In the fake, an engine makes
 * environments, and these make views that enter themselves in the engine's list and share its
 * ownership. Document loads, going back, reloads and followed main-frame links all pass through
 * start(), which goes straight on to answer() unless loads are held; then finish() does so.
 */
#include "platform/web_view.h"

#include <QRegularExpression>
#include <fstream>
#include <mutex>
#include <system_error>

namespace platform {

namespace {

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == "https" ? 443 : 80) == b.port(b.scheme() == "https" ? 443 : 80);
}

class UnavailableEngine final : public WebEngine {
public:
    std::optional<QString> availableVersion() override { return std::nullopt; }
    base::Task<std::shared_ptr<WebEnvironment>> createEnvironment(std::filesystem::path,
                                                                  bool) override {
        throw WebViewError("RuntimeUnavailable", "WebView2 runtime unavailable");
        // Never reached, but it makes this function a coroutine, so the throw happens inside the
        // coroutine body and not in a plain call.
        co_return nullptr;
    }
};

struct EngineSlot {
    std::mutex mutex;
    std::shared_ptr<WebEngine> engine;
};
EngineSlot& slot() {
    // Built on first use, and the language makes that initialisation thread-safe, so callers
    // during static start-up also find a ready slot.
    static EngineSlot s;
    return s;
}

constexpr const char* kIdentityFile = ".velquin-identity";

}  // namespace

WebNavigationDecision webNavigationPolicy(const QUrl& origin, const QUrl& address, bool mainFrame) {
    if (!address.isValid() || address.isEmpty())
        return WebNavigationDecision::cancel;
    const QString scheme = address.scheme().toLower();
    // Has to come before the host check, which would cancel these addresses because they have no
    // host.
    if (scheme == "about")
        return WebNavigationDecision::allow;
    if ((scheme != "http" && scheme != "https") || address.host().isEmpty() ||
        !address.userInfo().isEmpty())
        return WebNavigationDecision::cancel;
    if (sameOrigin(address, origin))
        return WebNavigationDecision::allow;
    // Another origin: embedded content only; the main frame stays on the origin.
    return mainFrame ? WebNavigationDecision::cancel : WebNavigationDecision::allow;
}

std::shared_ptr<WebEngine> systemWebEngine() {
    std::lock_guard lock(slot().mutex);
    // Also true after setSystemWebEngine(nullptr), which is how null brings the default back. The
    // caller shares ownership, so a later swap does not destroy an engine still in use.
    if (!slot().engine)
        slot().engine = std::make_shared<UnavailableEngine>();
    return slot().engine;
}

std::shared_ptr<WebEngine> setSystemWebEngine(std::shared_ptr<WebEngine> engine) {
    std::lock_guard lock(slot().mutex);
    std::shared_ptr<WebEngine> previous = std::move(slot().engine);
    slot().engine = std::move(engine);
    return previous;
}

void claimWebStorage(const std::filesystem::path& folder, const std::string& identity) {
    namespace fs = std::filesystem;
    const fs::path marker = folder / kIdentityFile;
    std::string stored;
    // Tells a missing marker from an empty one; with the string alone, an empty identity would
    // match a folder that has no marker.
    bool known = false;
    // The stream lives only for this if, so the marker is closed before remove_all; Windows can
    // refuse to delete an open file. Only the first line is compared, so an identity must not
    // contain a line break.
    if (std::ifstream in(marker, std::ios::binary); in) {
        std::getline(in, stored);
        known = true;
    }
    if (!known || stored != identity) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        if (ec && ec != std::errc::no_such_file_or_directory)
            throw WebViewError("StorageUnavailable", "cannot empty " + folder.string());
    }
    fs::create_directories(folder);
    if (!known || stored != identity) {
        // Written only after the wipe. If the process stops in between, no marker remains and the
        // next claim empties the folder again.
        std::ofstream out(marker, std::ios::binary | std::ios::trunc);
        out << identity;
        if (!out)
            throw WebViewError("StorageUnavailable", "cannot write " + marker.string());
    }
}

// ---- the fake ----

namespace {

class FakeEnvironment final : public WebEnvironment {
public:
    explicit FakeEnvironment(std::shared_ptr<FakeWebEngine> engine) : engine_(std::move(engine)) {}
    base::Task<std::unique_ptr<WebViewController>> createView(WebViewOptions options) override {
        co_return std::make_unique<FakeWebEngine::View>(engine_, std::move(options));
    }

private:
    std::shared_ptr<FakeWebEngine> engine_;
};

QString titleOf(const QByteArray& html) {
    // The lazy group ends at the first closing tag, and the dot also matches line breaks. A title
    // tag with attributes does not match and gives an empty title.
    static const QRegularExpression title(
        QStringLiteral("<title>(.*?)</title>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = title.match(QString::fromUtf8(html));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

}  // namespace

base::Task<std::shared_ptr<WebEnvironment>> FakeWebEngine::createEnvironment(
    std::filesystem::path userDataFolder, bool offTheRecord) {
    if (!version)
        throw WebViewError("RuntimeUnavailable", "WebView2 runtime unavailable");
    environments.push_back(userDataFolder);
    // The parameter hides the member of the same name, hence this->. Both lists grow together, so
    // equal indexes describe the same environment.
    this->offTheRecord.push_back(offTheRecord);
    // shared_from_this needs the engine to be owned by a shared_ptr already; otherwise it throws
    // bad_weak_ptr.
    co_return std::make_shared<FakeEnvironment>(shared_from_this());
}

FakeWebEngine::View* FakeWebEngine::latest() const {
    return views.empty() ? nullptr : views.back();
}

FakeWebEngine::View::View(std::shared_ptr<FakeWebEngine> engine, WebViewOptions options)
    : engine(std::move(engine)), options(std::move(options)) {
    this->engine->views.push_back(this);
}

FakeWebEngine::View::~View() {
    // The entry is nulled, not erased, so viewsMade() still counts this view and latest() gives
    // null if it was the newest.
    for (View*& v : engine->views) {
        if (v == this)
            v = nullptr;
    }
}

base::Task<void> FakeWebEngine::View::loadDocument(QByteArray html, QUrl origin) {
    if (engine->refuseNavigation)
        throw WebViewError("InvalidState", "navigation refused");
    document = std::move(html);
    // Replaces the whole history, so there is nothing to go back to after a fresh document.
    history = {std::move(origin)};
    start();
    co_return;
}

base::Task<std::optional<QUrl>> FakeWebEngine::View::currentAddress() {
    if (history.empty())
        co_return std::nullopt;
    co_return history.back();
}

void FakeWebEngine::View::goBack() {
    if (history.size() < 2)
        return;
    history.pop_back();
    start();
}

void FakeWebEngine::View::reload() {
    ++reloads;
    start();
}

void FakeWebEngine::View::place(QRectF r, bool v) {
    rect = r;
    visible = v;
}

bool FakeWebEngine::View::follow(const QUrl& address, bool mainFrame) {
    if (webNavigationPolicy(options.origin, address, mainFrame) != WebNavigationDecision::allow)
        return false;
    // An allowed sub-frame link returns true but starts no load and leaves the history as it was.
    if (mainFrame) {
        history.push_back(address);
        start();
    }
    return true;
}

void FakeWebEngine::View::start() {
    loading = true;
    if (options.events.loadStarted)
        options.events.loadStarted();
    if (!engine->holdLoads)
        answer();
}

void FakeWebEngine::View::finish() {
    if (loading)
        answer();
}

void FakeWebEngine::View::answer() {
    // State and title are updated before the callbacks, so these already see the load as ended.
    loading = false;
    title = titleOf(document);
    if (options.events.historyUpdated)
        options.events.historyUpdated(history.empty() ? std::nullopt
                                                      : std::optional<QUrl>(history.back()));
    // Copies: a failure callback may destroy this view.
    const WebViewEvents events = options.events;
    const auto status = engine->httpStatus;
    const auto kind = engine->loadErrorKind;
    // A status takes precedence over an error kind: 404 with both set reports only httpError,
    // while 399 counts as no HTTP error. Without an httpError callback, a 404 falls through to the
    // checks below.
    if (status && *status > 399 && events.httpError) {
        events.httpError(*status);
        return;
    }
    if (kind && events.loadError) {
        events.loadError(*kind);
        return;
    }
    if (events.loadStopped)
        events.loadStopped();
}

}  // namespace platform
