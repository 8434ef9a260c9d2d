/*
 * Shows a long list under a navigator and opens a dialog for the tapped row. The navigator's route
 * factory builds the list page, the list asks listRow() for a row by its index, and a tap pushes a
 * route that builds dialogCard() for that same index. Rows and the dialog's button sit in a
 * Builder, because they need a context below the navigator to look it up. No state is shared: a
 * row's contents follow from its index alone.
 */
#include "engine/demo/lists_screen.h"

#include "engine/navigation/routes.h"
#include "engine/scrolling/scrollbar.h"
#include "engine/views/gesture_detector.h"

namespace engine::sample {

namespace {

constexpr int kRows = 100000;
// Given to the ListView as the extent of a row, so rows need not be measured to place them: row 10
// starts at 560 and the whole list is 5,600,000 long.
constexpr double kRowExtent = 56;

TextStyle style(double size, Color color, FontWeight weight = FontWeight::w400) {
    TextStyle s;
    s.fontSize = size;
    s.color = color;
    s.fontWeight = weight;
    return s;
}

const Color kInk = colorFromArgb(0xFF1C1B1F);
const Color kMuted = colorFromArgb(0xFF6B6775);
const Color kAccent = colorFromArgb(0xFF5B4CC4);

// `index` counts from 0 and the title from 1, as in listRow(), so the card carries the same name
// as the row that opened it.
ViewPtr dialogCard(int index) {
    BoxDecoration d;
    d.color = colorFromArgb(0xFFFFFFFF);
    d.borderRadius = Radius::circular(16);
    d.boxShadow = {BoxShadow{colorFromArgb(0x40000000), Offset(0, 8), 24, 0}};
    auto close = make<Builder>([](BuildContext& context) -> ViewPtr {
        GestureCallbacks cb;
        // The tap holds a weak handle to the element, as the button may be gone when it runs. A
        // missing element or navigator makes the tap do nothing.
        cb.onTap = [self = context.weak()] {
            if (Element* e = self.get())
                if (auto* nav = Navigator::of(*e))
                    nav->maybePop();
        };
        BoxDecoration b;
        b.color = kAccent;
        b.borderRadius = Radius::circular(8);
        return make<GestureDetector>(
            cb, make<DecoratedBox>(
                    b, make<Padding>(EdgeInsets::symmetric(20, 10),
                                     text("Close", style(14, Qt::white, FontWeight::w600)))));
    });
    auto body = column(
        {text(QString("Server %1").arg(index + 1), style(20, kInk, FontWeight::w700)),
         text("Load 34% \u00b7 18 ms \u00b7 WireGuard", style(14, kMuted)),
         make<SizedBox>(std::nullopt, 8.0), row({spacer(), close})},
        columnConfig(MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min, 10));
    return make<Center>(make<SizedBox>(
        320.0, std::nullopt, make<DecoratedBox>(d, make<Padding>(EdgeInsets::all(24), body))));
}

ViewPtr listRow(BuildContext&, int index) {
    auto tile = make<Builder>([index](BuildContext& context) -> ViewPtr {
        GestureCallbacks cb;
        // Both captures are by value, because the callback runs long after this build has
        // returned.
        cb.onTap = [self = context.weak(), index] {
            Element* e = self.get();
            auto* nav = e ? Navigator::of(*e) : nullptr;
            if (!nav)
                return;
            RawDialogRoute::Options o;
            o.barrierLabel = "Dismiss";
            nav->push(std::make_shared<RawDialogRoute>(
                [index](BuildContext&, const DoubleAnimationPtr&, const DoubleAnimationPtr&) {
                    return dialogCard(index);
                },
                o, RouteSettings{"server", index}));
        };
        BoxDecoration dot;
        // Rows 0, 7, 14 and so on get the amber dot, which are Server 1, 8 and 15 on screen.
        dot.color = index % 7 == 0 ? colorFromArgb(0xFFE0A800) : colorFromArgb(0xFF2E7D32);
        dot.borderRadius = Radius::circular(5);
        // The figures are made from the index: row 45 shows "Server 46" and "Region 6 · 57 ms".
        // Regions run from 1 to 40 and times from 12 to 71 ms.
        auto content = row(
            {make<SizedBox>(10.0, 10.0, make<DecoratedBox>(dot)),
             make<SizedBox>(14.0, std::nullopt),
             make<Expanded>(column(
                 {text(QString("Server %1").arg(index + 1), style(15, kInk, FontWeight::w600)),
                  text(QString("Region %1 \u00b7 %2 ms").arg(index % 40 + 1).arg(12 + index % 60),
                       style(12, kMuted))},
                 columnConfig(MainAxisAlignment::center, CrossAxisAlignment::start,
                              MainAxisSize::min, 2)))});
        Container::Options o;
        o.color = index % 2 ? colorFromArgb(0xFFFFFFFF) : colorFromArgb(0xFFFAF9FD);
        o.padding = EdgeInsets::symmetric(20, 0);
        // Opaque hit testing lets a tap count anywhere in the row, also on the gaps between the
        // dot and the texts.
        return make<GestureDetector>(cb, make<Container>(o, content), HitTestBehavior::opaque);
    });
    return tile;
}

ViewPtr listPage() {
    Container::Options header;
    header.color = kAccent;
    header.padding = EdgeInsets::symmetric(20, 14);
    SliverChildBuilderDelegate d{listRow, kRows, true};
    ScrollbarStyle bar;
    bar.thumbColor = colorFromArgb(0x885B4CC4);
    return column({make<Container>(header, text(QString("Servers \u00b7 %1").arg(kRows),
                                                style(18, Qt::white, FontWeight::w700))),
                   make<Expanded>(make<RawScrollbar>(make<ListView>(d, kRowExtent), bar))},
                  columnConfig(MainAxisAlignment::start, CrossAxisAlignment::stretch));
}

}  // namespace

ViewPtr listsApp() {
    Navigator::Options o;
    // The route name is not looked at, so whatever is asked for gets the list page. The settings
    // go on to the route, which keeps its name and arguments.
    o.onGenerateRoute = [](const RouteSettings& s) -> RoutePtr {
        return std::make_shared<PageRouteBuilder>(
            [](BuildContext&, const DoubleAnimationPtr&, const DoubleAnimationPtr&) {
                return listPage();
            },
            s);
    };
    return make<Navigator>(o);
}

}  // namespace engine::sample
