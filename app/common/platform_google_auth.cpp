/*
 * Signs a user in with Google through the system browser and a short-lived HTTP listener on
 * 127.0.0.1. authorize() creates the code verifier, starts the listener, gets a challenge and an
 * authorization URL from the service, opens the browser and waits on Flow::pending. serve()
 * collects the head of each request; answer() checks it against the Flow, replies with a localized
 * page and settles pending with the code or a cancellation. The cancellation token and the timer
 * settle the same completer. The code is not exchanged here but returned together with the
 * verifier.
 */
#include "app/common/platform_google_auth.h"

#include <QDesktopServices>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include "app/common/platform_crypto.h"
#include "app/l10n/current_localizations.h"
#include "app/l10n/intl/intl.h"
#include "base/completer.h"
#include "base/timeout.h"
#include "base/timer.h"

namespace velquin {
namespace {

// Used both to build the redirect URI and to check the incoming request, so the two cannot drift
// apart.
constexpr const char* kCallbackPath = "/oauth/google/callback";
// serve() stops waiting for the end of a request head once 16,384 bytes are buffered.
constexpr qsizetype kMaxRequestBytes = 16 * 1024;

// Falls back to the English text when the localizations throw std::logic_error, so a message or
// page can still be built. Other exceptions pass through.
QString localized(QString (AppLocalizations::*text)() const, const char16_t* english) {
    try {
        return (currentAppLocalizations().*text)();
    } catch (const std::logic_error&) {
        return QString::fromUtf16(english);
    }
}

MessageException cancelledError() {
    return MessageException(
        localized(&AppLocalizations::platformGoogleCancelled, u"Google sign-in cancelled."));
}

MessageException requestFailed() {
    return MessageException(localized(&AppLocalizations::platformRequestFailed,
                                      u"Unable to contact the platform. Please try again."));
}

// The verifier and code challenge go without padding, as PKCE requires: 32 bytes become 43
// characters. The page nonce keeps it: 16 bytes become 24 characters ending in two equals signs.
std::string base64Url(const std::string& raw, bool keepPadding) {
    QByteArray::Base64Options options = QByteArray::Base64UrlEncoding;
    if (!keepPadding)
        options |= QByteArray::OmitTrailingEquals;
    return QByteArray::fromStdString(raw).toBase64(options).toStdString();
}

QString esc(const QString& text) {
    return text.toHtmlEscaped();
}

// Tries the embedded resource first, then a path relative to the working directory, and skips a
// file that is unreadable or empty. The image becomes a data URI because the page's
// Content-Security-Policy allows no other image source.
std::optional<std::string> loadLogo() {
    for (const char* path :
         {":/assets/images/velquin-mark-3d.webp", "assets/images/velquin-mark-3d.webp"}) {
        QFile f(QString::fromUtf8(path));
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            if (!bytes.isEmpty())
                return "data:image/webp;base64," + bytes.toBase64().toStdString();
        }
    }
    return std::nullopt;
}

// State of one sign-in. The socket handlers, the cancel callback and the timer each hold it by
// shared_ptr, so it outlives whichever of them finishes first.
struct Flow {
    base::Completer<std::string> pending;
    // Empty until the service has replied, and answer() accepts no callback before then.
    std::optional<std::string> challenge;
    // Set by the first accepted callback, so reloading that address gets the invalid page and
    // cannot deliver a second code.
    bool handled = false;
    base::CancellationToken cancel;
    // Host and port of the listener, compared as a whole with the Host header.
    std::string authority;
    std::optional<std::string> logo;
    PlatformGoogleAuth::ShowClient showClient;
};

// Takes its arguments by value because answer() detaches it and may return before it finishes. The
// wait for the window is limited to 2 s.
base::Task<void> activate(PlatformGoogleAuth::ShowClient show, base::CancellationToken cancel) {
    if (cancel.isCancelled() || !show)
        co_return;
    try {
        co_await base::withTimeout(show(), base::Millis(2000));
    } catch (...) {
        // Bringing the window forward is a courtesy; the sign-in goes on without it.
    }
}

struct Parsed {
    std::string method;
    std::string target;
    std::string host;
};

// Splits at line feeds and trims the carriage returns. The empty head that serve() passes for an
// oversized request has no three-part request line, so it yields nullopt.
std::optional<Parsed> parseHead(const QByteArray& head) {
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty())
        return std::nullopt;
    const QList<QByteArray> first = lines[0].trimmed().split(' ');
    // Needs exactly method, target and version; a doubled space yields an empty extra part and is
    // refused.
    if (first.size() != 3)
        return std::nullopt;
    Parsed p{first[0].toStdString(), first[1].toStdString(), {}};
    int hosts = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        if (line.left(colon).trimmed().toLower() == "host") {
            ++hosts;
            p.host = line.mid(colon + 1).trimmed().toStdString();
        }
    }
    // With no Host header or several, the host is cleared and can no longer equal the authority,
    // so answer() treats the request as invalid.
    if (hosts != 1)
        p.host.clear();
    return p;
}

// Starts from the invalid page with status 400 and upgrades it only when a check passes. A stray
// request, such as one for an icon, therefore gets a reply without ending the sign-in.
void answer(QTcpSocket* socket, const std::shared_ptr<Flow>& flow, const QByteArray& head) {
    GoogleCallbackState page = GoogleCallbackState::invalid;
    int status = 400;
    std::optional<std::string> code;
    bool declined = false;
    const auto parsed = parseHead(head);
    if (parsed) {
        // The request target holds only path and query, so the authority is put in front to make a
        // URL that QUrl can take apart.
        const QUrl url(QString::fromStdString("http://" + flow->authority + parsed->target));
        const QUrlQuery query(url);
        // Values are read as lists so that a repeated parameter is refused instead of one of them
        // being picked.
        const QStringList states = query.allQueryItemValues("state", QUrl::FullyDecoded);
        const bool valid = parsed->method == "GET" && parsed->host == flow->authority &&
                           url.path() == kCallbackPath && flow->challenge && states.size() == 1 &&
                           states[0].toStdString() == *flow->challenge && !flow->handled &&
                           !flow->pending.isCompleted() && !flow->cancel.isCancelled();
        const QStringList errors = query.allQueryItemValues("error", QUrl::FullyDecoded);
        const QStringList codes = query.allQueryItemValues("code", QUrl::FullyDecoded);
        // Tested before the code, so a callback that carries both counts as declined. The value of
        // the error is not looked at.
        if (valid && errors.size() == 1) {
            flow->handled = true;
            declined = true;
            page = GoogleCallbackState::cancelled;
            status = 200;
        } else if (valid && codes.size() == 1 && !codes[0].isEmpty() && codes[0].size() <= 4096) {
            // Reached only with a single, non-empty code of at most 4096 characters. Otherwise
            // handled stays false and the sign-in goes on waiting.
            flow->handled = true;
            code = codes[0].toStdString();
            page = GoogleCallbackState::received;
            status = 200;
        }
    }
    // Fresh for each response. The header and the script tag must carry the same value, or the
    // browser blocks the script.
    const std::string nonce = base64Url(secureRandomBytes(16), true);
    const std::string body = googleCallbackPage(flow->logo, nonce, page);
    // The length counts bytes of the UTF-8 body, not characters. The no-store and no-referrer
    // headers matter because the address of this page contains the authorization code.
    std::string out = "HTTP/1.1 " + std::to_string(status) +
                      (status == 200 ? " OK" : " Bad Request") +
                      "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                      "Referrer-Policy: no-referrer\r\nX-Content-Type-Options: nosniff\r\n"
                      "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; "
                      "img-src data:; script-src 'nonce-" +
                      nonce +
                      "'; base-uri 'none'; frame-ancestors 'none'\r\nConnection: close\r\n"
                      "Content-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n" + body;
    socket->write(out.data(), static_cast<qint64>(out.size()));
    // Qt closes the connection only after the buffered data has been written, so the reply is not
    // cut off by this call.
    socket->disconnectFromHost();
    // An invalid request has had its page by now; pending is left open for a later valid callback.
    if (flow->pending.isCompleted() || (!code && !declined))
        return;
    // Runs for a declined sign-in as well, since the user has to return to the app either way. It
    // is detached so that a slow window does not delay the result.
    base::Task<void> show = activate(flow->showClient, flow->cancel);
    show.detach();
    if (declined)
        flow->pending.fail(cancelledError());
    else
        flow->pending.complete(*code);
}

void serve(QTcpServer& server, const std::shared_ptr<Flow>& flow) {
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, flow] {
        // One signal can stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // A head can arrive in several pieces, so each socket collects its own bytes between
            // signals.
            auto buffer = std::make_shared<QByteArray>();
            // Bytes that arrive after the reply must not trigger a second answer on the same
            // socket.
            auto done = std::make_shared<bool>(false);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, flow, buffer, done] {
                if (*done)
                    return;
                buffer->append(socket->readAll());
                // The blank line ends the head. Whatever follows it is not passed on, as only the
                // request line and headers are used.
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0 && buffer->size() < kMaxRequestBytes)
                    return;
                *done = true;
                // An oversized head is answered as invalid.
                answer(socket, flow, end < 0 ? QByteArray() : buffer->left(end));
            });
        }
    });
}

}  // namespace

// The names end up in the page's data-state attribute, where the style sheet selects on cancelled
// and invalid. Renaming one here means changing the selector too.
const char* toString(GoogleCallbackState state) {
    switch (state) {
        case GoogleCallbackState::received:
            return "received";
        case GoogleCallbackState::cancelled:
            return "cancelled";
        case GoogleCallbackState::invalid:
            return "invalid";
    }
    return "invalid";
}

// Builds the whole page as one self-contained document, because the policy sent by answer() blocks
// external styles, scripts and images. Localized texts, the logo and the nonce are HTML-escaped
// where they are inserted, and new inserts need the same treatment.
std::string googleCallbackPage(const std::optional<std::string>& logo, const std::string& nonce,
                               GoogleCallbackState state) {
    QString heading;
    QString description;
    switch (state) {
        case GoogleCallbackState::received:
            heading = localized(&AppLocalizations::platformGoogleCallbackReceived,
                                u"Google authorization complete");
            description = localized(&AppLocalizations::platformGoogleCallbackReturning,
                                    u"Returning to the app to finish signing in.");
            break;
        case GoogleCallbackState::cancelled:
            heading =
                localized(&AppLocalizations::platformGoogleCancelled, u"Google sign-in cancelled.");
            description = localized(
                &AppLocalizations::platformGoogleCallbackCancelledHint,
                u"You cancelled this Google authorization. Return to the app to try again.");
            break;
        case GoogleCallbackState::invalid:
            heading = localized(&AppLocalizations::platformGoogleCallbackInvalid,
                                u"Invalid authorization link");
            description = localized(&AppLocalizations::platformGoogleCallbackInvalidHint,
                                    u"Return to the app and start Google sign-in again.");
            break;
    }
    const QString brand = localized(&AppLocalizations::brandName, u"Velquin VPN");
    const QString badge =
        localized(&AppLocalizations::platformGoogleCallbackBadge, u"Secure sign-in");
    const QString open =
        localized(&AppLocalizations::platformGoogleCallbackOpenApp, u"Return to app");
    const QString hint = localized(&AppLocalizations::platformGoogleCallbackHint,
                                   u"If the window does not appear, use the button above or "
                                   u"open the app from your taskbar or Dock.");
    const QString footer = localized(&AppLocalizations::platformGoogleCallbackCloseHint,
                                     u"You can close this page. Check your sign-in progress in "
                                     u"the app.");
    QString locale = velquin::intl::defaultLocale();
    if (locale.isEmpty())
        locale = QStringLiteral("en_US");
    // The HTML lang attribute expects hyphens, so en_US becomes en-US.
    locale.replace('_', '-');
    const QString n = esc(QString::fromStdString(nonce));
    const bool ok = state == GoogleCallbackState::received;
    QString html;
    html += "<!DOCTYPE html><html lang=\"" + esc(locale) + "\"><head><meta charset=\"utf-8\">";
    html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">";
    html += "<meta name=\"color-scheme\" content=\"light dark\">";
    html += "<meta name=\"referrer\" content=\"no-referrer\">";
    html += "<title>" + esc(heading) + " \u00B7 " + esc(brand) + "</title><style>";
    // Colours are variables so that the dark scheme only has to redefine them; the accent colour
    // keeps its value in both schemes.
    html +=
        ":root{--bg:#f5f6f8;--card:#fff;--text:#1c1d21;--muted:#5c5f66;--ok:#1e8e3e;"
        "--warn:#c26a00;--accent:#f47735}"
        "@media (prefers-color-scheme:dark){:root{--bg:#121316;--card:#1d1f23;--text:#eceef2;"
        "--muted:#a3a7ae;--ok:#5bd17c;--warn:#ffb454}}"
        "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
        "background:var(--bg);color:var(--text);font-family:system-ui,sans-serif}"
        "main{width:100%;max-width:480px;padding:32px 20px;box-sizing:border-box}"
        ".brand{display:flex;align-items:center;gap:10px;font-weight:600;margin-bottom:16px}"
        ".brand-logo{width:32px;height:32px}"
        ".card{background:var(--card);border-radius:20px;padding:28px;text-align:center}"
        ".badge{display:inline-flex;gap:6px;font-size:13px;color:var(--muted)}"
        ".status{width:56px;height:56px;margin:16px auto;border-radius:50%;display:flex;"
        "align-items:center;justify-content:center;background:var(--ok);color:#fff}"
        "main[data-state=cancelled] .status,main[data-state=invalid] .status{"
        "background:var(--warn)}"
        ".description,.hint{color:var(--muted)}"
        ".open-app{display:inline-block;margin-top:12px;padding:10px 20px;border-radius:12px;"
        "background:var(--accent);color:#fff;text-decoration:none}"
        "footer{margin-top:16px;text-align:center;font-size:13px;color:var(--muted)}"
        "@media (max-width:420px){main{padding:16px 12px}.card{padding:20px}}";
    html += "</style></head><body><main data-state=\"" + QString(toString(state)) + "\">";
    html += "<header class=\"brand\">";
    // Without a logo the header shows the brand name alone.
    if (logo)
        html += "<img class=\"brand-logo\" alt=\"\" src=\"" + esc(QString::fromStdString(*logo)) +
                "\">";
    html += esc(brand) + "</header>";
    html +=
        "<section class=\"card\" aria-labelledby=\"title\"><div class=\"badge\">"
        "<svg width=\"16\" height=\"16\" viewBox=\"0 0 24 24\" aria-hidden=\"true\"><path "
        "fill=\"currentColor\" d=\"M12 2 4 5v6c0 5 3.4 9.7 8 11 4.6-1.3 8-6 8-11V5l-8-3zm-1 "
        "14-4-4 1.4-1.4L11 13.2l4.6-4.6L17 10l-6 6z\"/></svg>" +
        esc(badge) + "</div>";
    html +=
        QString("<div class=\"status\" aria-hidden=\"true\">") + (ok ? "\u2713" : "!") + "</div>";
    html += "<h1 id=\"title\">" + esc(heading) + "</h1>";
    html += "<p class=\"description\">" + esc(description) + "</p>";
    // Lets the user return by hand when activate() did not bring the window forward.
    html += "<a class=\"open-app\" href=\"velquin://activate\">" + esc(open) + "</a>";
    html += "<p class=\"hint\">" + esc(hint) + "</p></section>";
    html += "<footer>" + esc(footer) + "</footer></main>";
    // Removes the query, and with it the code and state, from the address bar and the current
    // history entry. The page works the same if the browser refuses, hence the empty catch.
    html += "<script nonce=\"" + n +
            "\">try { history.replaceState(null, '', location.pathname); } catch (_) {}</script>";
    html += "</body></html>";
    return html.toStdString();
}

// The URL comes from the service, so before the browser opens it, it must point to Google's
// authorization page and carry the state, redirect URI and code challenge of this very sign-in. A
// mismatch in any of them returns false.
bool acceptableGoogleAuthorizationUrl(const std::string& text, const std::string& state,
                                      const std::string& redirectUri,
                                      const std::string& codeChallenge) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    // port(443) supplies the default when the URL names no port, so an explicit 443 passes as well
    // and 8443 does not.
    if (!url.isValid() || url.scheme() != "https" || url.host() != "accounts.google.com" ||
        !url.userInfo().isEmpty() || url.port(443) != 443 || url.path() != "/o/oauth2/v2/auth")
        return false;
    const QUrlQuery q(url);
    auto one = [&q](const char* key) {
        // Values are compared fully decoded, since the redirect URI is percent-encoded inside the
        // query. A missing key reads as an empty string.
        return q.queryItemValue(key, QUrl::FullyDecoded).toStdString();
    };
    return one("state") == state && one("redirect_uri") == redirectUri &&
           one("code_challenge") == codeChallenge && one("code_challenge_method") == "S256";
}

PlatformGoogleAuth::PlatformGoogleAuth(OpenBrowser openBrowser, ShowClient showClient,
                                       base::Millis wait)
    : openBrowser_(std::move(openBrowser)), showClient_(std::move(showClient)), wait_(wait) {}

// True means that the desktop took the request, not that the page has loaded.
base::Task<bool> PlatformGoogleAuth::openWithDesktop(std::string url) {
    co_return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

base::Task<base::Json> PlatformGoogleAuth::authorize(std::shared_ptr<PlatformAccountApi> api,
                                                     base::Json fields,
                                                     base::CancellationToken cancel,
                                                     bool acceptedTerms, bool registering) {
    // Refused before a port is opened or the service is contacted.
    if (registering && !acceptedTerms)
        throw MessageException(localized(&AppLocalizations::platformTermsRequired,
                                         u"Read and accept the terms and privacy policy."));
    // Only the SHA-256 of the verifier goes out with the challenge request; the verifier itself
    // stays in memory until the result is returned. That lets the later exchange prove it belongs
    // to this sign-in.
    const std::string verifier = base64Url(secureRandomBytes(32), false);
    const std::string challenge = base64Url(sha256(verifier), false);
    auto flow = std::make_shared<Flow>();
    flow->logo = loadLogo();
    flow->cancel = cancel;
    flow->showClient = showClient_;
    // Nothing is listening yet, so this can throw directly; later failures have to pass through
    // the teardown.
    if (cancel.isCancelled())
        throw cancelledError();

    // Port 0 lets the system choose a free port, so the authority and redirect URI can be built
    // only after listen() has succeeded.
    QTcpServer server;
    if (!server.listen(QHostAddress(QHostAddress::LocalHost), 0))
        throw std::runtime_error("Google sign-in: " + server.errorString().toStdString());
    flow->authority = "127.0.0.1:" + std::to_string(server.serverPort());
    const std::string redirectUri = "http://" + flow->authority + kCallbackPath;
    // There is no co_await between listen() and this call, so the event loop cannot report a
    // connection before the handler is attached.
    serve(server, flow);

    // This only settles pending. The steps before pending is awaited therefore test the token
    // themselves.
    base::CancellationRegistration onCancel =
        cancel.onCancel([flow] { flow->pending.fail(cancelledError()); });
    base::Timer limit;
    const QString timedOut = localized(&AppLocalizations::platformGoogleTimedOut,
                                       u"Google sign-in timed out. Please try again.");
    // Started before the service is asked, so the limit includes that request and the browser
    // launch, not just the user's time on the page.
    limit.start(wait_, [flow, timedOut] {
        flow->pending.fail(GoogleSignInTimeout(timedOut.toStdString()));
    });

    std::exception_ptr failure;
    std::string code;
    std::string serviceChallenge;
    try {
        if (cancel.isCancelled())
            throw cancelledError();
        // Caller fields come first and the fixed keys are written over them, so a caller cannot
        // replace the redirect URI or the code challenge. Fields that are not an object are
        // dropped.
        base::Json body = fields.is_object() ? fields : base::Json::object();
        body["flow"] = registering ? "register" : "login";
        body["accepted_terms"] = acceptedTerms;
        body["redirect_uri"] = redirectUri;
        body["code_challenge"] = challenge;
        const base::Json data = co_await api->googleChallenge(std::move(body), cancel);
        const auto given = base::getString(data, "challenge");
        const std::string authUrl = base::getString(data, "authorization_url").value_or("");
        // The challenge must be 64 characters long. A missing authorization URL has become an
        // empty string, which the URL check refuses.
        if (!given || given->size() != 64 ||
            !acceptableGoogleAuthorizationUrl(authUrl, *given, redirectUri, challenge))
            throw requestFailed();
        serviceChallenge = *given;
        // Must be set before the browser opens, because answer() rejects each callback while it is
        // empty.
        flow->challenge = serviceChallenge;
        if (cancel.isCancelled())
            throw cancelledError();
        bool opened = false;
        // Stops at the first attempt that reports success, so the page is not opened twice.
        for (int attempt = 0; attempt < kOpenAttempts && !opened; ++attempt)
            opened = co_await openBrowser_(authUrl);
        if (!opened)
            throw requestFailed();
        // Resumes with the code from answer(), or throws when the user declines, the token is
        // cancelled or the time runs out.
        code = co_await flow->pending.task();
    } catch (...) {
        // Kept instead of rethrown so that the timer, listener and sockets are shut down on
        // failure as well as on success.
        failure = std::current_exception();
    }
    // A failure before the await leaves pending open. Settling it here makes answer() turn down
    // any callback that still arrives.
    flow->pending.fail(cancelledError());
    limit.stop();
    server.close();
    // Closing the server only stops new connections. Accepted sockets are its children and have to
    // be ended separately.
    for (QTcpSocket* socket : server.findChildren<QTcpSocket*>())
        socket->abort();
    if (failure)
        std::rethrow_exception(failure);
    // Holds what the caller needs for the exchange, with the same flow and terms values that were
    // sent when the challenge was requested.
    base::Json result = base::Json::object();
    result["challenge"] = serviceChallenge;
    result["code"] = code;
    result["code_verifier"] = verifier;
    result["flow"] = registering ? "register" : "login";
    result["accepted_terms"] = acceptedTerms;
    co_return result;
}

}  // namespace velquin
