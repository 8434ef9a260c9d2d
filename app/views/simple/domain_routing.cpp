/*
 * Lists the account's domain rules and changes them one at a time, always working on a copy of the
 * whole map. A tap on a row starts run(), which opens the form with that copy; the form works out
 * the new map with saveDomainRoute or withoutDomainRoute, leaves it in a result shared with run()
 * and closes the sheet. Only then does run() pass the map to the provider, together with the
 * account key it read before the sheet opened. While a save is under way the rows take no taps, so
 * a second edit cannot start from the old list.
 */
#include "app/views/simple/domain_routing.h"

#include "app/features/form/form_page.h"
#include "app/features/form/form_row.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/current_localizations.h"
#include "app/providers/actions/command_shell.h"
#include "app/providers/domain_routing.h"
#include "app/ui/list_item.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/views/simple/common.h"
#include "app/views/simple/me_glyphs.h"
#include "app/views/simple/segmented_control.h"
#include "app/views/simple/settings_form.h"
#include "app/views/simple/style.h"
#include "engine/views/basic.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/list_view.h"
#include "orlith_ui/sheets.h"
#include "orlith_ui/text_field.h"
#include "reactive/views/consumer.h"

namespace velquin {

// Builds a new map and leaves `routes` untouched. The text is compared exactly, so `domain` must
// be in its normal form; a domain that is not in the map gives an equal copy.
DomainRoutes withoutDomainRoute(const DomainRoutes& routes, const std::string& domain) {
    DomainRoutes out;
    for (const auto& [key, route] : routes)
        if (key != domain)
            out.set(key, route);
    return out;
}

std::variant<DomainRoutes, DomainFormError> saveDomainRoute(
    const DomainRoutes& routes, const std::optional<std::string>& domain, const QString& input,
    DomainRoute route) {
    // Normalized first, because the comparison and the lookups below work on the stored form of a
    // domain, not on what was typed.
    const std::optional<std::string> normal = normalizeRoutingDomain(input.toStdString());
    if (!normal)
        return DomainFormError::invalid;
    // For a new rule `domain` is empty and always differs, so a domain already in the map is
    // refused. For an edit that keeps its domain the two are equal and the check is passed, which
    // lets a rule change its route alone.
    if (normal != domain && routes.contains(*normal))
        return DomainFormError::duplicate;
    // The edited rule is taken out under its old name; otherwise a renamed rule would stay in the
    // map next to the new one.
    DomainRoutes out = domain ? withoutDomainRoute(routes, *domain) : routes;
    out = withoutDomainRoute(out, *normal);
    out.set(*normal, route);
    return out;
}

namespace {

using engine::make;
using engine::ViewPtr;

// Uses the same two texts as the segments in the form, so a rule reads alike in both places. A
// route other than `direct` counts as the current line.
QString routeLabel(DomainRoute route, const AppLocalizations& l10n) {
    return route == DomainRoute::direct ? l10n.direct() : l10n.domainRoutingCurrentLine();
}

// The rule form; hands its map to `result` before it closes the sheet.
class DomainRouteForm final : public engine::StatefulView {
public:
    // `routes` is the map as it was when the sheet opened, and both ways of changing it start from
    // there. An empty `domain` opens the form for a new rule.
    DomainRouteForm(DomainRoutes routes, std::optional<std::string> domain,
                    std::shared_ptr<std::optional<DomainRoutes>> result)
        : routes(std::move(routes)), domain(std::move(domain)), result(std::move(result)) {}
    DomainRoutes routes;
    std::optional<std::string> domain;
    std::shared_ptr<std::optional<DomainRoutes>> result;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Save and delete are the two ways a result is set. Closing the sheet otherwise leaves it empty,
// which run() takes as no change.
class DomainRouteFormState final : public engine::State<DomainRouteForm> {
public:
    void initState() override {
        const DomainRouteForm& v = view();
        input_ = v.domain ? QString::fromStdString(*v.domain) : QString();
        // Null for a new rule, or when the map no longer holds the domain; the form then starts on
        // the proxy route.
        const DomainRoute* current = v.domain ? v.routes.find(*v.domain) : nullptr;
        route_ = current ? *current : DomainRoute::proxy;
    }

    void save() {
        const DomainRouteForm& v = view();
        auto outcome = saveDomainRoute(v.routes, v.domain, input_, route_);
        // The result must be in place before the sheet closes, since run() reads it once its wait
        // for the sheet is over. On an error nothing is stored and the sheet stays open with the
        // typed text.
        if (auto* map = std::get_if<DomainRoutes>(&outcome)) {
            *v.result = std::move(*map);
            closeSettingsForm(context());
            return;
        }
        const AppLocalizations& l10n = currentAppLocalizations();
        setState([&] {
            error_ = std::get<DomainFormError>(outcome) == DomainFormError::invalid
                         ? l10n.domainRoutingInvalid()
                         : l10n.domainRoutingDuplicate();
        });
    }

    ViewPtr build(engine::BuildContext& context) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        const DomainRouteForm& v = view();
        FormRowTextField::Options field;
        field.initialValue = input_;
        field.hint = QStringLiteral("example.com");
        field.keyboardType = orlith::TextInputType::url;
        field.autocorrect = false;
        field.enableSuggestions = false;
        field.onSubmitted = [this](const QString&) { save(); };
        // The typed text is kept without a rebuild because the field already shows it. A rebuild
        // is needed only when an error is on display, to take it away at the first change.
        field.onChanged = [this](const QString& text) {
            input_ = text;
            if (error_)
                setState([this] { error_.reset(); });
        };
        std::vector<ViewPtr> content{
            orlith::generateSection({make<FormRow>(
                l10n.domain(),
                make<FormRowTextField>(std::move(field),
                                       engine::valueKey(QStringLiteral("domain-routing-input"))))}),
            make<engine::SizedBox>(std::nullopt, 12.0),
            make<SimpleSegmentedControl<DomainRoute>>(
                std::vector<std::pair<DomainRoute, QString>>{
                    {DomainRoute::direct, l10n.direct()},
                    {DomainRoute::proxy, l10n.domainRoutingCurrentLine()}},
                route_, [this](DomainRoute r) { setState([this, r] { route_ = r; }); }, false,
                engine::valueKey(QStringLiteral("domain-routing-route")))};
        // A new rule has nothing to delete, so the button appears for an existing one only.
        if (v.domain) {
            orlith::LabelButtonOptions del;
            // Deletes the rule under the name it was opened with. Text typed in the meantime is
            // neither checked nor used.
            del.onTap = [this] {
                const DomainRouteForm& f = view();
                *f.result = withoutDomainRoute(f.routes, *f.domain);
                // `this->` is needed: inside build() the plain name `context` is the parameter.
                closeSettingsForm(this->context());
            };
            content.push_back(make<engine::Align>(
                engine::Alignment::centerLeft(),
                make<orlith::TextButton>(
                    del, engine::text(l10n.delete_()),
                    engine::valueKey(QStringLiteral("domain-routing-delete")))));
        }
        return make<FormPage>(
            v.domain ? l10n.edit() : l10n.domainRoutingAdd(), [this] { save(); }, error_,
            std::move(content));
    }

private:
    QString input_;
    DomainRoute route_ = DomainRoute::proxy;
    std::optional<QString> error_;
};

std::shared_ptr<engine::StateBase> DomainRouteForm::createState() const {
    return std::make_shared<DomainRouteFormState>();
}

class DomainRoutingPageState final : public engine::State<SimpleDomainRoutingPage> {
public:
    ViewPtr build(engine::BuildContext&) override {
        return make<reactive::Consumer>(
            [this](engine::BuildContext& context, reactive::ViewRef& ref) {
                return page(context, ref);
            });
    }

private:
    ViewPtr page(engine::BuildContext& context, reactive::ViewRef& ref) {
        const AppLocalizations l10n = AppLocalizations::of(context);
        return make<Scaffold>(body(context, ref, l10n), l10n.domainRouting());
    }

    ViewPtr body(engine::BuildContext& context, reactive::ViewRef& ref,
                 const AppLocalizations& l10n) {
        // Tested before the rules are watched, so a locked page returns without asking for them.
        if (!ref.watch(domainRoutingAllowedProvider))
            return make<SimplePageBody>(
                false, std::vector<ViewPtr>{
                           engine::text(l10n.domainRoutingLocked(),
                                        simpleTextStyleOf(context, SimpleTextStyle::body))});
        const reactive::AsyncValue<DomainRoutes>& value = ref.watch(domainRoutingProvider);
        // The error comes before the data: a value that has both shows the retry button, not the
        // list. With neither, the page is still loading.
        if (value.hasError()) {
            orlith::LabelButtonOptions retry;
            retry.onTap = [&ref] { ref.notifier(domainRoutingProvider).reload(); };
            return make<SimplePageBody>(
                false, std::vector<ViewPtr>{
                           engine::text(l10n.domainRoutingLoadFailed(),
                                        simpleTextStyleOf(context, SimpleTextStyle::body)),
                           make<engine::Align>(
                               engine::Alignment::centerLeft(),
                               make<orlith::TextButton>(retry, engine::text(l10n.retry())))});
        }
        if (!value.hasData())
            return make<engine::Center>(
                engine::text(l10n.loading(), simpleTextStyleOf(context, SimpleTextStyle::body)));
        // A copy, because the tap handlers keep the map and run later, when the watched value may
        // have changed.
        const DomainRoutes routes = *value.valueOrNull();
        reactive::Container* container = &ref.container();
        std::vector<ViewPtr> rows;
        for (const auto& [domain, route] : routes) {
            ListItem::Parts parts;
            parts.subtitle =
                engine::text(routeLabel(route, l10n),
                             simpleTextStyleOf(context, SimpleTextStyle::caption, true));
            // Left empty during a save, so the row stays visible but starts no edit.
            std::function<void()> tap;
            if (!saving_)
                tap = [this, container, routes, d = domain] {
                    // The handler cannot wait for the task, so the task is let go and finishes by
                    // itself.
                    edit(*container, routes, d).detach();
                };
            // Keyed by domain rather than position, so that a row keeps its identity when an edit
            // moves its rule to the end.
            rows.push_back(ListItem::plain(
                engine::text(QString::fromStdString(domain),
                             simpleTextStyleOf(context, SimpleTextStyle::body)),
                std::move(parts), std::move(tap),
                engine::valueKey(QString::fromStdString("domain-routing-rule-" + domain))));
        }
        ListItem::Parts add;
        orlith::GlyphIcon::Options icon;
        icon.size = 22;
        add.leading = make<orlith::GlyphIcon>(MeGlyphs::plus(), icon);
        std::function<void()> addTap;
        // Once the limit is reached the add row stays but does nothing. Existing rules can still
        // be edited, since that does not raise their number.
        if (!saving_ && routes.size() < kMaxDomainRoutes)
            addTap = [this, container, routes] { edit(*container, routes, std::nullopt).detach(); };
        rows.push_back(
            ListItem::plain(engine::text(l10n.domainRoutingAdd(),
                                         simpleTextStyleOf(context, SimpleTextStyle::body)),
                            std::move(add), std::move(addTap),
                            engine::valueKey(QStringLiteral("domain-routing-add"))));
        return make<SimplePageBody>(
            false, std::vector<ViewPtr>{
                       engine::text(l10n.domainRoutingHint(),
                                    simpleTextStyleOf(context, SimpleTextStyle::caption, true)),
                       settingsSection(std::move(rows))});
    }

    // Static, with a weak handle instead of `this`, because the page may be closed during either
    // wait; `self` is tested after each one. The map and the domain are taken by value so that
    // they live in the coroutine, while `container` must outlive it.
    static base::Task<void> run(engine::WeakRef<DomainRoutingPageState> self,
                                reactive::Container& container, DomainRoutes routes,
                                std::optional<std::string> domain) {
        // Read before the sheet opens, so the save carries the key of the account the edit began
        // with, even if another one signs in meanwhile.
        const std::optional<std::string> key = container.read(domainRoutingAccountKeyProvider);
        if (!key || !self || self->saving_)
            co_return;
        auto result = std::make_shared<std::optional<DomainRoutes>>();
        // Named: a lambda made inside the awaited call would be destroyed twice.
        orlith::SheetBuilder form = [routes, domain, result](engine::BuildContext&) -> ViewPtr {
            return make<DomainRouteForm>(routes, domain, result);
        };
        auto sheet = orlith::showFormSheet(self->context(), form);
        co_await std::move(sheet);
        // Tests whether there is a result, not whether it holds rules: deleting the last rule
        // gives an empty map, which is still saved.
        if (!self || !*result)
            co_return;
        self->setState([&] { self->saving_ = true; });
        bool failed = false;
        // The exception only sets a flag, so that both outcomes go on to the steps below and the
        // rows become usable again.
        try {
            co_await container.notifier(domainRoutingProvider).save(*key, std::move(**result));
        } catch (...) {
            failed = true;
        }
        if (!self)
            co_return;
        if (failed)
            commandShell().showBanner(currentAppLocalizations().domainRoutingSaveFailed(),
                                      BannerLevel::error);
        self->setState([&] { self->saving_ = false; });
    }

    base::Task<void> edit(reactive::Container& container, DomainRoutes routes,
                          std::optional<std::string> domain) {
        return run(weak(this), container, std::move(routes), std::move(domain));
    }

    // True from the moment a map is handed to the provider until the save ends; changed through
    // setState so that the rows are rebuilt with or without their taps.
    bool saving_ = false;
};

}  // namespace

std::shared_ptr<engine::StateBase> SimpleDomainRoutingPage::createState() const {
    return std::make_shared<DomainRoutingPageState>();
}

}  // namespace velquin
