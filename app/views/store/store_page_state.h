/*
 * Runs one fetch per load and turns its outcome into what the page draws. A derived page supplies
 * the fetch, the title and the content, while this base keeps the token, the result and the error.
 * Opening, Retry and the closing of a pushed page go through the same load, whose coroutine writes
 * back only after checking that the page is still there. The build then picks one view from that
 * state, with the token check ahead of error and data.
 */
#pragma once
// What the order list and the order details share: the session noted at opening, a load that
// applies only while the page is mounted and the session unchanged, and the page's states
// (session expired, error with Retry, spinner, data).

#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/l10n/app_localizations.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_purchase.h"
#include "app/providers/platform_session.h"
#include "app/ui/inline_message.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/views/store/payment_layout.h"
#include "base/task.h"
#include "engine/views/basic.h"
#include "orlith_ui/loading.h"
#include "reactive/views/consumer.h"

namespace velquin {

template <class V, class T>
class StoreSessionPageState : public reactive::ConsumerState<V> {
public:
    void initState() override {
        // Noted once and not refreshed, so after a switch of account Retry or a reload still
        // belongs to the session the page opened with.
        token_ = this->ref().notifier(platformAccountProvider).token();
        load();
    }
    void dispose() override {
        *alive_ = false;
        reactive::ConsumerState<V>::dispose();
    }

    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        ref.watch(platformAccountProvider);
        built_ = true;
        return engine::make<Scaffold>(body(context), title(l10n));
    }

    // Clears the page and asks again; the load that ends last decides what shows.
    void load() {
        data_.reset();
        error_.reset();
        // The first load comes from initState, before a build has run, so there is nothing to
        // redraw yet.
        if (built_) {
            this->setState();
        }
        // Without a token no fetch starts, and the page shows the expired session text because
        // sameSession() is false for an empty token.
        if (!token_) {
            return;
        }
        run(alive_, this, fetch(this->ref().notifier(platformPurchaseProvider))).detach();
    }

protected:
    virtual base::Task<T> fetch(PlatformPurchase& purchase) = 0;
    virtual QString title(const AppLocalizations& l10n) const = 0;
    virtual engine::ViewPtr content(engine::BuildContext& context, const T& data) = 0;

    // Two missing tokens do not count as the same session.
    bool sameSession() {
        const auto& now = this->ref().notifier(platformAccountProvider).token();
        return token_ && now == token_;
    }
    // Loads again when a page this one pushed has closed.
    void reloadAfter(base::Task<QVariant> closed) {
        waitThenLoad(alive_, this, std::move(closed)).detach();
    }

private:
    // Static, with the flag held by value: the detached coroutine can outlive the page, so self
    // may be used only after the flag has been read.
    static base::Task<void> run(std::shared_ptr<bool> alive, StoreSessionPageState* self,
                                base::Task<T> task) {
        std::optional<T> result;
        std::exception_ptr failure;
        try {
            result = co_await std::move(task);
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        // The order matters: a disposed page stops at the flag, before self is dereferenced.
        if (!*alive || !self->mounted()) {
            co_return;
        }
        if (failure) {
            self->error_ = platformErrorText(failure);
        } else if (self->sameSession()) {
            self->data_ = std::move(result);
        } else {
            // The result belongs to a session that is no longer current, so it is dropped.
            co_return;
        }
        self->setState();
    }
    static base::Task<void> waitThenLoad(std::shared_ptr<bool> alive, StoreSessionPageState* self,
                                         base::Task<QVariant> closed) {
        co_await std::move(closed);
        if (*alive && self->mounted()) {
            self->load();
        }
    }

    engine::ViewPtr body(engine::BuildContext& context) {
        const AppLocalizations l10n = AppLocalizations::of(context);
        if (!sameSession()) {
            return engine::make<engine::Center>(engine::make<engine::Padding>(
                engine::EdgeInsets::all(24),
                storeText(l10n.platformSessionInvalid(),
                          StorePaymentText::of(StorePaymentTextRole::body, context),
                          engine::TextAlign::center)));
        }
        if (error_) {
            return engine::make<StorePaymentBody>(std::vector<engine::ViewPtr>{
                engine::make<InlineMessage>(*error_, orlith::BannerLevel::error),
                engine::make<StorePaymentButton>(
                    l10n.retry(), [this] { load(); }, true, false,
                    engine::valueKey("store-retry"))});
        }
        // Neither error nor data means a load is still under way.
        if (!data_) {
            return engine::make<engine::Center>(engine::make<orlith::ActivityIndicator>());
        }
        return content(context, *data_);
    }

    std::optional<std::string> token_;
    bool built_ = false;
    std::optional<T> data_;
    std::optional<QString> error_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velquin
