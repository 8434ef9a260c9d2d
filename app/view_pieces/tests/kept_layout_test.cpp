// A change inside the kept layout that keeps its child's size lays out and draws only the
// child; a change of its size moves what follows as an ordinary layout would.

#include "app/view_pieces/kept_layout.h"

#include <gtest/gtest.h>

#include "engine/foundation/listenable.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "engine/views/host.h"

namespace velquin {
namespace {

using engine::make;

struct Inside {
    QString text;
    double height;  // room above the figures
    bool operator==(const Inside&) const = default;
};

TEST(KeptLayoutTest, ALayoutInsideStaysInsideUntilTheChildsSizeChanges) {
    engine::ensureGuiApplication();
    auto inside = std::make_shared<engine::ValueNotifier<Inside>>(Inside{"1", 40});
    auto child = make<engine::AnimatedBuilder>(
        inside, [inside](engine::BuildContext&, const engine::ViewPtr&) -> engine::ViewPtr {
            engine::FlexConfig row = engine::rowConfig();
            row.mainAxisSize = engine::MainAxisSize::min;
            // Under loose constraints: the figures' row alone decides where a layout stops.
            return make<engine::Padding>(
                engine::EdgeInsets::only(0, inside->value().height, 0, 0),
                engine::row({make<engine::Text>(inside->value().text), make<engine::Text>("B/s")},
                            row));
        });
    engine::FlexConfig column = engine::columnConfig();
    column.crossAxisAlignment = engine::CrossAxisAlignment::stretch;
    column.mainAxisSize = engine::MainAxisSize::min;
    engine::ViewTester t({400, 300});
    t.pumpView(make<engine::Directionality>(
        engine::TextDirection::ltr,
        engine::column(
            {make<engine::SizedBox>(std::nullopt, 30.0),
             make<engine::RepaintBoundary>(make<KeptLayout>(child)),
             make<engine::SizedBox>(std::nullopt, 20.0, nullptr, engine::valueKey("below"))},
            column)));
    t.render();
    engine::Element* below = t.find(t.findByKey(engine::valueKey("below")));
    ASSERT_NE(below, nullptr);
    const double top = t.globalRect(below).top();
    // The child's box, with room for the glyphs' reach beyond their lines.
    const QRect kept = QRect(0, 30, 400, int(top) - 30).adjusted(0, -8, 0, 8);

    // A wider figure: laid out and drawn within the kept child alone.
    inside->setValue({"1024.5", 40});
    t.pump();
    t.render();
    EXPECT_TRUE(kept.contains(t.host().lastRasterArea()));
    EXPECT_EQ(t.globalRect(below).top(), top);

    // A taller child moves what follows it.
    inside->setValue({"1024.5", 64});
    t.pump();
    t.render();
    EXPECT_EQ(t.globalRect(below).top(), top + 24);
    inside->setValue({"3", 10});
    t.pump();
    t.render();
    EXPECT_EQ(t.globalRect(below).top(), top - 30);
}

}  // namespace
}  // namespace velquin
