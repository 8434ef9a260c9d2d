/*
 * Builds the support rows and runs the two channels behind them. A tap goes through
 * showPlatformSupportPage, which either opens a sheet holding the chat page or fetches a ticket
 * link for the browser. The page's state moves between loading, failed and shown: prepare()
 * fetches the HTML for the token held at its start, and fail() is the way out for errors and for a
 * token that has changed since. Each load has its own cancellation source, which tells an older
 * load that its result is no longer wanted. The chat load and the ticket link both check account
 * and view again once their reply is in.
 */
#include "app/views/platform_support.h"

#include <QUrl>

#include "app/common/platform_crypto.h"
#include "app/common/platform_notification_api.h"
#include "app/common/platform_support.h"
#include "app/common/shell/dialog.h"
#include "app/common/util/message_exception.h"
#include "app/common/util/print.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/current_localizations.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_notifications.h"
#include "app/providers/platform_session.h"
#include "app/state.h"
#include "app/ui/icons/app_glyphs.h"
#include "app/ui/list_item.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/view_pieces/link_badge.h"
#include "app/view_pieces/platform_web_view.h"
#include "app/views/platform_login.h"
#include "app/views/simple/style.h"
#include "base/cancellation.h"
#include "engine/focus/focus_manager.h"
#include "engine/navigation/navigator.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/list_view.h"
#include "orlith_ui/scaffold.h"
#include "orlith_ui/sheets.h"
#include "orlith_ui/tonal_button.h"
#include "orlith_ui/typography.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

namespace {

// The same name serves every account; the identity passed beside it is what tells their stores
// apart.
constexpr const char* kStorageName = "support-chat-webview";

// Each string is one path and becomes one line shape, so strokes that do not touch are separate
// entries.
orlith::GlyphPtr glyphOf(std::vector<const char*> paths) {
    std::vector<orlith::GlyphShapePtr> shapes;
    for (const char* d : paths)
        shapes.push_back(std::make_shared<const orlith::GlyphPath>(orlith::GlyphRole::line, false,
                                                                   QString::fromLatin1(d)));
    return std::make_shared<const orlith::Glyph>(std::move(shapes), false);
}

// The function-local static is built on the first call and shared from then on, so a row that
// rebuilds does not assemble its shapes again.
const orlith::GlyphPtr& chatGlyph() {
    static const orlith::GlyphPtr g =
        glyphOf({"M5 5H19A2 2 0 0 1 21 7V15A2 2 0 0 1 19 17H10L6 20.5V17H5A2 2 0 0 1 3 15V7A2 2 "
                 "0 0 1 5 5Z",
                 "M8 10H16", "M8 13H13"});
    return g;
}

const orlith::GlyphPtr& ticketsGlyph() {
    static const orlith::GlyphPtr g =
        glyphOf({"M4 13L6.5 5H17.5L20 13V18A1.5 1.5 0 0 1 18.5 19.5H5.5A1.5 1.5 0 0 1 4 18Z",
                 "M4 13H8.5L10 15.5H14L15.5 13H20"});
    return g;
}

// "Origin/" resolved with `path`; none for an address without scheme and host.
std::optional<QUrl> resolvedOn(const std::optional<std::string>& base, const QString& path) {
    if (!base || base->empty())
        return std::nullopt;
    const QUrl url(QString::fromStdString(*base), QUrl::StrictMode);
    // Text such as "host/api" parses as a valid relative URL, so validity alone does not prove an
    // origin; scheme and host are asked for too.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    // A path that begins with "/" replaces the base's own path and query: a base ending in
    // "/api/v1" resolved with "/" keeps its scheme, host and port and ends in "/".
    return url.resolved(QUrl(path));
}

// A std::logic_error from the package info becomes an empty version, so a missing version does not
// stop the chat from loading.
std::string appVersion() {
    try {
        return globalState().packageInfo().version.toStdString();
    } catch (const std::logic_error&) {
        return {};
    }
}

// Who the chat's engine folder belongs to; never the e-mail or token itself.
std::string storageIdentity(const PlatformAccountState& state,
                            const std::optional<std::string>& token) {
    // Without a token the visitor is a guest, even if the state still names an e-mail.
    if (!token)
        return "guest";
    // The e-mail comes first because it outlives a token: signing in again with the same address
    // gives the same identity, while the token fallback gives a new one for each token. The
    // prefixes keep the two kinds of input from meeting in one hash.
    if (const auto email = platformAccountEmail(state))
        return sha256Hex("email:" + *email);
    return sha256Hex("token:" + *token);
}

// Turns a launch that reports false into an exception, so that safeRunVoid, which both callers run
// under, meets it like any other failure.
base::Task<void> launchOrFail(QString url) {
    base::Task<bool> launch = dialogs().launchUrl(url);
    const bool launched = co_await std::move(launch);
    if (!launched)
        throw MessageException(currentAppLocalizations().platformRequestFailed());
}

// Holds the service by value, which keeps it alive for as long as the coroutine is suspended. With
// no service, or no usable website address, it ends quietly and opens nothing.
base::Task<void> openInBrowser(std::shared_ptr<PlatformService> service) {
    if (!service)
        co_return;
    const std::optional<QString> url = supportBrowserUrl(service->api());
    if (!url)
        co_return;
    // The address is copied into the closure, and launchOrFail takes its own copy, so neither
    // depends on the local optional.
    std::function<base::Task<void>()> run = [url = *url] { return launchOrFail(url); };
    base::Task<bool> guarded = globalState().safeRunVoid(std::move(run));
    co_await std::move(guarded);
}

// Three fields decide what is on screen: failed_ wins, then a document with loading_ false shows
// the chat, and anything else is the loading page. prepare() and fail() change them together
// inside setState, so build() does not meet a half-made mix.
class SupportPageState final : public reactive::ConsumerState<PlatformSupportPage> {
public:
    void initState() override {
        account_ = ref().notifier(platformAccountProvider).shared_from_this();
        auto self = weak(this);
        ref().listen<PlatformAccountState>(
            platformAccountProvider,
            [self](const std::optional<PlatformAccountState>&, const PlatformAccountState&) {
                // Only a token other than the prepared one ends the chat; state changes that leave
                // the token alone, such as a refreshed subscription, pass by. The page goes to its
                // failure view and waits for a retry instead of loading for the new account by
                // itself.
                if (auto* s = self.get(); s && s->mounted() && s->account_->token() != s->prepared_)
                    s->fail();
            });
        prepare().detach();
    }
    void dispose() override {
        // Cancelled before the base class tears down, so a load still waiting for its page sees
        // the cancellation and leaves this state alone.
        if (cancel_)
            cancel_->cancel();
        ConsumerState::dispose();
    }

    ViewPtr build(engine::BuildContext& context, reactive::ViewRef&) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        const bool mobile = orlith::BuildContextExtension::isMobileView(context);
        // The chat's own page closes with a cross; loading and failing look the same.
        auto self = weak(this);
        Scaffold::Options bar;
        bar.onClose = [self] {
            if (auto* s = self.get(); s && s->mounted())
                if (engine::NavigatorState* navigator = engine::Navigator::of(s->context()))
                    navigator->maybePop();
        };
        if (failed_)
            return make<Scaffold>(failure(context, l10n, mobile), l10n.platformLiveSupport(), bar);
        if (!loading_ && document_) {
            PlatformWebView::Options o;
            o.title = l10n.platformLiveSupport();
            o.origin = origin_;
            o.storageName = kStorageName;
            o.document = *document_;
            o.storageIdentity = identity_;
            // "guest" cannot be mistaken for an account: the other identities are SHA-256 digests
            // in hex, and "g" is not a hex digit. Guests therefore browse off the record, while
            // accounts keep their store.
            o.offTheRecord = identity_ == "guest";
            if (!mobile)
                o.openExternally = [service = ref().read(platformApiProvider)] {
                    openInBrowser(service).detach();
                };
            // loadCount_ rises with each document that arrives, so a retry's page comes with a key
            // the previous web view did not have.
            return make<PlatformWebView>(std::move(o), engine::valueKey(loadCount_));
        }
        bar.loading = true;
        return make<Scaffold>(make<engine::SizedBox>(std::nullopt, std::nullopt),
                              l10n.platformLiveSupport(), std::move(bar));
    }

private:
    // The retry button runs prepare() from the start, which reads the token afresh, so it also
    // serves after a change of account. The browser button is added only outside the mobile
    // layout, as is the web view's openExternally.
    ViewPtr failure(engine::BuildContext& context, const AppLocalizations& l10n, bool mobile) {
        auto self = weak(this);
        engine::Text::Options text;
        text.style = orlith::textStyleOf(context, orlith::AppTextStyle::body);
        text.align = engine::TextAlign::center;
        std::vector<ViewPtr> items{make<engine::Text>(l10n.platformRequestFailed(), text),
                                   make<engine::SizedBox>(std::nullopt, 4.0),
                                   make<orlith::TonalButton>(
                                       orlith::TonalButtonSize::section, nullptr, l10n.retry(),
                                       [self] {
                                           if (auto* s = self.get(); s && s->mounted())
                                               s->prepare().detach();
                                       },
                                       engine::valueKey(QStringLiteral("support-retry")))};
        if (!mobile) {
            orlith::LabelButtonOptions b;
            b.onTap = [service = ref().read(platformApiProvider)] {
                openInBrowser(service).detach();
            };
            items.push_back(make<orlith::TextButton>(
                b, engine::text(l10n.openInBrowser()),
                engine::valueKey(QStringLiteral("support-open-in-browser"))));
        }
        return make<orlith::AppBarClearance>(make<engine::Center>(make<engine::Padding>(
            engine::EdgeInsets::symmetric(24, 0),
            engine::column(std::move(items),
                           engine::columnConfig(engine::MainAxisAlignment::center,
                                                engine::CrossAxisAlignment::center,
                                                engine::MainAxisSize::min, 12)))));
    }

    // Loads the chat page for the current account, replacing any load still running. It first
    // cancels the older source and puts the page back to loading, then finds the origin, opens the
    // preferences and requests the HTML. An exception on the way is caught here, since the callers
    // detach the task and nobody waits for its result.
    base::Task<void> prepare() {
        if (cancel_)
            cancel_->cancel();
        // This run keeps its own pointer to the source: cancel_ may belong to a newer run by the
        // time a reply arrives, and only the local one tells whether this run was replaced.
        auto source = std::make_shared<base::CancellationSource>();
        cancel_ = source;
        // Remembered before any wait, because both the listener and the check after the download
        // compare the live token with it.
        prepared_ = account_->token();
        setState([this] {
            failed_ = false;
            loading_ = true;
            document_.reset();
        });
        auto self = weak(this);
        std::exception_ptr error;
        try {
            // The local shared pointer keeps the service, and with it the api reference below,
            // alive across both waits.
            std::shared_ptr<PlatformService> service = ref().read(platformApiProvider);
            const PlatformNotificationPreferences preferences =
                ref().read(platformNotificationPreferencesProvider);
            const std::string identity =
                storageIdentity(ref().read(platformAccountProvider), prepared_);
            PlatformApi& api = service->api();
            const auto& config = api.config();
            // The configured support origin wins over the API address. There is no second try: if
            // the configured one is present but unusable, resolvedOn gives nothing and the load
            // fails.
            std::optional<std::string> base =
                config && config->supportOrigin ? config->supportOrigin : api.baseUri();
            const std::optional<QUrl> origin = resolvedOn(base, QStringLiteral("/"));
            if (!origin)
                throw MessageException(currentAppLocalizations().platformNotConfigured());
            base::Task<SharedPreferences*> open = (*preferences)();
            SharedPreferences* prefs = co_await std::move(open);
            base::Task<std::string> page =
                supportPage(api, *prefs, prepared_, appVersion(), source->token());
            const std::string html = co_await std::move(page);
            // The sheet may have been closed during the download, so from here on the state is
            // reached only through the weak reference. A cancelled source means that a newer
            // prepare(), fail() or dispose() has taken over, and this run must not write its
            // result.
            auto* s = self.get();
            if (!s || !s->mounted() || source->token().isCancelled())
                co_return;
            // The page was made for the prepared token; showing it after a switch would put one
            // account's chat in front of another.
            if (s->account_->token() != s->prepared_) {
                s->fail();
                co_return;
            }
            s->setState([s, &html, &origin, &identity] {
                // Document, origin and identity change in one step, so the web view is not built
                // with the HTML of one load and the store of another.
                ++s->loadCount_;
                s->document_ = QString::fromStdString(html);
                s->origin_ = *origin;
                s->identity_ = identity;
                s->loading_ = false;
            });
        } catch (...) {
            error = std::current_exception();
        }
        if (!error)
            co_return;
        commonPrint.log("Support session preparation failed: " + compactError(error));
        // The log line above is written for cancelled runs too, but only a run that still counts
        // may show the failure; otherwise a replaced load would knock over its successor.
        if (!source->token().isCancelled())
            if (auto* s = self.get())
                s->fail();
    }

    // Ends the current load and drops the document, which takes the old chat off the screen at
    // once. Cancelling first also keeps a request that is still running from reporting a second
    // failure when it stops.
    void fail() {
        if (!mounted())
            return;
        if (cancel_)
            cancel_->cancel();
        setState([this] {
            failed_ = true;
            loading_ = false;
            document_.reset();
        });
    }

    std::shared_ptr<PlatformAccount> account_;
    std::shared_ptr<base::CancellationSource> cancel_;
    // The token the current load was started with, empty for a guest. A guest who signs in
    // therefore counts as a change, just like an account that signs out.
    std::optional<std::string> prepared_;
    std::optional<QString> document_;
    QUrl origin_;
    std::string identity_;
    bool loading_ = true;
    bool failed_ = false;
    int loadCount_ = 0;
};

// Fetches the sign-in link for the tickets and opens it. The parameters are values, so service and
// account outlive the wait, and the caller is held weakly because its view may be gone by then.
base::Task<void> ticketLink(std::shared_ptr<PlatformService> service,
                            std::shared_ptr<PlatformAccount> account,
                            engine::WeakRef<engine::Element> caller) {
    // A copy from before the request; the comparison after the wait needs the old token, not the
    // one the account holds by then.
    const std::optional<std::string> token = account->token();
    if (!token)
        throw MessageException(currentAppLocalizations().platformRequestFailed());
    PlatformNotificationApi calls(service->api(), service);
    base::Task<QUrl> link = calls.supportTicketUrl(*token);
    const QUrl url = co_await std::move(link);
    engine::Element* still = caller.get();
    // The link signs the browser in as the account that asked, so it is dropped without a message
    // if the view has gone or the token is a different one.
    if (still == nullptr || !still->mounted() || account->token() != token)
        co_return;
    co_await launchOrFail(url.toString());
}

// Takes all it needs from the context before its only wait; afterwards the view is known just by
// the weak reference.
base::Task<void> openTickets(engine::BuildContext& context) {
    reactive::Container& container = reactive::ProviderScope::containerOf(context);
    std::shared_ptr<PlatformService> service = container.read(platformApiProvider);
    std::shared_ptr<PlatformAccount> account =
        container.notifier(platformAccountProvider).shared_from_this();
    engine::WeakRef<engine::Element> caller = context.weak();
    std::function<base::Task<void>()> run = [service, account, caller] {
        return ticketLink(service, account, caller);
    };
    base::Task<bool> guarded = globalState().safeRunVoid(std::move(run));
    co_await std::move(guarded);
}

enum class SupportRowKind { chat, tickets };

class SupportRow final : public reactive::ConsumerView {
public:
    SupportRow(SupportRowKind kind, std::optional<engine::TextStyle> style, bool badged,
               engine::KeyPtr key = nullptr)
        : ConsumerView(std::move(key)), kind(kind), style(std::move(style)), badged(badged) {}
    SupportRowKind kind;
    std::optional<engine::TextStyle> style;
    // The About page's look: the glyph on a badge and the list's own title size, as its
    // channel rows above.
    bool badged;

    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        const bool chat = kind == SupportRowKind::chat;
        orlith::GlyphIcon::Options icon;
        icon.size = 22;
        orlith::GlyphIcon::Options end;
        end.size = 18;
        end.color = orlith::BuildContextExtension::colorScheme(context).onSurfaceVariant;
        ListItem::Parts parts;
        const orlith::GlyphPtr glyph = chat ? chatGlyph() : ticketsGlyph();
        parts.leading = badged ? ViewPtr(make<LinkBadge>(glyph))
                               : ViewPtr(make<orlith::GlyphIcon>(glyph, icon));
        parts.trailing = make<orlith::GlyphIcon>(AppGlyphs::chevronForward(), end);
        std::function<void()> onTap;
        // The chat opens for guests as well, while the tickets row goes through the login action
        // first, because ticketLink throws without a token.
        if (chat)
            onTap = [&context] { showPlatformSupportPage(context).detach(); };
        else
            onTap = [&context, &ref] {
                runPlatformLoginAction(context, ref, [&context] {
                    return showPlatformSupportPage(context, true);
                }).detach();
            };
        engine::Text::Options o;
        // A given style wins; without one, a plain row takes the simple body style and a badged
        // row leaves the options untouched.
        if (style)
            o.style = *style;
        else if (!badged)
            o.style = simpleTextStyleOf(context, SimpleTextStyle::body);
        return ListItem::plain(
            make<engine::Text>(chat ? l10n.platformLiveSupport() : l10n.platformSupportTickets(),
                               o),
            std::move(parts), std::move(onTap));
    }
};

// The tickets need the API address itself, so a website origin in the configuration does not make
// up for a missing base address.
bool ticketsOffered(PlatformService& service) {
    const PlatformApi& api = service.api();
    return api.configured() && api.baseUri().has_value();
}

std::vector<ViewPtr> rowsFor(bool tickets, const std::optional<engine::TextStyle>& style,
                             bool badged = false) {
    std::vector<ViewPtr> rows{make<SupportRow>(SupportRowKind::chat, style, badged,
                                               engine::valueKey(QStringLiteral("support-chat")))};
    if (tickets)
        rows.push_back(make<SupportRow>(SupportRowKind::tickets, style, badged,
                                        engine::valueKey(QStringLiteral("support-tickets"))));
    return rows;
}

}  // namespace

std::shared_ptr<engine::StateBase> PlatformSupportPage::createState() const {
    return std::make_shared<SupportPageState>();
}

// Like the chat's origin, a configured website origin that does not parse gives no address instead
// of falling back to the API's.
std::optional<QString> supportBrowserUrl(const PlatformApi& api) {
    const auto& config = api.config();
    const std::optional<std::string> base =
        config && config->websiteOrigin ? config->websiteOrigin : api.baseUri();
    const std::optional<QUrl> url = resolvedOn(base, QStringLiteral("/zhs/?support=1"));
    if (!url)
        return std::nullopt;
    return url->toString();
}

base::Task<void> showPlatformSupportPage(engine::BuildContext& context, bool tickets) {
    // The focused node lets go before either channel opens, so a text field does not stay focused
    // underneath the sheet.
    if (engine::FocusManager* focus = engine::FocusManager::of(context))
        if (engine::FocusNode* node = focus->primaryFocus())
            node->unfocus();
    if (tickets) {
        base::Task<void> open = openTickets(context);
        co_await std::move(open);
        co_return;
    }
    orlith::SheetBuilder builder = [](engine::BuildContext&) -> ViewPtr {
        return make<PlatformSupportPage>();
    };
    base::Task<QVariant> closed = orlith::showExtend(context, std::move(builder), {});
    co_await std::move(closed);
}

std::vector<ViewPtr> PlatformSupportSection::rowsOf(engine::BuildContext&, reactive::ViewRef& ref,
                                                    std::optional<engine::TextStyle> rowStyle) {
    // Watching the provider rebuilds the rows when the service changes. A null service is tested
    // first and simply means no tickets row.
    const std::shared_ptr<PlatformService>& service = ref.watch(platformApiProvider);
    return rowsFor(service && ticketsOffered(*service), rowStyle);
}

ViewPtr PlatformSupportSection::build(engine::BuildContext& context, reactive::ViewRef& ref) const {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const std::shared_ptr<PlatformService>& service = ref.watch(platformApiProvider);
    std::vector<ViewPtr> rows =
        rowsFor(service && ticketsOffered(*service), options.rowStyle, true);
    // The caller's rows are copied, not moved, because build() is const and can run again with the
    // same options.
    rows.insert(rows.end(), options.rows.begin(), options.rows.end());
    if (options.section)
        return options.section(l10n.platformSupport(), std::move(rows));
    return orlith::generateSection(std::move(rows), l10n.platformSupport());
}

// Reads the provider once without watching it, so the answer is as fresh as the call. Before the
// global state has a container, only the chat row is returned.
std::vector<ViewPtr> platformSupportRows() {
    bool tickets = false;
    if (globalState().hasContainer())
        if (const auto& service = globalState().container().read(platformApiProvider))
            tickets = ticketsOffered(*service);
    return rowsFor(tickets, std::nullopt);
}

}  // namespace velquin
