/*
 * Implements the web view interfaces on Qt WebEngine inside the calling process. The engine, its
 * environments and their views hold one Shared state with the app's window, the extra roots and
 * the profiles; an environment adds a profile, and a view adds a page and a widget. A view's
 * document is put into the page under the origin's address, not fetched: putDocument announces it
 * to LockedPage, which lets that navigation through and answers later fresh visits to the origin
 * with the document again. The page's signals come back through the view as the caller's events.
 */
#include "platform/qt_web_view/qt_web_view.h"

#include <QtWebEngineCore/qtwebenginecoreversion.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <unistd.h>
#include <QApplication>
#include <QOpenGLContext>
#include <QPointer>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <map>

// Exported by Qt's GUI library and declared here by hand, because makeQtWebEngine installs the
// shared context itself.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace platform {

namespace {

// ---- trust of the extra roots, for the engine's pages only ----

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// Reads certificates one after another until the reader returns none. Running out of input also
// leaves an error in OpenSSL's queue, which is cleared so that later calls on this thread do not
// find it.
std::vector<X509Ptr> parseRoots(const std::string& pem) {
    std::vector<X509Ptr> roots;
    if (pem.empty())
        return roots;
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr))
        roots.emplace_back(cert);
    BIO_free(bio);
    ERR_clear_error();
    return roots;
}

// d2i_X509 moves the pointer it is given, hence the local `data`. Bytes that do not parse give an
// empty pointer.
X509Ptr fromDer(const QByteArray& der) {
    const auto* data = reinterpret_cast<const unsigned char*>(der.constData());
    return X509Ptr(d2i_X509(nullptr, &data, der.size()));
}

// Whether `chain` (leaf first) leads to one of `roots` and names `host`.
bool chainTrusted(const std::vector<X509Ptr>& roots, const QList<QSslCertificate>& chain,
                  const QString& host) {
    if (roots.empty() || chain.isEmpty())
        return false;
    X509Ptr leaf = fromDer(chain.front().toDer());
    if (!leaf)
        return false;
    const QByteArray name = host.toUtf8();
    // Verifying the chain below does not look at the host, so the name is checked here. The call
    // answers 1 for a match, 0 for none and a negative number for an error, so nothing but 1 will
    // do.
    if (X509_check_host(leaf.get(), name.constData(), name.size(), 0, nullptr) != 1)
        return false;
    // A new store holds no system roots, so a chain passes through the given roots alone.
    X509_STORE* store = X509_STORE_new();
    for (const X509Ptr& root : roots)
        X509_STORE_add_cert(store, root.get());
    STACK_OF(X509)* untrusted = sk_X509_new_null();
    // The stack does not own what is pushed on it. `rest` keeps the intermediate certificates
    // alive until the check is over, and sk_X509_free then frees just the stack.
    std::vector<X509Ptr> rest;
    for (qsizetype i = 1; i < chain.size(); ++i) {
        if (X509Ptr c = fromDer(chain[i].toDer())) {
            sk_X509_push(untrusted, c.get());
            rest.push_back(std::move(c));
        }
    }
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    bool ok =
        X509_STORE_CTX_init(ctx, store, leaf.get(), untrusted) == 1 && X509_verify_cert(ctx) == 1;
    X509_STORE_CTX_free(ctx);
    sk_X509_free(untrusted);
    X509_STORE_free(store);
    ERR_clear_error();
    return ok;
}

// The document goes in as the answer to the origin; its referrer rule comes with it, as the
// header would have.
QByteArray withoutReferrer(QByteArray html) {
    static const QByteArray meta = "<meta name=\"referrer\" content=\"no-referrer\">";
    // White space is required before any attributes, so "<header>" does not match.
    static const QRegularExpression head(QStringLiteral("<head(\\s[^>]*)?>"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(html);
    const QRegularExpressionMatch m = head.match(text);
    if (m.hasMatch()) {
        // The match counts UTF-16 units while `html` is bytes, so the text up to the end of the
        // tag is turned back into UTF-8 and measured. One "é" before that point puts the byte
        // position one further than the match's.
        const qsizetype at = QStringView(text).left(m.capturedEnd()).toUtf8().size();
        html.insert(at, meta);
        return html;
    }
    // Without a head tag the rule goes in front of everything.
    return meta + html;
}

// The switch has no default, so that a compiler can warn about a domain it does not list. No error
// and unlisted values end as "Unknown".
QString errorKind(QWebEngineLoadingInfo::ErrorDomain domain) {
    switch (domain) {
        case QWebEngineLoadingInfo::InternalErrorDomain:
            return QStringLiteral("Internal");
        case QWebEngineLoadingInfo::ConnectionErrorDomain:
            return QStringLiteral("Connection");
        case QWebEngineLoadingInfo::CertificateErrorDomain:
            return QStringLiteral("Certificate");
        case QWebEngineLoadingInfo::HttpErrorDomain:
            return QStringLiteral("Http");
        case QWebEngineLoadingInfo::FtpErrorDomain:
            return QStringLiteral("Ftp");
        case QWebEngineLoadingInfo::DnsErrorDomain:
            return QStringLiteral("Dns");
        case QWebEngineLoadingInfo::HttpStatusCodeDomain:
            return QStringLiteral("HttpStatus");
        case QWebEngineLoadingInfo::NoErrorDomain:
            break;
    }
    return QStringLiteral("Unknown");
}

// Paths are compared with their dot segments resolved, so "/x/../p" equals "/p". The query and the
// fragment still count.
bool sameAddress(const QUrl& a, const QUrl& b) {
    return a.adjusted(QUrl::NormalizePathSegments) == b.adjusted(QUrl::NormalizePathSegments);
}

// ---- the page: the navigation policy, no windows, trust ----

class LockedPage final : public QWebEnginePage {
public:
    LockedPage(QWebEngineProfile* profile, QUrl origin, std::function<void()> reloadDocument)
        : QWebEnginePage(profile),
          origin_(std::move(origin)),
          reloadDocument_(std::move(reloadDocument)) {}

    // The next main-frame navigation is our own document going in.
    void expectDocument() { expectingDocument_ = true; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        // The flag is used up by the next main-frame request whether or not it matches, so one
        // announcement lets at most one navigation through. A request that does not match goes on
        // to the ordinary policy.
        if (isMainFrame && expectingDocument_) {
            expectingDocument_ = false;
            if (url.scheme() == QLatin1String("data") || sameAddress(url, origin_))
                return true;
        }
        if (webNavigationPolicy(origin_, url, isMainFrame) == WebNavigationDecision::cancel)
            return false;
        // A fresh main-frame GET of the origin gets the document again, never the server's
        // page; history keeps its own copy of the document's entry.
        if (isMainFrame && sameAddress(url, origin_) && type != NavigationTypeBackForward &&
            type != NavigationTypeReload) {
            // Put off to the next turn of the event loop, so that new content does not go in while
            // the page is still deciding on this navigation. With the page as context, the timer
            // is dropped if the page is destroyed first.
            QTimer::singleShot(0, this, [reload = reloadDocument_] { reload(); });
            return false;
        }
        return true;
    }

    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    QUrl origin_;
    std::function<void()> reloadDocument_;
    bool expectingDocument_ = false;
};

struct Shared {
    QPointer<QWindow> window;
    std::vector<X509Ptr> roots;
    // One profile per folder: Chromium refuses two profiles over the same data path.
    std::map<std::filesystem::path, std::weak_ptr<QWebEngineProfile>> profiles;
};

std::shared_ptr<QWebEngineProfile> profileFor(Shared& shared, const std::filesystem::path& folder,
                                              bool offTheRecord) {
    if (!offTheRecord) {
        // A folder asked for the first time gets an empty entry here, and a profile that is gone
        // leaves an expired one; both lock to null and a new profile is made.
        if (auto existing = shared.profiles[folder].lock())
            return existing;
    }
    std::shared_ptr<QWebEngineProfile> profile;
    if (offTheRecord) {
        // A profile without a storage name is off the record, and each call makes a separate one.
        profile = std::make_shared<QWebEngineProfile>();
    } else {
        // The name is just the last part of the path, so the storage and cache folders are set
        // outright below.
        profile =
            std::make_shared<QWebEngineProfile>(QString::fromStdString(folder.filename().string()));
        profile->setPersistentStoragePath(QString::fromStdString(folder.string()));
        profile->setCachePath(QString::fromStdString((folder / "cache").string()));
        profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
        shared.profiles[folder] = profile;
    }
    profile->setSpellCheckEnabled(false);
    QWebEngineSettings* s = profile->settings();
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    return profile;
}

// ---- a view ----

class QtView final : public WebViewController {
public:
    QtView(std::shared_ptr<Shared> shared, std::shared_ptr<QWebEngineProfile> profile,
           WebViewOptions options)
        : shared_(std::move(shared)), profile_(std::move(profile)), options_(std::move(options)) {
        page_ = new LockedPage(profile_.get(), options_.origin, [this] { putDocument(); });
        widget_ = new QWebEngineView();
        widget_->setPage(page_);
        widget_->setWindowFlag(Qt::FramelessWindowHint);
        // Without an app window, show() goes through its steps but nothing appears on the screen.
        widget_->setAttribute(Qt::WA_DontShowOnScreen, shared_->window == nullptr);
        attach();
        const WebViewEvents& events = options_.events;
        // With the page as context the connection ends when the destructor deletes the page, which
        // is what allows the bare `this`.
        QObject::connect(page_, &QWebEnginePage::loadingChanged, page_,
                         [this](const QWebEngineLoadingInfo& info) { loadingChanged(info); });
        // Capturing `events` by value copies the callbacks, although the name is a reference here,
        // so this handler does not touch the view.
        QObject::connect(page_, &QWebEnginePage::urlChanged, page_, [events](const QUrl& url) {
            if (events.historyUpdated)
                events.historyUpdated(url.isEmpty() ? std::nullopt : std::optional<QUrl>(url));
        });
        QObject::connect(
            page_, &QWebEnginePage::certificateError, page_,
            [shared = shared_](QWebEngineCertificateError error) {
                // An error the engine does not let anyone override is refused whatever the chain
                // says. For the others the extra roots decide.
                if (error.isOverridable() &&
                    chainTrusted(shared->roots, error.certificateChain(), error.url().host()))
                    error.acceptCertificate();
                else
                    error.rejectCertificate();
            });
        // Pop-ups and new windows are refused (createWindow answers none); this keeps the
        // request from lingering.
        QObject::connect(page_, &QWebEnginePage::newWindowRequested, page_,
                         [](QWebEngineNewWindowRequest&) {});
    }

    ~QtView() override {
        // The page before its profile, the widget before the page it shows.
        delete widget_;
        delete page_;
    }

    base::Task<void> loadDocument(QByteArray html, QUrl origin) override {
        if (!page_)
            throw WebViewError("InvalidState", "the view is gone");
        // The document is kept because reload, going back and a fresh visit to the origin put it
        // in again. The task ends once the content is handed over; how the load went comes through
        // the events.
        document_ = withoutReferrer(std::move(html));
        documentOrigin_ = std::move(origin);
        putDocument();
        co_return;
    }

    base::Task<bool> canGoBack() override { co_return page_->history()->canGoBack(); }

    base::Task<std::optional<QUrl>> currentAddress() override {
        const QUrl url = page_->url();
        co_return url.isEmpty() ? std::nullopt : std::optional<QUrl>(url);
    }

    void goBack() override {
        // The engine keeps the document's entry as a data address it will not return to: the
        // document goes in afresh, as the root of the history again.
        QWebEngineHistory* history = page_->history();
        if (!history->canGoBack())
            return;
        const QUrl back = history->backItem().url();
        if (back.scheme() == QLatin1String("data") || sameAddress(back, documentOrigin_))
            putDocument();
        else
            page_->triggerAction(QWebEnginePage::Back);
    }

    void reload() override {
        // The document came from memory and not from the origin's server, so it is put in again
        // here. Other pages reload in the engine's own way.
        if (sameAddress(page_->url(), documentOrigin_))
            putDocument();
        else
            page_->triggerAction(QWebEnginePage::Reload);
    }

    void place(QRectF rect, bool visible) override {
        const QRect r = rect.toAlignedRect();
        if (r.isEmpty() || !visible) {
            widget_->hide();
            return;
        }
        // Attached before the geometry is set, because a child window's position counts from its
        // parent and a top-level window's from the screen.
        attach();
        if (widget_->geometry() != r)
            widget_->setGeometry(r);
        widget_->show();
        // Showing the engine's surface the first time makes Qt recreate the native window,
        // which forgets its parent.
        if (attach())
            widget_->setGeometry(r);
    }

    QWebEnginePage* page() const { return page_; }

private:
    // Makes the view's native window a child of the app's window; true when it was not.
    bool attach() {
        if (!shared_->window)
            return false;
        // Called for its effect: it makes the native window, without which windowHandle() answers
        // null.
        widget_->winId();
        QWindow* native = widget_->windowHandle();
        // This check lets place() call attach() each time. A true result tells it that the parent
        // has just changed and the geometry has to be set again.
        if (!native || native->parent() == shared_->window)
            return false;
        native->setParent(shared_->window);
        return true;
    }

    void putDocument() {
        // Both are empty until the first loadDocument, so a visit to the origin before that puts
        // nothing in.
        if (document_.isEmpty() && documentOrigin_.isEmpty())
            return;
        // Has to come before setContent, which starts the navigation. Without the flag, LockedPage
        // would take a request for the origin as a fresh visit, cancel it and call this method
        // again.
        page_->expectDocument();
        documentPending_ = true;
        page_->setContent(document_, QStringLiteral("text/html;charset=utf-8"), documentOrigin_);
    }

    // Turns the engine's load states into the caller's events. A load that succeeds and one that
    // is stopped both end as loadStopped.
    void loadingChanged(const QWebEngineLoadingInfo& info) {
        // Copies: a failure callback may destroy this view.
        const WebViewEvents events = options_.events;
        switch (info.status()) {
            case QWebEngineLoadingInfo::LoadStartedStatus:
                if (events.loadStarted)
                    events.loadStarted();
                return;
            case QWebEngineLoadingInfo::LoadSucceededStatus:
                // The history is cleared once the document itself has loaded, so it becomes the
                // first entry and there is nothing to go back to. Another page that finishes first
                // leaves the flag set.
                if (documentPending_ && sameAddress(info.url(), documentOrigin_)) {
                    documentPending_ = false;
                    page_->history()->clear();
                }
                [[fallthrough]];
            case QWebEngineLoadingInfo::LoadStoppedStatus:
                if (events.loadStopped)
                    events.loadStopped();
                return;
            case QWebEngineLoadingInfo::LoadFailedStatus:
                break;
        }
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
            // A status such as 404 goes to httpError. If there is no such callback, or the status
            // is below 400, the load is reported as stopped so that the caller still learns it is
            // over.
            if (info.errorCode() > 399 && events.httpError) {
                events.httpError(info.errorCode());
                return;
            }
            if (events.loadStopped)
                events.loadStopped();
            return;
        }
        if (events.loadError)
            events.loadError(errorKind(info.errorDomain()));
    }

    std::shared_ptr<Shared> shared_;
    // Shared with the environment and its other views. The destructor's body deletes the page
    // before the members go, so the profile outlives it.
    std::shared_ptr<QWebEngineProfile> profile_;
    WebViewOptions options_;
    LockedPage* page_ = nullptr;
    QWebEngineView* widget_ = nullptr;
    QByteArray document_;
    QUrl documentOrigin_;
    // The document went in and its entry becomes the only one once it has loaded.
    bool documentPending_ = false;
};

class QtEnvironment final : public WebEnvironment {
public:
    QtEnvironment(std::shared_ptr<Shared> shared, std::shared_ptr<QWebEngineProfile> profile)
        : shared_(std::move(shared)), profile_(std::move(profile)) {}
    base::Task<std::unique_ptr<WebViewController>> createView(WebViewOptions options) override {
        // Views of one environment get the same profile and so share its cookies and cache.
        co_return std::make_unique<QtView>(shared_, profile_, std::move(options));
    }

private:
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<QWebEngineProfile> profile_;
};

class QtEngine final : public WebEngine {
public:
    explicit QtEngine(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    std::optional<QString> availableVersion() override {
        return QStringLiteral("Qt WebEngine %1 (Chromium %2)")
            .arg(QStringLiteral(QTWEBENGINECORE_VERSION_STR), qWebEngineChromiumVersion());
    }
    base::Task<std::shared_ptr<WebEnvironment>> createEnvironment(std::filesystem::path folder,
                                                                  bool offTheRecord) override {
        // The views are widgets, and Qt needs a QApplication before it can make any.
        if (!QApplication::instance())
            throw WebViewError("NoApplication", "the web engine runs inside the app only");
        co_return std::make_shared<QtEnvironment>(shared_,
                                                  profileFor(*shared_, folder, offTheRecord));
    }

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace

void evaluateInView(WebViewController& view, const QString& script,
                    std::function<void(const QVariant&)> then) {
    // Other kinds of WebViewController have no page in this process and end in the error below.
    // The script runs asynchronously, so `then` is called later with its result.
    auto* qt = dynamic_cast<QtView*>(&view);
    if (!qt)
        throw WebViewError("InvalidState", "not a Qt WebEngine view");
    qt->page()->runJavaScript(script, std::move(then));
}

std::shared_ptr<WebEngine> makeQtWebEngine(QWindow* window, QtWebEngineOptions options) {
    // Chromium's compositor shares Qt's GL contexts. Qt makes the shared one at start-up only
    // when asked before the application exists, which maps the GL driver (and, in software,
    // LLVM) into every run; made here, it costs only a run that opens a web view.
    if (!qt_gl_global_share_context()) {
        // The attribute has no effect on an application that already exists beyond being readable,
        // so the context is made by hand below.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        // The application is its parent and deletes it at the end. If it cannot be created it is
        // deleted here, and no shared context is installed.
        auto* context = new QOpenGLContext(QCoreApplication::instance());
        context->setFormat(QSurfaceFormat::defaultFormat());
        if (context->create())
            qt_gl_set_global_share_context(context);
        else
            delete context;
    }
    auto shared = std::make_shared<Shared>();
    shared->window = window;
    shared->roots = parseRoots(options.extraRootsPem);
    return std::make_shared<QtEngine>(std::move(shared));
}

}  // namespace platform
