// The home window walked with the keyboard alone, signed in against the real peers (the
// operator double and the stand-in core): Tab visits every control of the connection, lines,
// store and Me pages in reading order, each stop a named control with one focus ring.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>
#include <functional>

#include "app/l10n/tests/qstring_printer.h"
#include "app/pages/home.h"
#include "app/providers/app.h"
#include "app/view_pieces/navigation_items.h"
#include "app/views/platform_login.h"
#include "app/views/tests/peer_world.h"
#include "engine/focus/focus_manager.h"
#include "engine/navigation/routes.h"
#include "orlith_ui/press_region.h"

namespace velquin {
namespace {

using namespace std::chrono_literals;

// The first tooltip at or below a node.
QString tooltipIn(const engine::SemanticsNode& n) {
    if (!n.config.tooltip.isEmpty())
        return n.config.tooltip;
    for (const auto& c : n.children)
        if (QString t = tooltipIn(*c); !t.isEmpty())
            return t;
    return {};
}

// What a screen reader calls a node: its label, else the labels below it, else its tooltip (or
// one wrapped around it alone, found by the caller).
QString nameOf(const engine::SemanticsNode& n) {
    if (!n.config.label.isEmpty())
        return n.config.label.simplified();
    QStringList parts;
    std::function<void(const engine::SemanticsNode&)> visit = [&](const engine::SemanticsNode& c) {
        for (const auto& child : c.children) {
            if (!child->config.label.isEmpty())
                parts << child->config.label;
            else
                visit(*child);
        }
    };
    visit(n);
    QString name = parts.join(QLatin1Char(' ')).simplified();
    return name.isEmpty() ? tooltipIn(n) : name;
}

class KeyboardWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        installNavigationItems();
        app->startCore();
        ASSERT_TRUE(app->signInWithLine());
        auto& c = app->container();
        c.notifier(viewSizeProvider).setState({1280, 880});
        w.show(app->client, t, {1280, 880}, engine::make<HomePage>());
        // The first delay tests answer in real time: virtual time that ran ahead of them
        // would give them up as timed out.
        static const QRegularExpression measured(QStringLiteral("Delay \\d+ ms"));
        ASSERT_TRUE(w.pumpUntil(t, [&] { return shows(measured); }));
        w.settle(t, 3s);
    }
    void TearDown() override {
        t.pumpView(engine::make<engine::SizedBox>(1.0, 1.0));
        t.pumpAndSettle();
        app.reset();
    }

    struct Stop {
        QString name;     // of the focused node; "" when none is focused
        int focused = 0;  // nodes that say they have the focus
        int rings = 0;    // focus rings painted
        bool field = false;
        bool inView = false;  // wholly inside the window
    };
    // Presses `key` and reads where the focus went.
    Stop press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // As a window gets them: Tab and Return carry their text.
        t.sendKey(key, mods,
                  key == Qt::Key_Tab      ? QStringLiteral("\t")
                  : key == Qt::Key_Return ? QStringLiteral("\r")
                                          : QString());
        t.pump(50ms);
        t.pump(400ms);
        Stop s;
        // Depth first with the way down, for a tooltip wrapped around a control alone.
        std::vector<const engine::SemanticsNode*> path;
        std::function<void(const engine::SemanticsNode&)> visit =
            [&](const engine::SemanticsNode& n) {
                if (n.config.isFocused && ++s.focused == 1) {
                    s.name = nameOf(n);
                    s.field = n.config.isTextField;
                    s.inView = n.rect.top() >= -0.5 && n.rect.bottom() <= 880.5;
                    for (auto it = path.rbegin(); s.name.isEmpty() && it != path.rend(); ++it) {
                        if ((*it)->children.size() != 1)
                            break;
                        s.name = (*it)->config.tooltip;
                    }
                }
                path.push_back(&n);
                for (const auto& c : n.children)
                    visit(*c);
                path.pop_back();
            };
        visit(*t.semantics());
        if (engine::RenderObject* home = app->client.context->findRenderObject())
            s.rings = orlith::focusRingsIn(*home);
        return s;
    }
    // Whether a node's name reads as `pattern`.
    bool shows(const QRegularExpression& pattern) {
        bool found = false;
        std::function<void(const engine::SemanticsNode&)> visit =
            [&](const engine::SemanticsNode& n) {
                found = found || pattern.match(nameOf(n)).hasMatch();
                for (const auto& c : n.children)
                    visit(*c);
            };
        if (const engine::SemanticsNode* root = t.semantics())
            visit(*root);
        return found;
    }
    // Tab until `name` has the focus; false when a full round never reaches it.
    bool tabTo(const QString& name) {
        for (int i = 0; i < 60; ++i)
            if (press(Qt::Key_Tab).name == name)
                return true;
        return false;
    }
    // The stops of one round of Tab from the focused control back to it.
    std::vector<Stop> round(const QString& from) {
        std::vector<Stop> stops;
        for (int i = 0; i < 60; ++i) {
            Stop s = press(Qt::Key_Tab);
            if (s.name == from)
                break;
            stops.push_back(s);
        }
        return stops;
    }

    testing::PeerWorld w;
    std::unique_ptr<testing::PeerApp> app = std::make_unique<testing::PeerApp>(w);
    engine::ViewTester t{{1280, 880}};
};

// From each page's sidebar destination, one round of Tab: the destinations below it, the
// page's controls in reading order (its title bar first, a column at a time), the sidebar's
// toggle and back. Every stop is one named control that says it has the focus, shows one ring
// (the search field shows its focused border instead) and is scrolled into the window.
TEST_F(KeyboardWalkTest, TabVisitsEveryControlInReadingOrder) {
    struct Page {
        const char* destination;
        QStringList stops;
    };
    const Page pages[] = {
        {"Connect",
         {"Locations", "Store", "Me", "Store", "Daily draw", "Live chat", "Connect now",
          "Current line Hong Kong # Delay # ms", "Connect now", "Smart routing",
          "Proxy all traffic", "Collapse"}},
        {"Locations",
         {"Store", "Me", "Delay test", "Update plan", "Search lines", "All #", "East Asia #",
          "Southeast Asia #", "Hong Kong # Fast Direct # ms", "Tokyo # Fast Direct # ms",
          "Singapore # Fast Direct Failed", "Collapse", "Connect"}},
        {"Store",
         {"Me", "Orders", "Velquin Pro", "Velquin Renewal", "Monthly ¥#.# Pay monthly",
          "Yearly Best value ¥# About ¥#.#/month", "Renew", "Collapse", "Connect", "Locations"}},
        {"Me",
         {"Renew plan",
          "Invite friends, renew for free A friend buys a yearly plan, you get # days Invite",
          "Close",
          "Invite friends Free time",
          "Draw history",
          "Devices # / #",
          "Agent center # / #",
          "Notification center",
          "System notifications",
          "Domain routing",
          "Proxy chain",
          "Connect automatically on launch",
          "Auto launch",
          "TUN mode",
          "Language Default",
          "Theme Auto",
          "Advanced settings",
          "Live chat",
          "Support tickets",
          "About Velquin VPN",
          "Sign out",
          "Collapse",
          "Connect",
          "Locations",
          "Store"}},
    };
    // Figures (delays, prices, counts) vary with the peers: each run of digits reads "#".
    static const QRegularExpression figures(QStringLiteral("\\d+"));
    // Service names keep their direction to themselves with isolates, which nobody hears.
    static const QRegularExpression isolates(QStringLiteral("[\\x{2066}-\\x{2069}]"));
    for (const Page& page : pages) {
        SCOPED_TRACE(page.destination);
        ASSERT_TRUE(tabTo(page.destination));
        press(Qt::Key_Return);
        w.settle(t, 2s);
        QStringList names;
        for (const Stop& s : round(page.destination)) {
            names << QString(s.name).remove(isolates).replace(figures, QStringLiteral("#"));
            EXPECT_EQ(s.focused, 1) << s.name.toStdString();
            EXPECT_EQ(s.rings, s.field ? 0 : 1) << s.name.toStdString();
            EXPECT_TRUE(s.inView) << s.name.toStdString() << " is scrolled out of the window";
        }
        EXPECT_EQ(names, page.stops);
    }
}

// What a screen reader reads on the connection page: buttons named by what they do (the
// draw's badge is its state, not its name), the chosen routing segment selected and
// available, and the connection state a live region.
TEST_F(KeyboardWalkTest, TheConnectionPageReadsAsItWorks) {
    const engine::SemanticsNode* tree = t.semantics();
    auto buttonNamed = [&](const QString& name) -> const engine::SemanticsNode* {
        auto found = tree->findAll(
            [&](const engine::SemanticsNode& n) { return n.config.isButton && nameOf(n) == name; });
        return found.empty() ? nullptr : found.front();
    };
    EXPECT_NE(buttonNamed("Daily draw"), nullptr);
    EXPECT_EQ(buttonNamed("Unread"), nullptr);
    const engine::SemanticsNode* smart = buttonNamed("Smart routing");
    ASSERT_NE(smart, nullptr);
    EXPECT_TRUE(smart->config.isSelected);
    EXPECT_EQ(smart->config.isEnabled, true);
    auto live = tree->findAll([](const engine::SemanticsNode& n) { return n.config.liveRegion; });
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(nameOf(*live.front()), "Disconnected");
}

}  // namespace
}  // namespace velquin
