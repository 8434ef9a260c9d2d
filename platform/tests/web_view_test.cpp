/*
 * Checks the navigation rule against a table of addresses, the wiping of a web storage folder when
 * its identity changes, and the engine found when none is installed. The first uses no shared
 * state, and the second works on real files in a temporary folder. The last swaps the process-wide
 * engine and has to put it back.
 */
#include "platform/web_view.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/testing/scoped_temp_dir.h"

namespace platform {
namespace {

TEST(WebNavigationPolicy, LocksTheMainFrameToTheOriginAndSubFramesToHttps) {
    // With a port other than 443 here, an address that leaves the port out counts as 443 and so as
    // another origin.
    const QUrl origin(QStringLiteral("https://support.velquin.test:8443/"));
    struct Case {
        const char* address;
        bool mainFrame;
        WebNavigationDecision expected;
    };
    using enum WebNavigationDecision;
    const Case cases[] = {
        {"", true, cancel},
        {"about:blank", true, allow},
        {"about:srcdoc", false, allow},
        {"https://support.velquin.test:8443/", true, allow},
        {"https://SUPPORT.velquin.test:8443/chat?x=1#y", true, allow},
        {"http://support.velquin.test:8443/", true, cancel},  // other scheme
        {"https://support.velquin.test/", true, cancel},      // other port
        {"https://www.velquin.test:8443/", true, cancel},     // other host
        {"https://www.velquin.test/embed", false, allow},     // https sub-frame
        {"http://www.velquin.test/embed", false, allow},      // plain-http sub-frame
        {"http://www.velquin.test/", true, cancel},           // another origin's main frame
        {"https://support.velquin.test:8443/frame", false, allow},
        {"https://u:p@support.velquin.test:8443/", true, cancel},  // user information
        {"https://u@www.velquin.test/embed", false, cancel},
        {"https:///nohost", true, cancel},
        {"file:///etc/passwd", true, cancel},
        {"javascript:alert(1)", false, cancel},
        {"data:text/html,hi", false, cancel},
        {"velquin://open", true, cancel},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(webNavigationPolicy(origin, QUrl(QString::fromUtf8(c.address)), c.mainFrame),
                  c.expected)
            << c.address << (c.mainFrame ? " (main frame)" : " (sub-frame)");
    }
    // The default ports count as the origin's.
    EXPECT_EQ(webNavigationPolicy(QUrl("https://s.test/"), QUrl("https://s.test:443/a"), true),
              allow);
}

TEST(WebStorage, AnotherIdentityFindsTheFolderEmpty) {
    const base::ScopedTempDir dir("velquin-webstorage");
    const std::filesystem::path folder = dir / "support-chat-webview";
    claimWebStorage(folder, "guest");
    // The temporary stream closes at the end of the statement, so the cookie file is written out
    // before the next claim.
    std::ofstream(folder / "Cookies") << "guest-cookie";

    claimWebStorage(folder, "guest");  // the same identity keeps its cookies
    EXPECT_TRUE(std::filesystem::exists(folder / "Cookies"));

    claimWebStorage(folder, "a1b2");
    EXPECT_FALSE(std::filesystem::exists(folder / "Cookies"));
    // The wipe removes the folder itself, so this checks that it was created again.
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    // A folder from before the marker existed is not trusted either.
    const std::filesystem::path old = dir / "old";
    // No marker is written here, so the claim has no stored identity to match.
    std::filesystem::create_directories(old / "Local Storage");
    claimWebStorage(old, "guest");
    EXPECT_FALSE(std::filesystem::exists(old / "Local Storage"));
}

TEST(WebEngineDefault, AnswersNoRuntime) {
    // With the slot emptied, the next systemWebEngine call makes the default engine. The previous
    // pointer may itself be null, and handing that back also selects the default.
    const std::shared_ptr<WebEngine> previous = setSystemWebEngine(nullptr);
    EXPECT_FALSE(systemWebEngine()->availableVersion());
    setSystemWebEngine(previous);
}

}  // namespace
}  // namespace platform
