/*
 * Runs the web engine in a child process and drives it with JSON messages over a socket pair. A
 * ChildEngine makes environments and these make views; both hold the Session, which owns the
 * channel and the process. The EngineCore they share has only a weak pointer to the session, so
 * when its last holder goes the channel closes and the process passes to EngineCore::retire, which
 * watches it until it ends. Requests wait for the reply that carries their id, while events are
 * routed to a view by its number.
 */
#include "platform/qt_web_view/child_web_engine.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QtWebEngineCore/qtwebenginecoreversion.h>
#include <QPointer>
#include <map>
#include <vector>

#include "base/completer.h"
#include "base/delay.h"
#include "platform/process.h"
#include "platform/qt_web_view/web_view_channel.h"

namespace platform {

namespace {

using base::Json;

// Used both as the code of a thrown WebViewError and as the kind given to loadError.
constexpr const char* kProcessFailed = "ProcessFailed";
// How long a program that was told to end may take to close its profile, and how often we
// look.
constexpr int kEndChecks = 100;
// 100 checks of 100 ms make about ten seconds, both for a new start that waits and for the loop
// that finally kills.
constexpr base::Millis kEndCheckInterval{100};

WebViewError programGone() {
    return WebViewError(kProcessFailed, "the web view program ended");
}

struct EngineCore;
class ChildView;

// One run of the web view program, held by the environments and views made in it: the
// program ends when the last of them lets go.
class Session final : public std::enable_shared_from_this<Session> {
public:
    Session(std::shared_ptr<EngineCore> core, std::shared_ptr<ChildProcess> process, int fd);
    ~Session();

    // Callers test this to choose between this run and a new one.
    bool ended() const { return !channel_ || !channel_->isOpen(); }
    // Requests and views draw from the same counter. It starts at 1, which leaves 0 free as the
    // default for a missing number in a message.
    int newId() { return ++nextId_; }
    // A message to a program that has ended is dropped silently, so destructors and place() can
    // call this without a check.
    void send(const Json& message) {
        if (!ended())
            channel_->send(message);
    }
    // Sends `message` with a new "id" and answers the reply; throws the program's error.
    base::Task<Json> request(Json message);

    void attach(int view, ChildView* child) { views_[view] = child; }
    void detach(int view) { views_.erase(view); }

private:
    void received(Json message);
    void closed();

    // Weak, so that a session does not keep the core alive; it is locked again at each use.
    std::weak_ptr<EngineCore> core_;
    std::shared_ptr<ChildProcess> process_;
    std::unique_ptr<WebViewChannel> channel_;
    // Replies still awaited, by request id. An entry leaves when its reply arrives or when the
    // channel closes, so a request is answered once.
    std::map<int, base::Completer<Json>> pending_;
    // Not owned. A view enters itself when constructed and leaves when destroyed, so an entry
    // found here points to a living view.
    std::map<int, ChildView*> views_;
    int nextId_ = 0;
};

struct EngineCore : std::enable_shared_from_this<EngineCore> {
    QPointer<QWindow> window;
    QtWebEngineOptions options;
    std::filesystem::path program;
    // Unset until a program has said hello; it then outlives that run.
    std::optional<QString> version;
    std::weak_ptr<Session> session;
    // Programs told to end that have not yet.
    std::vector<std::shared_ptr<ChildProcess>> ending;
    // Counts across runs, unlike Session::newId, so an environment opened again in a new program
    // gets a new number.
    int nextEnvironment = 0;

    // The running program, or a new one once the last has ended.
    base::Task<std::shared_ptr<Session>> live();
    void retire(std::shared_ptr<ChildProcess> process);

private:
    std::shared_ptr<Session> start();
    void checkEnding(int checksLeft);
};

// The app's side of one view. It keeps the navigation state of the last event, so canGoBack and
// currentAddress answer from memory without asking the program.
class ChildView final : public WebViewController {
public:
    ChildView(std::shared_ptr<Session> session, int id, WebViewOptions options)
        : session_(std::move(session)), id_(id), options_(std::move(options)) {
        session_->attach(id_, this);
    }
    ~ChildView() override {
        // Once detached, an event still on its way to this view finds no entry and is dropped.
        session_->detach(id_);
        session_->send({{"op", "close"}, {"view", id_}});
    }

    base::Task<void> loadDocument(QByteArray html, QUrl origin) override {
        if (session_->ended())
            throw programGone();
        // This copy keeps the session alive during the wait even if the view is destroyed
        // meanwhile; no member is used after the wait.
        std::shared_ptr<Session> session = session_;
        base::Task<Json> load = session->request({{"op", "load"},
                                                  {"view", id_},
                                                  {"html", html.toStdString()},
                                                  {"origin", origin.toString().toStdString()}});
        co_await std::move(load);
    }
    base::Task<bool> canGoBack() override { co_return canGoBack_; }
    base::Task<std::optional<QUrl>> currentAddress() override { co_return address_; }
    void goBack() override { session_->send({{"op", "back"}, {"view", id_}}); }
    void reload() override { session_->send({{"op", "reload"}, {"view", id_}}); }

    void place(QRectF rect, bool visible) override {
        // Rounds outwards to whole pixels: a left edge of 10.4 with a width of 20.2 ends at 30.6
        // and becomes 10 to 31, width 21.
        const QRect r = rect.toAlignedRect();
        visible = visible && !r.isEmpty();
        // An unchanged placement sends nothing, and neither does a new rectangle for a view that
        // stays hidden. The first call gets past this check whatever it asks for.
        if (placed_ && visible == visible_ && (!visible || r == rect_))
            return;
        placed_ = true;
        visible_ = visible;
        rect_ = r;
        session_->send({{"op", "place"},
                        {"view", id_},
                        {"rect", {r.x(), r.y(), r.width(), r.height()}},
                        {"visible", visible}});
    }

    // An event of this view from the program, with its navigation state then.
    void received(const Json& event) {
        // Stored before any callback runs, so a callback that asks for the state gets that of this
        // event. A field missing from the event resets its value.
        canGoBack_ = event.value("canGoBack", false);
        const std::string address = event.value("address", "");
        address_ = address.empty() ? std::nullopt
                                   : std::optional<QUrl>(QUrl(QString::fromStdString(address)));
        // Copies: a callback may destroy this view.
        const WebViewEvents events = options_.events;
        const std::string kind = event.value("event", "");
        if (kind == "loadStarted" && events.loadStarted)
            events.loadStarted();
        else if (kind == "loadStopped" && events.loadStopped)
            events.loadStopped();
        else if (kind == "history" && events.historyUpdated)
            events.historyUpdated(address_);
        else if (kind == "httpError" && events.httpError)
            events.httpError(event.value("status", 0));
        else if (kind == "loadError" && events.loadError)
            events.loadError(QString::fromStdString(event.value("kind", "Unknown")));
    }

    // Called for the views still registered when the channel closes. The view stays tied to its
    // ended session, so a later loadDocument throws. The events are copied because the callback
    // may destroy the view.
    void programEnded() {
        const WebViewEvents events = options_.events;
        if (events.loadError)
            events.loadError(QString::fromLatin1(kProcessFailed));
    }

private:
    std::shared_ptr<Session> session_;
    int id_;
    WebViewOptions options_;
    bool canGoBack_ = false;
    std::optional<QUrl> address_;
    bool placed_ = false;
    bool visible_ = false;
    QRect rect_;
};

Session::Session(std::shared_ptr<EngineCore> core, std::shared_ptr<ChildProcess> process, int fd)
    : core_(core), process_(std::move(process)) {
    // The callbacks hold a bare `this`. That works because the session owns the channel and resets
    // it first thing in its destructor.
    channel_ = std::make_unique<WebViewChannel>(
        fd, [this](Json message) { received(std::move(message)); }, [this] { closed(); });
    const QtWebEngineOptions& options = core->options;
    // Sent from the constructor, so it goes ahead of any request. The window id travels as text,
    // with 0 for no window.
    channel_->send({{"op", "start"},
                    {"window", std::to_string(core->window ? core->window->winId() : 0)},
                    {"resolve", options.resolve},
                    {"roots", options.extraRootsPem},
                    {"disableGpu", options.disableGpu}});
}

Session::~Session() {
    // Its end of the socket closing is the program's signal to end.
    channel_.reset();
    // Handed over after the channel has closed, so the time the program is given to end starts
    // once it has been told to.
    if (auto core = core_.lock())
        core->retire(std::move(process_));
}

// Parks the caller on a completer filed under a new id. received() completes or fails it when the
// reply comes, and closed() fails it when the channel goes first.
base::Task<Json> Session::request(Json message) {
    if (ended())
        throw programGone();
    std::shared_ptr<Session> self = shared_from_this();
    const int id = newId();
    message["id"] = id;
    base::Completer<Json> reply;
    // Filed before the message goes out, so that the reply finds its entry whenever it comes. The
    // map holds a copy of the completer, and answering that copy wakes the wait below.
    pending_.emplace(id, reply);
    channel_->send(message);
    Json answer = co_await reply;
    co_return answer;
}

void Session::received(Json message) {
    // A completed reply or a view's callback may let go of the last other holder; this keeps the
    // members valid until the end.
    std::shared_ptr<Session> self = shared_from_this();
    if (message.contains("reply")) {
        const auto it = pending_.find(message.value("reply", 0));
        if (it == pending_.end())
            return;
        base::Completer<Json> reply = it->second;
        // Removed before it is answered, because the woken caller may send a new request and
        // change the map.
        pending_.erase(it);
        if (message.contains("error") && message["error"].is_object()) {
            const Json& error = message["error"];
            reply.fail(WebViewError(error.value("code", "Unknown"), error.value("what", "")));
        } else {
            reply.complete(std::move(message));
        }
        return;
    }
    const std::string event = message.value("event", "");
    if (event == "hello") {
        if (auto core = core_.lock())
            core->version = QString::fromStdString(message.value("version", ""));
        return;
    }
    if (const auto it = views_.find(message.value("view", 0)); it != views_.end())
        it->second->received(message);
}

void Session::closed() {
    std::shared_ptr<Session> self = shared_from_this();
    std::map<int, base::Completer<Json>> pending = std::move(pending_);
    // A moved-from map is valid but not certain to be empty. It was moved out because failing a
    // reply can run code that comes back to this session.
    pending_.clear();
    for (auto& [id, reply] : pending)
        reply.fail(programGone());
    // The ids are collected first because a callback may erase entries during the loop. With views
    // 1, 3 and 5, if the callback of 1 closes 3, the lookup of 3 finds nothing and 5 is still
    // told.
    std::vector<int> ids;
    for (const auto& [id, view] : views_)
        ids.push_back(id);
    for (int id : ids) {
        // A view's callback may close others.
        if (const auto it = views_.find(id); it != views_.end())
            it->second->programEnded();
    }
}

base::Task<std::shared_ptr<Session>> EngineCore::live() {
    std::shared_ptr<EngineCore> self = shared_from_this();
    // The last run may still be closing the profile folders a new one would open.
    for (int waited = 0;; ++waited) {
        // Looked up again after each wait, since another caller may have started a program
        // meanwhile. Nothing suspends between this look and start(), so callers waiting on one
        // thread end up sharing one run.
        if (auto running = session.lock(); running && !running->ended())
            co_return running;
        // When the waits are used up the new program starts even if an old one is still listed.
        if (ending.empty() || waited >= kEndChecks)
            break;
        co_await base::delay(kEndCheckInterval);
    }
    co_return start();
}

std::shared_ptr<Session> EngineCore::start() {
    // Index 0 is our end and index 1 the child's. SOCK_CLOEXEC keeps our end out of started
    // programs: a copy left open there would hide from the web view program that the session has
    // closed its own.
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw WebViewError("RuntimeUnavailable", "no socket for the web view program");
    ProcessOptions o;
    o.channel = fds[1];
    // The engine's messages go where ours do.
    o.onStderr = [](const std::string& text) {
        (void)!::write(STDERR_FILENO, text.data(), text.size());
    };
    std::shared_ptr<ChildProcess> process;
    try {
        process = startProcess(program.string(),
                               {"--channel=" + std::to_string(kWebViewChannelDescriptor)}, o);
    } catch (const ProcessStartError& e) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw WebViewError("RuntimeUnavailable",
                           std::string("the web view program did not start: ") + e.what());
    }
    ::close(fds[1]);
    // With the child's end closed above, the child alone holds it, so its exit shows here as the
    // channel closing.
    auto made = std::make_shared<Session>(shared_from_this(), std::move(process), fds[0]);
    session = made;
    return made;
}

// The first entry starts the loop of checks, and entries added while it runs are covered by it. A
// process that has already exited needs no watching.
void EngineCore::retire(std::shared_ptr<ChildProcess> process) {
    if (!process || process->exitCode())
        return;
    ending.push_back(std::move(process));
    if (ending.size() == 1)
        checkEnding(kEndChecks);
}

// Runs at once with 100 and then every 100 ms with one less. Programs that have exited leave the
// list; at 0 the rest are killed and the list is emptied.
void EngineCore::checkEnding(int checksLeft) {
    std::erase_if(ending, [checksLeft](const std::shared_ptr<ChildProcess>& p) {
        if (p->exitCode())
            return true;
        // Past its time: killed (the reaper then sees it end at once).
        if (checksLeft == 0)
            p->terminate();
        return checksLeft == 0;
    });
    base::Executor* executor = base::Executor::currentOrNull();
    if (ending.empty() || !executor)
        return;
    // Weak, so that a check still to come does not keep the core alive.
    std::weak_ptr<EngineCore> weak = weak_from_this();
    executor->postDelayed(kEndCheckInterval, [weak, checksLeft] {
        if (auto core = weak.lock())
            core->checkEnding(std::max(checksLeft - 1, 0));
    });
}

// Keeps the folder and the mode, which is what it takes to make the environment again in a new
// program; the session and the id belong to the run it was last made in.
class ChildEnvironment final : public WebEnvironment,
                               public std::enable_shared_from_this<ChildEnvironment> {
public:
    ChildEnvironment(std::shared_ptr<EngineCore> core, std::filesystem::path folder,
                     bool offTheRecord)
        : core_(std::move(core)), folder_(std::move(folder)), offTheRecord_(offTheRecord) {}
    ~ChildEnvironment() override {
        // The session is empty until open() has succeeded once.
        if (session_)
            session_->send({{"op", "dropEnvironment"}, {"environment", id_}});
    }

    // Made in the running program: again in a new one when the last has ended.
    base::Task<void> open() {
        if (session_ && !session_->ended())
            co_return;
        std::shared_ptr<ChildEnvironment> self = shared_from_this();
        std::shared_ptr<EngineCore> core = core_;
        base::Task<std::shared_ptr<Session>> live = core->live();
        std::shared_ptr<Session> session = co_await std::move(live);
        const int id = ++core->nextEnvironment;
        base::Task<Json> made = session->request({{"op", "environment"},
                                                  {"environment", id},
                                                  {"folder", folder_.string()},
                                                  {"offTheRecord", offTheRecord_}});
        co_await std::move(made);
        // Set after the program has confirmed, so a failed open leaves the earlier state and the
        // next call tries again.
        session_ = std::move(session);
        id_ = id;
    }

    base::Task<std::unique_ptr<WebViewController>> createView(WebViewOptions options) override {
        std::shared_ptr<ChildEnvironment> self = shared_from_this();
        base::Task<void> opened = open();
        co_await std::move(opened);
        // Taken after open(), which may have replaced the session.
        std::shared_ptr<Session> session = session_;
        const int id = session->newId();
        // Copied before the options move into the view, as the request below still needs it.
        const QUrl origin = options.origin;
        // Made before the request so that events sent ahead of the reply find the view. If the
        // request fails, the view is destroyed with this coroutine and its destructor sends the
        // close message.
        auto view = std::make_unique<ChildView>(session, id, std::move(options));
        base::Task<Json> made = session->request({{"op", "view"},
                                                  {"environment", id_},
                                                  {"view", id},
                                                  {"origin", origin.toString().toStdString()}});
        co_await std::move(made);
        co_return view;
    }

private:
    std::shared_ptr<EngineCore> core_;
    std::filesystem::path folder_;
    bool offTheRecord_;
    std::shared_ptr<Session> session_;
    int id_ = 0;
};

class ChildEngine final : public WebEngine {
public:
    explicit ChildEngine(std::shared_ptr<EngineCore> core) : core_(std::move(core)) {}

    // Answers what the program said in its hello if it has run, nothing if its file cannot be
    // executed, and otherwise the Qt version of this build.
    std::optional<QString> availableVersion() override {
        if (core_->version && !core_->version->isEmpty())
            return core_->version;
        if (::access(core_->program.c_str(), X_OK) != 0)
            return std::nullopt;
        return QStringLiteral("Qt WebEngine " QTWEBENGINECORE_VERSION_STR);
    }

    base::Task<std::shared_ptr<WebEnvironment>> createEnvironment(std::filesystem::path folder,
                                                                  bool offTheRecord) override {
        auto environment =
            std::make_shared<ChildEnvironment>(core_, std::move(folder), offTheRecord);
        base::Task<void> opened = environment->open();
        co_await std::move(opened);
        co_return environment;
    }

private:
    std::shared_ptr<EngineCore> core_;
};

}  // namespace

std::shared_ptr<WebEngine> makeChildWebEngine(QWindow* window, QtWebEngineOptions options,
                                              std::filesystem::path program) {
    auto core = std::make_shared<EngineCore>();
    core->window = window;
    core->options = std::move(options);
    core->program = std::move(program);
    return std::make_shared<ChildEngine>(std::move(core));
}

}  // namespace platform
