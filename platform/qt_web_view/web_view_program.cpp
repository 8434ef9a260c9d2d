// VelquinWebView: the web view program (child_web_engine.h). It takes its options from the
// channel the program that started it passed, runs Qt WebEngine's views for it laid into that
// program's window, and ends when the channel does, and with it Chromium's processes.

#include <QApplication>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "base/qt_executor.h"
#include "platform/qt_web_view/qt_web_view.h"
#include "platform/qt_web_view/web_view_channel.h"

namespace {

using base::Json;
using platform::WebViewError;

// The value of a task the engine finished at once (every query of a Qt view does).
template <class T>
std::optional<T> now(base::Task<T> task) {
    // Does not wait: an unfinished task gives nothing, and the caller picks the fallback.
    if (!task.done())
        return std::nullopt;
    return std::move(task).result();
}

// Carries out the program's messages against the engine. Each message enters through request(),
// which either awaits an engine task and answers with its id, or hands it to order(), which
// answers nothing. Events of the views travel back over the same channel. Environments and views
// are kept under the ids that the messages name.
class Server {
public:
    Server(int fd, WId window, const platform::QtWebEngineOptions& options) {
        // The views' native windows become children of the app's.
        if (window != 0)
            parent_.reset(QWindow::fromWinId(window));
        engine_ = platform::makeQtWebEngine(parent_.get(), options);
        // Each request runs detached, so one that is waiting on the engine does not hold up the
        // next, and answers can leave in another order than the requests came. The engine already
        // exists here, as the first message needs it.
        channel_ = std::make_unique<platform::WebViewChannel>(
            fd, [this](Json message) { request(std::move(message)).detach(); },
            [] { QCoreApplication::quit(); });
        const std::optional<QString> version = engine_->availableVersion();
        channel_->send(
            {{"event", "hello"}, {"version", version.value_or(QString()).toStdString()}});
    }

    ~Server() {
        // The views before their profiles, and before the window they lie in.
        views_.clear();
        environments_.clear();
        engine_.reset();
        // The channel goes after the views and the engine. The parent window is not reset here: it
        // is the first member, so it is destroyed last.
        channel_.reset();
    }

private:
    // Takes the message by value, since the coroutine must own it across its suspensions;
    // makeView() borrows it by reference while this frame awaits.
    base::Task<void> request(Json message) {
        const std::string op = message.value("op", "");
        const int id = message.value("id", 0);
        Json reply = {{"reply", id}};
        try {
            if (op == "environment") {
                base::Task<std::shared_ptr<platform::WebEnvironment>> made =
                    engine_->createEnvironment(message.value("folder", ""),
                                               message.value("offTheRecord", false));
                // The right side is evaluated first, so a creation that throws leaves no entry
                // behind.
                environments_[message.value("environment", 0)] = co_await std::move(made);
            } else if (op == "view") {
                base::Task<void> made = makeView(message);
                co_await std::move(made);
            } else if (op == "load") {
                base::Task<void> load = view(message).loadDocument(
                    QByteArray::fromStdString(message.value("html", "")), url(message, "origin"));
                co_await std::move(load);
            } else {
                // Whatever is not one of the three requests ends here, and an unknown op is
                // dropped without an answer.
                order(op, message);
                co_return;
            }
        } catch (const WebViewError& e) {
            // A failure becomes the answer to its request, so the program is not left waiting and
            // nothing escapes the detached task.
            reply["error"] = {{"code", e.code()}, {"what", e.what()}};
        } catch (const std::exception& e) {
            reply["error"] = {{"code", "Internal"}, {"what", e.what()}};
        }
        if (channel_)
            channel_->send(reply);
    }

    void order(const std::string& op, const Json& message) {
        const int id = message.value("view", 0);
        if (op == "dropEnvironment") {
            environments_.erase(message.value("environment", 0));
            return;
        }
        if (op == "close") {
            views_.erase(id);
            return;
        }
        // An order for a view already closed is ignored, as there is no answer that could carry an
        // error.
        const auto it = views_.find(id);
        if (it == views_.end())
            return;
        platform::WebViewController& view = *it->second;
        if (op == "back") {
            view.goBack();
        } else if (op == "reload") {
            view.reload();
        } else if (op == "place") {
            const Json rect = message.value("rect", Json::array());
            // Four numbers or nothing: a malformed rectangle drops the whole order, its visibility
            // included.
            if (rect.is_array() && rect.size() == 4 && rect[0].is_number() && rect[1].is_number() &&
                rect[2].is_number() && rect[3].is_number())
                view.place(QRectF(rect[0].get<double>(), rect[1].get<double>(),
                                  rect[2].get<double>(), rect[3].get<double>()),
                           message.value("visible", false));
        }
    }

    // Reads all it needs from the message and the environment's entry before it suspends, so
    // dropping the environment meanwhile does not leave it with a stale iterator.
    base::Task<void> makeView(const Json& message) {
        const auto environment = environments_.find(message.value("environment", 0));
        if (environment == environments_.end())
            throw WebViewError("InvalidState", "the environment is gone");
        const int id = message.value("view", 0);
        platform::WebViewOptions options;
        options.origin = url(message, "origin");
        // Copied into every handler below, with the view's id, so each event names its view.
        auto send = [this, id](Json event) {
            event["view"] = id;
            // The state the program's queries answer until the next event.
            if (const auto it = views_.find(id); it != views_.end()) {
                event["canGoBack"] = now(it->second->canGoBack()).value_or(false);
                // Two layers of optional become one here: an unfinished query and a view without
                // an address both end up as an empty string.
                const std::optional<QUrl> address =
                    now(it->second->currentAddress()).value_or(std::nullopt);
                event["address"] = address ? address->toString().toStdString() : "";
            }
            if (channel_)
                channel_->send(event);
        };
        options.events.loadStarted = [send] { send({{"event", "loadStarted"}}); };
        options.events.loadStopped = [send] { send({{"event", "loadStopped"}}); };
        options.events.historyUpdated = [send](std::optional<QUrl>) {
            send({{"event", "history"}});
        };
        options.events.httpError = [send](int status) {
            send({{"event", "httpError"}, {"status", status}});
        };
        options.events.loadError = [send](QString kind) {
            send({{"event", "loadError"}, {"kind", kind.toStdString()}});
        };
        base::Task<std::unique_ptr<platform::WebViewController>> made =
            environment->second->createView(std::move(options));
        // The entry appears only once the view exists. Until then the event sender finds none and
        // leaves out the navigation state, instead of calling through a null pointer.
        views_[id] = co_await std::move(made);
    }

    // For requests only: the exception turns into an "InvalidState" answer in request().
    platform::WebViewController& view(const Json& message) {
        const auto it = views_.find(message.value("view", 0));
        if (it == views_.end())
            throw WebViewError("InvalidState", "the view is gone");
        return *it->second;
    }

    // A missing key gives an empty URL.
    static QUrl url(const Json& message, const char* key) {
        return QUrl(QString::fromStdString(message.value(key, "")));
    }

    std::unique_ptr<QWindow> parent_;
    std::shared_ptr<platform::WebEngine> engine_;
    std::unique_ptr<platform::WebViewChannel> channel_;
    std::map<int, std::shared_ptr<platform::WebEnvironment>> environments_;
    std::map<int, std::unique_ptr<platform::WebViewController>> views_;
};

}  // namespace

// Chromium frees some objects through a base pointer with a smaller size than it allocated, and
// its start-up allocations come through frames the fast unwinder cannot follow (so its own
// leak suppression would miss them).
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0:fast_unwind_on_malloc=0";
}

int main(int argc, char** argv) {
    int fd = -1;
    const std::string flag = "--channel=";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Matches only at the start of an argument: "--channel=3" gives 3. When the flag is
        // repeated, the last one counts.
        if (arg.rfind(flag, 0) == 0)
            fd = std::atoi(arg.c_str() + flag.size());
    }
    if (fd < 0) {
        std::fputs("VelquinWebView shows Velquin's web views and is started by it\n", stderr);
        return 2;
    }
    // A blocking read, as no event loop runs yet and the engine has to be prepared from these
    // options.
    const std::optional<Json> start = platform::readWebViewMessage(fd);
    if (!start || start->value("op", "") != "start")
        return 2;
    platform::QtWebEngineOptions options;
    if (const auto resolve = start->find("resolve"); resolve != start->end() && resolve->is_array())
        for (const Json& entry : *resolve)
            if (entry.is_string())
                options.resolve.push_back(entry.get<std::string>());
    options.extraRootsPem = start->value("roots", "");
    options.disableGpu = start->value("disableGpu", false);
    // The window's id travels as decimal text; "0" or a missing entry means the views get no
    // parent window.
    const WId window = std::strtoull(start->value("window", "0").c_str(), nullptr, 10);

    // Comes before QApplication is constructed, as Qt WebEngine's set-up requires.
    platform::prepareQtWebEngine(options);
    QApplication app(argc, argv);
    // Closing the last view must not end the program; the end of the channel does that.
    QApplication::setQuitOnLastWindowClosed(false);
    base::QtExecutor executor;
    int code = 0;
    {
        // The inner scope destroys the server, and with it the views and the engine, while the
        // application and the executor still exist.
        Server server(fd, window, options);
        code = QApplication::exec();
    }
    return code;
}
