/*
 * Runs the update flow from the release prompt through download and digest check to install or
 * discard, against a fake source. A test queues the user's replies in shell.answers, then reads
 * the dialog titles, the elevated launches and the download state. That state goes from empty
 * through downloading to ready, and returns to empty after a discard or a failed download. The
 * download waits on the virtual loop, so a test advances the loop before it looks at the result.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/providers/actions/common.h"
#include "app/providers/actions/tests/action_fixture.h"
#include "app/providers/config.h"
#include "base/delay.h"

namespace velquin::testing {
namespace {

using ::testing::ElementsAre;

// Serves one release; the download reports the given progress steps, then checks the
// digest.
class FakeUpdates final : public UpdateSource {
public:
    std::optional<UpdateCheckResult> release;
    // Pairs of bytes received and bytes expected; an expected value of 0 means that the size is
    // unknown.
    std::vector<std::pair<int64_t, int64_t>> progress;
    bool digestMatches = true;
    int downloads = 0;

    bool serviceConfigured() override { return true; }
    base::Task<std::optional<UpdateCheckResult>> checkForUpdate() override { co_return release; }
    base::Task<std::string> downloadVerifiedRelease(
        base::CancellationToken, std::string folder, std::string fileName,
        std::function<void(int64_t, int64_t)> onProgress, std::optional<AnnouncedUpdate>,
        QString) override {
        ++downloads;
        for (auto [received, expected] : progress) {
            // Gives control back to the loop before each report, so the reports arrive one by one
            // in virtual time.
            co_await base::delay(base::Millis{1});
            onProgress(received, expected);
        }
        // Comes after the progress steps, so a mismatch is thrown by a download that has already
        // made its reports.
        if (!digestMatches) {
            throw std::runtime_error("The downloaded file's SHA-256 does not match");
        }
        // The path is only put together; the fake creates no file.
        co_return folder + "/" + fileName;
    }
    std::optional<std::string> selfUpdateSuffix() override { return "setup.exe"; }
    std::string releaseAssetName(const QString& tag, const std::string& suffix) override {
        return "Velquin-" + tag.toStdString() + "-" + suffix;
    }
    base::Task<void> clearUpdateDownloads() override { co_return; }
    QString releasePage() override { return QStringLiteral("https://example.invalid/releases"); }
};

class UpdateActionTest : public ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        // The provider and the fixture share one fake, so a test can change its release, progress
        // or digest result between two calls.
        c().notifier(updateSourceProvider).setState(updates);
        updates->release =
            UpdateCheckResult{QStringLiteral("v2.0.0"), QStringLiteral("- faster"), std::nullopt};
    }
    CommonAction& common() { return c().notifier(commonActionProvider); }
    // Returns a copy, so a reference taken from it with std::get has to be used within the same
    // expression.
    UpdateDownloadState state() { return c().read(updateDownloadStateProvider); }
    std::shared_ptr<FakeUpdates> updates = std::make_shared<FakeUpdates>();
};

TEST_F(UpdateActionTest, SkippingAReleaseHidesItFromTheAutomaticCheckOnly) {
    // False is the reply that skips the release; an empty reply, used further down, only dismisses
    // the dialog.
    shell.answers = {false};
    EXPECT_TRUE(finish(common().autoCheckUpdate()));
    EXPECT_EQ(c().read(appSettingProvider).skippedUpdate, std::optional<std::string>("v2.0.0"));
    EXPECT_FALSE(finish(common().autoCheckUpdate()));
    // Still the one title from the first check: the second was silent.
    EXPECT_EQ(shell.titles.size(), 1u);
    finish(common().checkUpdateResultHandle(updates->release, true));  // the about page
    EXPECT_EQ(shell.titles.size(), 2u);
    finish(common().checkUpdateResultHandle(std::nullopt, true));
    EXPECT_EQ(shell.titles.back(),
              QStringLiteral("Check for updates: The app is already up to date"));
}

TEST_F(UpdateActionTest, ProgressIsPublishedPerStepAndAtTheLastByte) {
    // A report is published once it is a full step past the last published one. With the size
    // unknown, 1500000 is only 451424 past 1048576 and is dropped, while 2097152 is exactly one
    // step on. With 200 MB, 3000000 is 1000000 past 2000000 and is dropped, 4100000 goes out, and
    // 200000000 goes out although it is one byte further, because it is the last.
    struct Case {
        int64_t expected;
        std::vector<int64_t> reports;
        std::vector<int64_t> published;
    } cases[] = {
        // Size unknown: every 1,048,576 bytes.
        {0, {500000, 1048575, 1048576, 1500000, 2097152}, {1048576, 2097152}},
        // 200 MB: about every 2 MB, and the last byte.
        {200000000,
         {1000000, 2000000, 3000000, 4100000, 199999999, 200000000},
         {2000000, 4100000, 199999999, 200000000}},
    };
    for (const auto& k : cases) {
        updates->progress.clear();
        for (int64_t r : k.reports) {
            updates->progress.emplace_back(r, k.expected);
        }
        // Declared before the subscription and so destroyed after it, since the listener writes
        // into it by reference.
        std::vector<int64_t> seen;
        auto sub = c().listen<UpdateDownloadState>(
            updateDownloadStateProvider, [&](const auto&, const UpdateDownloadState& s) {
                // States with nothing received yet are left out, as no report in the table
                // produces them.
                if (const auto* d = std::get_if<UpdateDownloading>(&s); d && d->received > 0) {
                    seen.push_back(d->received);
                }
            });
        shell.answers = {true};
        finish(common().checkUpdateResultHandle(updates->release, true));
        loop.runUntilIdle();
        // Ample for the fake's delays of 1 ms per report, six at most.
        loop.advance(base::Millis{100});
        EXPECT_EQ(seen, k.published);
        ASSERT_TRUE(std::holds_alternative<UpdateReady>(state()));
        EXPECT_TRUE(std::get<UpdateReady>(state()).path.ends_with("/Velquin-v2.0.0-setup.exe"));
        // Returns the state to empty, so the next row does not begin with a finished download.
        finish(common().discardUpdate());
        EXPECT_TRUE(std::holds_alternative<std::monostate>(state()));
    }
}

TEST_F(UpdateActionTest, AMismatchedDigestInstallsNothingAndADeclinedPromptKeepsTheFile) {
    updates->digestMatches = false;
    // The first reply accepts the release, the second dismisses the failure dialog.
    shell.answers = {true, std::nullopt};
    finish(common().checkUpdateResultHandle(updates->release, true));
    loop.advance(base::Millis{100});
    EXPECT_TRUE(std::holds_alternative<std::monostate>(state()));
    EXPECT_THAT(shell.titles,
                ElementsAre(QStringLiteral("New version found"), QStringLiteral("Update failed")));
    EXPECT_TRUE(shell.elevated.empty());

    updates->digestMatches = true;
    shell.answers = {true, std::nullopt};
    finish(common().checkUpdateResultHandle(updates->release, true));
    loop.advance(base::Millis{100});
    ASSERT_TRUE(std::holds_alternative<UpdateReady>(state()));
    finish(common().installUpdate());  // the elevation prompt is declined
    EXPECT_EQ(shell.elevated.size(), 1u);
    // The finished download is kept after the declined prompt, so the install can be tried again
    // without another download.
    EXPECT_TRUE(std::holds_alternative<UpdateReady>(state()));
    EXPECT_EQ(shell.titles.back(), QStringLiteral("Update failed"));
    EXPECT_TRUE(shell.exits.empty());
}

}  // namespace
}  // namespace velquin::testing
