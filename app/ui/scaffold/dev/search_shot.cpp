// A demo page with a search, for velquin-dev shot ("shot sheet-search --state open"): the
// in-bar field opened on a wide window, or the field docked at the foot of a phone-sized page.

#include <QStringList>
#include <memory>

#include "app/pages/dev/page_shots.h"
#include "app/ui/scaffold/scaffold.h"
#include "engine/views/basic.h"
#include "orlith_ui/layout_scopes.h"

namespace {

using engine::make;
using engine::ViewPtr;

const QStringList& lines() {
    static const QStringList l = {QStringLiteral("Tokyo 01"),       QStringLiteral("Tokyo 02"),
                                  QStringLiteral("Singapore 01"),   QStringLiteral("Frankfurt 01"),
                                  QStringLiteral("Los Angeles 03"), QStringLiteral("Hong Kong 02")};
    return l;
}

ViewPtr demoBody() {
    std::vector<ViewPtr> rows;
    for (const QString& line : lines())
        rows.push_back(
            make<engine::Padding>(engine::EdgeInsets{20, 12, 20, 12}, engine::text(line)));
    // Below the bar, which floats over the page.
    return make<engine::Padding>(
        engine::EdgeInsets{0, 80, 0, 0},
        engine::column(std::move(rows), engine::columnConfig(engine::MainAxisAlignment::start,
                                                             engine::CrossAxisAlignment::start,
                                                             engine::MainAxisSize::max)));
}

orlith::IconButtonData demoAction(const QString& tooltip) {
    orlith::IconButtonData d;
    d.glyph = velquin::ScaffoldGlyphs::more();
    d.tooltip = tooltip;
    d.onPressed = std::make_shared<const std::function<void()>>([] {});
    return d;
}

// Built out of line: GCC otherwise misreads the nested optionals as uninitialised.
[[gnu::noinline]] ViewPtr demoPage(std::function<void(const QString&)> onSearch,
                                   std::optional<QString> query) {
    // On the heap: GCC then sees the whole record initialised.
    auto o = std::make_unique<velquin::Scaffold::Options>();
    // With a query the page arrives in search mode.
    o->search.emplace(velquin::AppBarSearchState{std::move(onSearch), std::move(query)});
    o->actions = {demoAction(QStringLiteral("Sort"))};
    o->searchActions = {demoAction(QStringLiteral("Filter"))};
    return make<velquin::Scaffold>(demoBody(), QStringLiteral("Lines"), std::move(*o));
}

const velquin::dev::PageShotRegistration searchShot(
    {"sheet-search", {"open", "docked"}, [](const std::string& state) -> ViewPtr {
         ViewPtr page =
             demoPage([](const QString&) {},
                      state == "open" ? std::optional<QString>(QString()) : std::nullopt);
         if (state == "docked")
             page = make<orlith::ViewScope>(engine::Size(390, 844), true, engine::Size{}, page);
         return page;
     }});

}  // namespace
