// The proxy chain page in the app's own container against its real peers (the operator double
// with the chain on the demo account's plan, the stand-in core): a saved exit is stored, then
// applied and the core closes its connections; an apply the core refuses says so and keeps
// the settings; a store that fails leaves the switch off and applies nothing.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "app/features/form/form_row.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/socks5_chain.h"
#include "app/providers/state/groups.h"
#include "app/ui/list_item.h"
#include "app/views/simple/socks5_chain.h"
#include "app/views/tests/peer_world.h"

namespace velquin {
namespace {

using namespace std::chrono_literals;

class Socks5ChainPeersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(w.control("/__control/account",
                            {{"email", "demo@velquin.test"}, {"socks5_chain_enabled", true}}),
                  200);
        app->startCore();
        w.signInDemo(app->client, true);
        app->finishLaunch();
        auto& c = app->container();
        ASSERT_TRUE(w.runUntil([&c] { return c.read(simpleCurrentGroupProvider).has_value(); }));
        ASSERT_TRUE(c.read(socks5ChainAllowedProvider));
        w.show(app->client, t, {720, 1400}, engine::make<SimpleSocks5ChainPage>());
        t.pumpAndSettle();
    }
    void TearDown() override {
        t.pumpView(engine::make<engine::SizedBox>(1.0, 1.0));
        t.pumpAndSettle();
        app.reset();
    }

    std::optional<Socks5ChainConfig> stored() {
        return app->container().read(socks5ChainProvider).valueOrNull();
    }
    int sent(const std::string& method) {
        return int(std::count(app->wire.begin(), app->wire.end(), method));
    }
    engine::Element* key(const char* k) { return t.find(t.findByKey(engine::valueKey(k))); }
    void flip() {
        engine::Element* label = t.find(t.findByText(l10n.socks5ChainEnable()));
        ASSERT_TRUE(label);
        const ListItem* row = label->findAncestorViewOfExactType<ListItem>();
        ASSERT_TRUE(row && row->onChanged);
        row->onChanged(!row->value);
        t.pumpAndSettle();
    }
    bool switchOn() {
        engine::Element* label = t.find(t.findByText(l10n.socks5ChainEnable()));
        const ListItem* row = label ? label->findAncestorViewOfExactType<ListItem>() : nullptr;
        return row && row->value;
    }
    // Switched on without an exit: the form; the exit typed and saved, until `ended` says the
    // save has reached the core (or failed) and the page no longer shows it as running.
    void saveFromTheForm(const std::function<bool()>& ended) {
        flip();
        ASSERT_TRUE(key("socks5-chain-host"));
        type("socks5-chain-host", "127.0.0.1");
        type("socks5-chain-port", "1080");
        t.tap(t.findByText(l10n.save()).back());
        finishSave(ended);
    }
    void type(const char* k, const char* text) {
        engine::Element* e = key(k);
        ASSERT_TRUE(e) << k;
        static_cast<const FormRowTextField&>(e->view()).options.controller->setText(
            QString::fromUtf8(text));
        t.pump(10ms);
    }
    // The save and its apply against the core, in real time. "Loading" alone is no sign: the
    // save starts only once the sheet has closed, so it is not shown yet right after the tap.
    void finishSave(const std::function<bool()>& ended) {
        ASSERT_TRUE(
            w.pumpUntil(t, [&] { return ended() && t.findByText(l10n.loading()).empty(); }));
        t.pumpAndSettle();
    }

    testing::PeerWorld w;
    std::unique_ptr<testing::PeerApp> app = std::make_unique<testing::PeerApp>(w);
    engine::ViewTester t{{720, 1400}};
    const AppLocalizations l10n = AppLocalizations::load(*getLocaleForString("en"));
};

TEST_F(Socks5ChainPeersTest, AnExitSavedFromTheFormIsStoredThenAppliedAndConnectionsClosed) {
    ASSERT_FALSE(stored()->enabled);
    EXPECT_FALSE(switchOn());
    const int setups = sent("config.setup");
    saveFromTheForm([&] { return sent("connection.closeAll") > 0; });
    EXPECT_FALSE(key("socks5-chain-host"));
    ASSERT_TRUE(stored()->enabled);
    EXPECT_EQ(stored()->host, "127.0.0.1");
    EXPECT_EQ(stored()->port, 1080);
    // Stored first, then applied and the core's open connections closed.
    ASSERT_EQ(sent("config.setup"), setups + 1);
    const auto setup = std::find(app->wire.rbegin(), app->wire.rend(), "config.setup");
    EXPECT_NE(std::find(app->wire.rbegin(), setup, "connection.closeAll"), setup);
    EXPECT_TRUE(app->shell.banners.empty());
    EXPECT_EQ(t.findByText(QStringLiteral("127.0.0.1:1080")).size(), 1u);
    EXPECT_TRUE(switchOn());
}

TEST_F(Socks5ChainPeersTest, AnApplyTheCoreRefusesSaysSoAndKeepsTheStoredSettings) {
    std::ofstream(app->failSetupFile()).flush();
    saveFromTheForm([&] { return !app->shell.banners.empty(); });
    // The core's refusal, then the page's own word on the save.
    ASSERT_FALSE(app->shell.banners.empty());
    EXPECT_EQ(app->shell.banners.back().second, l10n.socks5ChainSaveFailed());
    ASSERT_TRUE(stored()->enabled);  // stored before the apply
    EXPECT_EQ(stored()->host, "127.0.0.1");
    EXPECT_TRUE(switchOn());
    EXPECT_EQ(sent("connection.closeAll"), 1);
}

TEST_F(Socks5ChainPeersTest, AStoreThatFailsLeavesTheSwitchOffAndAppliesNothing) {
    const int setups = sent("config.setup");
    app->client.storage->failing = true;
    saveFromTheForm([&] { return !app->shell.banners.empty(); });
    app->client.storage->failing = false;
    ASSERT_EQ(app->shell.banners.size(), 1u);
    EXPECT_EQ(app->shell.banners[0].second, l10n.socks5ChainSaveFailed());
    EXPECT_FALSE(stored()->enabled);
    EXPECT_FALSE(switchOn());
    EXPECT_EQ(sent("config.setup"), setups);
    EXPECT_EQ(sent("connection.closeAll"), 0);
}

}  // namespace
}  // namespace velquin
