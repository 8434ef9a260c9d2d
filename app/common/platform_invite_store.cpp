/*
 * Keeps one invitation code from a link, in memory and in preferences, until it is cleared or
 * found expired. capture and clear change memory at once and queue the matching storage step on a
 * chain that runs steps in call order. read waits for that chain, prefers memory, falls back to
 * storage and checks what it finds. selection chooses between typed and kept code. The store must
 * outlive the tasks that read from it.
 */
#include "app/common/platform_invite_store.h"

#include <QUrlQuery>

#include "base/executor.h"
#include "base/json.h"

namespace velquin {
namespace {

// Serves as the first link of the chain, so append has a predecessor to wait for from the start.
base::Task<void> done() {
    co_return;
}

// Runs the step once the previous one has ended, even by exception. The step is held by value in
// the coroutine frame, since it must live across both waits.
base::Task<void> after(base::Shared<void> previous, std::function<base::Task<void>()> step) {
    try {
        co_await previous;
    } catch (...) {
    }
    try {
        co_await step();
    } catch (...) {
        // Storage failures are ignored: the code in memory still serves this run.
    }
}

base::Task<void> writeValue(SharedPreferences* prefs, std::string key, std::string value) {
    // The object text is stored as a JSON string, which is why readRun checks for a string and
    // then parses it again.
    base::Json json(std::move(value));
    co_await prefs->set(std::move(key), std::move(json));
}

base::Task<void> removeValue(SharedPreferences* prefs, std::string key) {
    co_await prefs->remove(std::move(key));
}

// A code from outside (a link, an older stored value) is kept only as printable text: no
// control or format characters (NUL, bidirectional overrides, zero-width marks), no line
// breaks, and whole UTF-16 (no lone surrogates).
bool printableCode(const QString& code) {
    // Looks at single UTF-16 units, so either half of a surrogate pair is refused and an emoji
    // fails the code. Inner spaces pass, and so does empty text, which callers test separately.
    for (const QChar c : code) {
        switch (c.category()) {
            case QChar::Other_Control:
            case QChar::Other_Format:
            case QChar::Other_Surrogate:
            case QChar::Other_PrivateUse:
            case QChar::Other_NotAssigned:
            case QChar::Separator_Line:
            case QChar::Separator_Paragraph:
                return false;
            default:
                break;
        }
    }
    return true;
}

}  // namespace

PlatformInviteStore::PlatformInviteStore(SharedPreferences* preferences, std::string origin)
    : preferences_(preferences), origin_(std::move(origin)), chain_(done()) {}

int64_t PlatformInviteStore::nowMillis() {
    // Wall time, because the expiry is stored and must still mean the same after a restart.
    return base::Executor::current().clock().wallMillis();
}

base::Task<void> PlatformInviteStore::append(std::function<base::Task<void>()> step) {
    base::Shared<void> next(after(chain_, std::move(step)));
    chain_ = next;
    return next.get();
}

base::Task<void> PlatformInviteStore::capture(const QUrl& link) {
    const QUrlQuery query(link);
    QString code;
    // invite_code is read only when code is absent; an empty code= still counts as present.
    if (query.hasQueryItem("code"))
        code = query.queryItemValue("code", QUrl::FullyDecoded);
    else
        code = query.queryItemValue("invite_code", QUrl::FullyDecoded);
    code = code.trimmed();
    // A refused link leaves an earlier code in place and only waits for steps already queued.
    if (code.isEmpty() || code.size() > kMaxLength || !printableCode(code))
        return chain_.get();
    pending_ = Pending{code.toStdString(), nowMillis() + kLifetimeMs};
    base::Json stored = base::Json::object();
    stored["code"] = pending_->code;
    stored["expires"] = pending_->expires;
    SharedPreferences* prefs = preferences_;
    const std::string k = key();
    const std::string text = base::dumpCompact(stored);
    return append([prefs, k, text] { return writeValue(prefs, k, text); });
}

base::Task<void> PlatformInviteStore::clear() {
    pending_.reset();
    SharedPreferences* prefs = preferences_;
    const std::string k = key();
    // The removal queues behind earlier writes, so none of them can bring the code back.
    return append([prefs, k] { return removeValue(prefs, k); });
}

base::Task<std::optional<std::string>> PlatformInviteStore::read() {
    return readRun(this);
}

base::Task<std::optional<std::string>> PlatformInviteStore::readRun(PlatformInviteStore* self) {
    try {
        co_await self->chain_;
    } catch (...) {
    }
    if (!self->pending_) {
        if (const base::Json* value = self->preferences_->get(self->key());
            value && value->is_string()) {
            const auto json = base::tryParseJson(value->get<std::string>());
            if (json && json->is_object()) {
                const auto code = base::getString(*json, "code");
                const base::Json* expires = base::findMember(*json, "expires");
                if (code && expires && expires->is_number_integer())
                    self->pending_ = Pending{*code, expires->get<int64_t>()};
            }
        }
    }
    if (!self->pending_)
        co_return std::nullopt;
    const QString code = QString::fromStdString(self->pending_->code);
    // A code loaded from storage gets the same checks as one from a link. At exactly the expires
    // millisecond it is already gone.
    if (nowMillis() < self->pending_->expires && !code.isEmpty() && code.size() <= kMaxLength &&
        printableCode(code))
        co_return self->pending_->code;
    co_await self->clear();
    co_return std::nullopt;
}

base::Task<std::map<std::string, std::string>> PlatformInviteStore::selection(std::string typed,
                                                                              bool registering) {
    return selectionRun(this, std::move(typed), registering);
}

base::Task<std::map<std::string, std::string>> PlatformInviteStore::selectionRun(
    PlatformInviteStore* self, std::string typed, bool registering) {
    const QString t = QString::fromStdString(typed).trimmed();
    // Typed text counts only when registering: " AB12 " gives AB12 with source form. Otherwise, or
    // when it is blank, the kept code is used, and reading it does not clear it.
    if (registering && !t.isEmpty())
        co_return std::map<std::string, std::string>{{"invite_code", t.toStdString()},
                                                     {"invite_source", "form"}};
    const auto stored = co_await self->read();
    if (stored)
        co_return std::map<std::string, std::string>{{"invite_code", *stored},
                                                     {"invite_source", "global"}};
    co_return std::map<std::string, std::string>{};
}

}  // namespace velquin
