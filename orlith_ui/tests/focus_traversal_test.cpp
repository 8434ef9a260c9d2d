// Focus moved by key, the cross-scope arrow search, press regions and focus rings.

#include "orlith_ui/focus_traversal.h"
#include "engine/focus/focus_view.h"
#include "engine/text/editable_text.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/press_region.h"
#include "orlith_ui/state_layer.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/tests/kit_fixture.h"

namespace orlith {
namespace {

using engine::make;
using engine::Offset;

class FocusTraversalTest : public testing::KitTest {
protected:
    bool moved() const { return FocusMovedByKey::instance().moved(); }
};

TEST_F(FocusTraversalTest, KeysThatMoveFocusSetTheFlagAndPressesClearIt) {
    engine::FocusNode node("button"), field("field");
    engine::FocusOptions o;
    o.focusNode = &node;
    engine::EditableTextOptions e;
    e.focusNode = &field;
    show(engine::column({make<engine::Focus>(o, make<engine::SizedBox>(50.0, 20.0)),
                         make<engine::SizedBox>(200.0, 30.0, make<engine::EditableText>(e))}));
    EXPECT_EQ(FocusMovedByKey::instance().attachCount(), 1);
    int notified = 0;
    const auto id = FocusMovedByKey::instance().addListener([&] { ++notified; });
    node.requestFocus();

    struct Case {
        int key;
        engine::FocusNode* focus;
        bool sets;
    };
    for (const Case& c : std::vector<Case>{
             {Qt::Key_Tab, &node, true},
             {Qt::Key_Backtab, &node, true},
             {Qt::Key_Return, &node, true},
             {Qt::Key_Enter, &node, true},
             {Qt::Key_Select, &node, true},
             {Qt::Key_Down, &node, true},
             {Qt::Key_Left, &field, false},  // arrows in a text field move its caret
             {Qt::Key_A, &node, false},
         }) {
        tester.tapAt(Offset(390, 290));
        EXPECT_FALSE(moved());
        c.focus->requestFocus();
        // A release alone never changes anything.
        tester.host().dispatchKey({engine::KeyEventType::up, c.key, {}, {}, {}});
        EXPECT_FALSE(moved()) << c.key;
        tester.host().dispatchKey({engine::KeyEventType::down, c.key, {}, {}, {}});
        EXPECT_EQ(moved(), c.sets) << c.key;
    }
    // Notified once per change only.
    notified = 0;
    tester.tapAt(Offset(390, 290));
    tester.tapAt(Offset(390, 290));
    EXPECT_EQ(notified, 0);  // already clear after the last case
    node.requestFocus();
    tester.sendKey(Qt::Key_Down);
    tester.sendKey(Qt::Key_Up);
    EXPECT_EQ(notified, 1);
    FocusMovedByKey::instance().removeListener(id);

    // The handler never swallows a key: an unhandled key stays unhandled.
    EXPECT_FALSE(tester.sendKey(Qt::Key_F5));

    // Removing the last adapter unhooks and clears the flag.
    show(make<engine::SizedBox>(0.0, 0.0));
    tester.pumpView(make<engine::SizedBox>(0.0, 0.0));
    EXPECT_EQ(FocusMovedByKey::instance().attachCount(), 0);
    EXPECT_FALSE(moved());
}

TEST_F(FocusTraversalTest, EachHostHasItsOwnHooks) {
    engine::ViewTester second({400, 300});
    engine::FocusNode a("a"), b("b");
    auto focusable = [](engine::FocusNode& n) {
        engine::FocusOptions o;
        o.focusNode = &n;
        return make<engine::Focus>(o, make<engine::SizedBox>(50.0, 20.0));
    };
    show(focusable(a));
    second.pumpView(wrap(focusable(b)));
    EXPECT_EQ(FocusMovedByKey::instance().attachCount(), 2);
    b.requestFocus();
    second.sendKey(Qt::Key_Tab);
    EXPECT_TRUE(moved());
    tester.tapAt(Offset(390, 290));  // a press in either window clears it
    EXPECT_FALSE(moved());

    // The first host going away leaves the second one hooked.
    tester.pumpView(make<engine::SizedBox>(0.0, 0.0));
    EXPECT_EQ(FocusMovedByKey::instance().attachCount(), 1);
    second.sendKey(Qt::Key_Tab);
    EXPECT_TRUE(moved());
    second.tapAt(Offset(390, 290));
    EXPECT_FALSE(moved());
    second.pumpView(make<engine::SizedBox>(0.0, 0.0));
    EXPECT_EQ(FocusMovedByKey::instance().attachCount(), 0);
}

// A sidebar item beside a content scope that holds the page: the platform's move finds
// nothing in the page or its content scope, so the outward search decides.
class Layout final {
public:
    engine::FocusScopeNode app{"app"}, content{"content"}, covered{"covered"};
    engine::FocusNode top{"top"}, middle{"middle"}, bottom{"bottom"}, pageLast{"pageLast"},
        pageTop{"pageTop"}, hidden{"hidden"};
    std::shared_ptr<PageTraversalPolicy> policy = std::make_shared<PageTraversalPolicy>();

    engine::ViewPtr box(engine::FocusNode& n, double w, double h) {
        engine::FocusOptions o;
        o.focusNode = &n;
        return make<engine::Focus>(o, make<engine::SizedBox>(w, h));
    }
    engine::ViewPtr positioned(double left, double top, engine::ViewPtr child) {
        return make<engine::Positioned>(engine::Positioned::Insets{left, top, {}, {}, {}, {}},
                                        child);
    }
    engine::ViewPtr scope(engine::FocusScopeNode& n, engine::ViewPtr child, bool skip = false) {
        engine::FocusOptions o;
        o.focusNode = &n;
        if (skip) {
            o.skipTraversal = true;
        }
        return make<engine::FocusScope>(o, child);
    }
    engine::ViewPtr build() {
        // Sidebar: three items at x 0..40; the page at x 100..300 holds two items.
        std::vector<engine::ViewPtr> items{
            positioned(0, 0, box(top, 40, 30)),
            positioned(0, 100, box(middle, 40, 30)),
            positioned(0, 250, box(bottom, 40, 30)),
            // Left of the page but under a scope that traversal skips: never chosen.
            positioned(50, 80, scope(covered, box(hidden, 30, 30), true)),
            positioned(100, 0,
                       scope(content, make<PageFocusScope>(make<engine::SizedBox>(
                                          200.0, 300.0,
                                          make<engine::Stack>(std::vector<engine::ViewPtr>{
                                              positioned(0, 10, box(pageTop, 50, 20)),
                                              positioned(0, 170, box(pageLast, 50, 20))}))))),
        };
        return make<engine::FocusTraversalGroup>(
            policy, scope(app, make<engine::SizedBox>(300.0, 300.0,
                                                      make<engine::Stack>(std::move(items)))));
    }
};

TEST_F(FocusTraversalTest, ArrowsSearchOutwardScopeByScope) {
    Layout l;
    show(l.build());
    // Left from the page's last item: the sidebar item whose vertical extent overlaps wins;
    // with none overlapping, the one whose centre is vertically closest.
    l.pageLast.requestFocus();  // y 170..190: overlaps nothing; closest centre is middle's
    EXPECT_TRUE(l.pageLast.focusInDirection(engine::TraversalDirection::left));
    EXPECT_TRUE(l.middle.hasPrimaryFocus());
    l.pageTop.requestFocus();  // y 10..30 overlaps the top item
    EXPECT_TRUE(l.pageTop.focusInDirection(engine::TraversalDirection::left));
    EXPECT_TRUE(l.top.hasPrimaryFocus());
    // Up from the page's top item: nothing above overlaps horizontally, so focus stays.
    l.pageTop.requestFocus();
    EXPECT_FALSE(l.pageTop.focusInDirection(engine::TraversalDirection::up));
    EXPECT_TRUE(l.pageTop.hasPrimaryFocus());
    // Within the page, the platform's own move goes first.
    EXPECT_TRUE(l.pageTop.focusInDirection(engine::TraversalDirection::down));
    EXPECT_TRUE(l.pageLast.hasPrimaryFocus());
}

TEST_F(FocusTraversalTest, PressRegionOverlayAndRing) {
    int presses = 0;
    PressRegion::Options o;
    o.onPressed = [&] { ++presses; };
    o.overlay = PressOverlay::standard();
    o.shape = AppShape::all(4);
    show(make<engine::Padding>(
        engine::EdgeInsets::all(10),
        make<FocusRing>(AppShape::all(4),
                        make<PressRegion>(o, make<engine::SizedBox>(40.0, 40.0)))));
    const engine::Rect r = tester.globalRect(one<PressRegion>());
    auto alphaAt = [&](Offset p) {
        return QColor::fromRgba(tester.render().pixel(int(p.x()), int(p.y())));
    };
    // The page behind is transparent: the overlay's alpha shows as is, the kit's 0x0A raised
    // until it is seen on the page colour the region stands on.
    const ColorScheme& scheme = scope.theme->scheme();
    const int hovered =
        qRound(255 * visibleStateLayer(SurfaceLevelExt::colorOf(SurfaceLevel::page, scheme),
                                       Color(1, 0, 0, 0), float(0x0A) / 255)
                         .a());
    EXPECT_GE(hovered, 0x0A);
    tester.hover(r.center());
    pumpMs(20);
    EXPECT_LT(alphaAt(r.center()).alpha(), hovered);  // fading in over 50 ms
    pumpMs(100);
    EXPECT_EQ(alphaAt(r.center()).alpha(), hovered);
    tester.mouseExit();
    engine::Focus::maybeOf(*tester.find(tester.findByType<engine::SizedBox>()), false)
        ->requestFocus();
    pumpMs(100);
    EXPECT_EQ(alphaAt(r.center()).alpha(), 0x1F);
    // The ring shows with focus from code too, 1 to 3 px outside with standsOff off: inside.
    const QColor ring = alphaAt(Offset(r.left() + 1, r.center().y()));
    EXPECT_EQ(ring.rgb(), toEngineColor(scope.theme->scheme().primary).rgb());
    tester.tap(one<PressRegion>());
    EXPECT_EQ(presses, 1);

    // focusRingSide standing off: the ring's outer edge 3 px outside the shape.
    const BorderSide side = focusRingSide(scope.theme->scheme(), true);
    EXPECT_EQ(side.width, 2);
    EXPECT_EQ(side.strokeAlign * side.width / 2 + side.width / 2, 3);

    // Disabled: no taps, no semantic tap, the deferring cursor.
    o.onPressed = nullptr;
    show(make<PressRegion>(o, make<engine::SizedBox>(40.0, 40.0)));
    tester.tap(one<PressRegion>());
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(tester.semantics()
                    ->findAll([](const engine::SemanticsNode& n) {
                        return n.hasAction(engine::SemanticsAction::tap);
                    })
                    .empty());
}

}  // namespace
}  // namespace orlith
