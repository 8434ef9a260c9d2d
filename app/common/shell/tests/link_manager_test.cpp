// Sorting incoming links: activate, handed on (with the install URL), or ignored.
#include <gtest/gtest.h>

#include "app/common/shell/link_manager.h"
#include "app/l10n/current_localizations.h"
#include "app/l10n/locale.h"
#include "app/providers/actions/tests/recording_shell.h"
#include "base/log.h"
#include "base/virtual_loop.h"
#include "platform/deep_links.h"

namespace velquin {
namespace {

// Drives LinkManager with raw link text and checks which of three callbacks each link reaches.
// deliver() pushes a link into platform::DeepLinks, which passes it to the function the manager
// subscribed through its constructor argument. The manager then counts an activation, hands the
// link on, reports an install URL, or drops the link. The recording sink holds the log lines that
// tell received links from refused ones. A test calls listen() before it reads the counters,
// because the callbacks are attached there.
struct LinkTest : ::testing::Test {
    base::VirtualLoop loop;
    base::RecordingLogSink log;
    platform::DeepLinks links;
    LinkManager manager{[this](std::function<void(const std::string&)> onLink) {
        return links.listen(std::move(onLink));
    }};
    int activations = 0;
    std::vector<QString> handed;
    std::vector<QString> installs;

    void listen() {
        loop.run(manager.initAppLinksListen(
            [this](QString url) { installs.push_back(url); }, [this] { ++activations; },
            [this](QUrl link) { handed.push_back(link.toString()); }));
    }
    void deliver(const char* link) {
        links.deliver(link);
        loop.runUntilIdle();
    }
};

TEST_F(LinkTest, ActivateShowsTheWindowAndNothingElse) {
    listen();
    deliver("velquin://activate");
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(handed.empty());
    EXPECT_FALSE(log.contains("external app link received"));

    // Only the bare link activates. A query, a trailing slash, a fragment, a user or a port each
    // make it an ordinary link, so these five are handed on and the activation count stays at 1.
    for (const char* notActivate :
         {"velquin://activate?code=AB12", "velquin://activate/", "velquin://activate#x",
          "velquin://me@activate", "velquin://activate:8080"}) {
        deliver(notActivate);
    }
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(handed.size(), 5u);
    EXPECT_EQ(handed.front(), "velquin://activate?code=AB12");
    EXPECT_TRUE(log.contains("external app link received"));
}

TEST_F(LinkTest, InstallLinksAreHandedOnWithTheirUrlAndOtherSchemesIgnored) {
    listen();
    // The url decodes to two spaces, which trim to nothing: the link is still handed on, but no
    // install is reported.
    deliver("clashmeta://install-config?url=%20%20");
    // The value is decoded once and trimmed at both ends. Its escaped ? and = become part of the
    // address, while the plain & ends it, so name=x is left out.
    deliver("clash://install-config?url=%20https%3A%2F%2Fexample.com%2Fsub%3Fa%3D1%20&name=x");
    // The host alone does not activate; the scheme has to match as well.
    deliver("https://activate");
    deliver("mailto:someone@example.com");
    deliver("not a link at all");
    EXPECT_EQ(handed.size(), 2u);
    EXPECT_EQ(installs, std::vector<QString>{"https://example.com/sub?a=1"});
    EXPECT_EQ(activations, 0);
}

// A link whose decoded parts would inject a header, end a path at a NUL or carry bytes that
// are no text never reaches anyone; the log says why.
TEST_F(LinkTest, ControlCharactersAndInvalidUtf8InADecodedPartRefuseTheLink) {
    listen();
    // %C2%85 is well-formed UTF-8 for the control character U+0085, so it is refused as a control
    // character and not as invalid UTF-8. %7F is DEL, the one ASCII control character above the
    // printable range.
    const struct {
        const char* link;
        const char* logged;
    } refused[] = {
        {"clash://install-config?url=https%3A%2F%2Fx.example%2Fprofile.yaml%00.evil",
         "its query holds a control character once decoded"},
        {"clash://install-config?url=https%3A%2F%2Fx.example%2Fa%0D%0AX-Injected%3A%201",
         "its query holds a control character once decoded"},
        {"velquin://invite?code=%FF%FE", "its query holds invalid UTF-8 once decoded"},
        {"velquin://invite/%C2%85x", "its path holds a control character once decoded"},
        {"velquin://invite#%7F", "its fragment holds a control character once decoded"},
        {"velquin://u%00ser@invite", "its user holds a control character once decoded"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.link);
        deliver(c.link);
        EXPECT_TRUE(log.contains(std::string("external app link refused: ") + c.logged));
    }
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(installs.empty());
    // Checked before the valid link below, which may be logged as received.
    EXPECT_FALSE(log.contains("external app link received"));
    // Text beyond ASCII is text.
    deliver("velquin://invite?code=%E6%97%A5%E6%9C%AC");
    EXPECT_EQ(handed.size(), 1u);
}

TEST_F(LinkTest, AnInstallLinkInTheAppSaysWhyItsProfileIsNotAdded) {
    AppLocalizations::load(*getLocaleForString("en"));
    testing::RecordingShell shell;
    CommandShell* previous = setCommandShell(&shell);
    loop.run(manager.initAppLinksListen(
        tellProfileLinkNotUsed, [] {}, [](QUrl) {}));
    deliver("clash://install-config?url=https%3A%2F%2Fx.example%2Fsub");
    // Restored before the ASSERT, which leaves the test when it fails; the global pointer would
    // otherwise outlive the local shell.
    setCommandShell(previous);
    ASSERT_EQ(shell.banners.size(), 1u);
    EXPECT_EQ(shell.banners[0].first, BannerLevel::info);
    EXPECT_EQ(shell.banners[0].second,
              "Velquin VPN takes its servers from your account, so it does not add profiles from "
              "links.");
}

TEST_F(LinkTest, TheLaunchsOwnLinkArrivesAtSubscriptionAndDestroyStops) {
    // Delivered while nobody listens, so the link has to be kept until the subscription.
    links.deliver("velquin://invite?code=X");
    listen();
    loop.runUntilIdle();
    EXPECT_EQ(handed, std::vector<QString>{"velquin://invite?code=X"});
    // Listening again replaces the earlier subscription: one delivery per link.
    listen();
    deliver("velquin://again");
    // The launch link and this one make 2. A surviving first subscription would have made it 3.
    EXPECT_EQ(handed.size(), 2u);
    manager.destroy();
    EXPECT_FALSE(manager.listening());
    deliver("velquin://late");
    EXPECT_EQ(handed.size(), 2u);
}

}  // namespace
}  // namespace velquin
