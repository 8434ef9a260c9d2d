#pragma once
// The embedded browser engine: an environment over a user-data folder, and views that run one
// HTML document, handed over as text, under a fixed web origin. The engine's cookies and
// storage stay inside the folder; no object of ours is exposed to the document's scripts.
// `systemWebEngine()` answers no version where no engine is built; a backend installs itself
// at start-up, tests use FakeWebEngine.

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/task.h"

namespace platform {

// A failure reported by the engine's platform interface, with its code ("RuntimeUnavailable").
class WebViewError : public std::runtime_error {
public:
    WebViewError(std::string code, const std::string& what)
        : std::runtime_error(what), code_(std::move(code)) {}
    const std::string& code() const { return code_; }

private:
    std::string code_;
};

enum class WebNavigationDecision { allow, cancel };

// Whether a navigation may proceed in a view locked to `origin`: about: pages; http or https
// with a host and no user information, for the main frame only on the origin itself (scheme,
// host, port), for a sub-frame also on another origin. Everything else is
// cancelled and opened nowhere.
WebNavigationDecision webNavigationPolicy(const QUrl& origin, const QUrl& address, bool mainFrame);

// What a view reports; each callback may be empty. Only the main frame's errors are reported.
struct WebViewEvents {
    std::function<void()> loadStarted;
    std::function<void()> loadStopped;
    std::function<void(std::optional<QUrl> address)> historyUpdated;
    std::function<void(int status)> httpError;
    // The engine's name for the kind of failure ("Network", "Certificate", …).
    std::function<void(QString kind)> loadError;
};

// One view. Its rectangle is in the top-level window's logical coordinates.
class WebViewController {
public:
    virtual ~WebViewController() = default;
    // Navigates the main frame to `origin` and answers that GET with `html` (UTF-8, never
    // cached, sent without a referrer). Throws when the engine refuses the navigation.
    virtual base::Task<void> loadDocument(QByteArray html, QUrl origin) = 0;
    virtual base::Task<bool> canGoBack() = 0;
    virtual base::Task<std::optional<QUrl>> currentAddress() = 0;
    virtual void goBack() = 0;
    virtual void reload() = 0;
    // Where the view shows; hidden while something covers the page.
    virtual void place(QRectF rect, bool visible) = 0;
    // Text a stand-in engine draws in the view's place; empty for a real one.
    virtual QString placeholderText() const { return {}; }
};

struct WebViewOptions {
    QUrl origin;
    WebViewEvents events;
};

class WebEnvironment {
public:
    virtual ~WebEnvironment() = default;
    // Navigations are checked with webNavigationPolicy against the options' origin; new
    // windows are refused.
    virtual base::Task<std::unique_ptr<WebViewController>> createView(WebViewOptions options) = 0;
};

class WebEngine {
public:
    virtual ~WebEngine() = default;
    // None when the engine's runtime is missing.
    virtual std::optional<QString> availableVersion() = 0;
    // Off the record: cookies and storage live in memory only and end with the environment.
    virtual base::Task<std::shared_ptr<WebEnvironment>> createEnvironment(
        std::filesystem::path userDataFolder, bool offTheRecord) = 0;
};

// The process's engine (an engine without runtime until a backend is installed).
std::shared_ptr<WebEngine> systemWebEngine();
// Returns the previous one; nullptr restores the default.
std::shared_ptr<WebEngine> setSystemWebEngine(std::shared_ptr<WebEngine> engine);

// Empties `folder` when the identity it was last used for differs from `identity` (a chat
// folder must not carry one account's cookies to the next), then records `identity` in it.
// Creates the folder when missing.
void claimWebStorage(const std::filesystem::path& folder, const std::string& identity);

// A scripted engine for tests and screenshots: views load at once (or as scripted) and show
// the document's <title> as their placeholder.
class FakeWebEngine final : public WebEngine, public std::enable_shared_from_this<FakeWebEngine> {
public:
    class View;

    std::optional<QString> availableVersion() override { return version; }
    base::Task<std::shared_ptr<WebEnvironment>> createEnvironment(
        std::filesystem::path userDataFolder, bool offTheRecord) override;

    // The views made, oldest first (a view stays listed after it was destroyed, as null).
    View* latest() const;
    int viewsMade() const { return static_cast<int>(views.size()); }

    std::optional<QString> version = QStringLiteral("fake 1.0");
    // Thrown from loadDocument when set.
    bool refuseNavigation = false;
    // Answered by every main-frame load of the document instead of success.
    std::optional<int> httpStatus;
    std::optional<QString> loadErrorKind;
    // While true, a load stays started until finish() is called.
    bool holdLoads = false;
    std::vector<std::filesystem::path> environments;
    std::vector<bool> offTheRecord;
    std::vector<View*> views;

    class View final : public WebViewController {
    public:
        View(std::shared_ptr<FakeWebEngine> engine, WebViewOptions options);
        ~View() override;
        base::Task<void> loadDocument(QByteArray html, QUrl origin) override;
        base::Task<bool> canGoBack() override { co_return history.size() > 1; }
        base::Task<std::optional<QUrl>> currentAddress() override;
        void goBack() override;
        void reload() override;
        void place(QRectF rect, bool visible) override;
        QString placeholderText() const override { return title; }

        // A link the user follows: navigates when the policy allows it; true when it did.
        bool follow(const QUrl& address, bool mainFrame = true);
        // Ends a held load.
        void finish();

        std::shared_ptr<FakeWebEngine> engine;
        WebViewOptions options;
        QByteArray document;
        QString title;
        std::vector<QUrl> history;
        QRectF rect;
        bool visible = false;
        int reloads = 0;
        bool loading = false;

    private:
        void start();
        void answer();
    };
};

}  // namespace platform
