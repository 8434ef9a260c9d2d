// The Connection tab in the app's own container against its real peers: the operator double
// (the demo account) and the stand-in core, each in its own process. Signed out the mascot
// sends the user to sign-in; signed in it connects (the core opens its mixed port) and
// disconnects; the mode switch and the current line; a start the core cannot complete.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "app/providers/actions/simple_connection.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/state/connection.h"
#include "app/providers/state/groups.h"
#include "app/views/platform_login.h"
#include "app/views/simple/connection.h"
#include "app/views/simple/lines.h"
#include "app/views/simple/segmented_control.h"
#include "app/views/tests/peer_world.h"
#include "orlith_ui/tooltip.h"

namespace velquin {
namespace {

using namespace std::chrono_literals;

class ConnectionPeersTest : public ::testing::Test {
protected:
    void SetUp() override { app->startCore(); }
    void TearDown() override {
        t.pumpView(engine::make<engine::SizedBox>(1.0, 1.0));
        t.pumpAndSettle();
        app.reset();
    }

    void show() {
        w.show(app->client, t, {1280, 880}, engine::make<SimpleConnectionView>());
        t.pumpAndSettle();
    }
    // Signed in when the launch ends (a session the launch restores): waits until the
    // account's profile reached the core and a line is chosen.
    void signIn() { ASSERT_TRUE(app->signInWithLine()); }

    engine::Element* key(const char* k) { return t.find(t.findByKey(engine::valueKey(k))); }
    // The mascot's spoken label: what a tap on it does.
    QString mascotLabel() {
        for (engine::Element* e : t.findByType<engine::Semantics>()) {
            const auto& s = static_cast<const engine::Semantics&>(e->view());
            if (s.child &&
                engine::keysEqual(s.child->key(), engine::valueKey("connection-mascot-toggle")))
                return s.config.label;
        }
        return {};
    }
    // The round button's tooltip, which names its action like the mascot.
    QString roundButtonLabel() {
        for (engine::Element* e : t.findByType<orlith::Tooltip>()) {
            const auto& tip = static_cast<const orlith::Tooltip&>(e->view());
            if (tip.child &&
                engine::keysEqual(tip.child->key(), engine::valueKey("simple-connect-button")))
                return tip.message;
        }
        return {};
    }
    PobbiMascotState mascotState() {
        auto found = t.findByType<PobbiMascot>();
        return found.empty() ? PobbiMascotState::idle
                             : static_cast<const PobbiMascot&>(found.front()->view()).state;
    }
    // Frames until `done`, noting every change of the mascot's state on the way.
    bool follow(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return w.pumpUntil(
            t,
            [&] {
                const PobbiMascotState s = mascotState();
                if (states.empty() || states.back() != s)
                    states.push_back(s);
                return done();
            },
            limit);
    }
    void tapKey(const char* k) {
        engine::Element* e = key(k);
        ASSERT_NE(e, nullptr) << k;
        t.tap(e);
        t.pump();
    }
    int sent(const std::string& method) {
        return int(std::count(app->wire.begin(), app->wire.end(), method));
    }

    testing::PeerWorld w;
    std::unique_ptr<testing::PeerApp> app = std::make_unique<testing::PeerApp>(w);
    engine::ViewTester t{{1280, 880}};
    std::vector<PobbiMascotState> states;
};

TEST_F(ConnectionPeersTest, SignedOutTheMascotOpensTheSignInPage) {
    app->finishLaunch();
    show();
    EXPECT_EQ(mascotLabel(), QStringLiteral("Sign in to connect"));
    tapKey("connection-mascot-toggle");
    t.pumpAndSettle();
    EXPECT_EQ(t.findByType<PlatformLoginPage>().size(), 1u);
    EXPECT_EQ(sent("listener.start"), 0);
}

// The stand-in core answers each call a little late, so the page is seen busy between the
// tap and the connection on any machine (an idle one connects within a frame).
class ConnectionPeersSlowCoreTest : public ConnectionPeersTest {
protected:
    void SetUp() override {
        ::setenv("VELQUIN_FAKE_CORE_SLOW_MS", "80", 1);
        ConnectionPeersTest::SetUp();
    }
    void TearDown() override {
        ConnectionPeersTest::TearDown();
        ::unsetenv("VELQUIN_FAKE_CORE_SLOW_MS");
    }
};

TEST_F(ConnectionPeersSlowCoreTest, SignedInTheMascotConnectsOverTheStandInCoreAndDisconnects) {
    signIn();
    show();
    ASSERT_EQ(mascotLabel(), QStringLiteral("Connect now"));
    EXPECT_EQ(roundButtonLabel(), QStringLiteral("Connect now"));
    EXPECT_FALSE(app->mixedPortOpen());
    states = {mascotState()};

    tapKey("connection-mascot-toggle");
    EXPECT_EQ(mascotLabel(), QStringLiteral("Connecting…"));
    EXPECT_EQ(roundButtonLabel(), QStringLiteral("Connecting…"));
    // A second tap while busy starts nothing.
    tapKey("connection-mascot-toggle");
    ASSERT_TRUE(follow([&] { return mascotLabel() == QStringLiteral("Disconnect"); }));
    EXPECT_TRUE(app->mixedPortOpen());
    EXPECT_EQ(roundButtonLabel(), QStringLiteral("Disconnect"));
    EXPECT_EQ(sent("listener.start"), 1);
    follow([] { return false; }, 1500ms);  // the page stays connected a while
    // Connecting, then connected once: the pop plays one time.
    EXPECT_EQ(std::count(states.begin(), states.end(), PobbiMascotState::connected), 1);
    EXPECT_EQ(states.back(), PobbiMascotState::connected);

    const int stops = sent("listener.stop");
    tapKey("simple-connect-button");  // the round button stops it too
    ASSERT_TRUE(follow([&] { return mascotLabel() == QStringLiteral("Connect now"); }));
    EXPECT_TRUE(w.runUntil([&] { return !app->mixedPortOpen(); }));
    EXPECT_EQ(roundButtonLabel(), QStringLiteral("Connect now"));
    EXPECT_EQ(sent("listener.stop"), stops + 1);
}

TEST_F(ConnectionPeersTest, TheModeSwitchStoresTheModeAndTheLineRowOpensTheLines) {
    signIn();
    show();
    auto segment = [&] {
        auto found = t.findByType<SimpleSegmentedControl<Mode>>();
        return found.empty()
                   ? Mode::direct
                   : static_cast<const SimpleSegmentedControl<Mode>&>(found.front()->view())
                         .selected;
    };
    ASSERT_EQ(segment(), Mode::rule);
    t.tap(t.find(t.findByText(QStringLiteral("Proxy all traffic"))));
    ASSERT_TRUE(w.pumpUntil(t, [&] { return segment() == Mode::global; }));
    EXPECT_EQ(app->container().read(patchClashConfigProvider).mode, Mode::global);

    tapKey("connection-current-line");
    t.pumpAndSettle();
    EXPECT_TRUE(app->container().read(currentPageLabelProvider) == PageLabel::simpleLines ||
                !t.findByType<SimpleLinesView>().empty());
}

TEST_F(ConnectionPeersTest, AStartTheCoreCannotCompleteShowsItsMessage) {
    signIn();
    // Something else holds the mixed port: the core's listener cannot start.
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(app->mixedPort));
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    show();
    tapKey("connection-mascot-toggle");
    const bool failed =
        follow([&] { return !t.findByText(QStringLiteral("Connection failed")).empty(); });
    ::close(holder);
    ASSERT_TRUE(failed);
    EXPECT_EQ(mascotState(), PobbiMascotState::failed);
    EXPECT_EQ(mascotLabel(), QStringLiteral("Connect now"));
    EXPECT_TRUE(app->container().read(simpleConnectionActionProvider).hasError());
    // The core's own reason shows under the status.
    const QString port = QString::number(app->mixedPort);
    EXPECT_FALSE(t.findAll([&](engine::Element& e) {
                      const auto* text = dynamic_cast<const engine::Text*>(&e.view());
                      return text && text->span.text.contains(port);
                  }).empty());
}

}  // namespace
}  // namespace velquin
