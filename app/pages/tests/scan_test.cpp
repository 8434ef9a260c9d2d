/*
 * Checks the scan page at three levels: the pure layout function, the session that drives the
 * camera, and the page under a navigator. The session tests replace the page by a host of plain
 * callbacks and the camera by a fake, so a detection goes from the fake through the session into a
 * list of results. The camera may start only after the route has settled, and the session pauses
 * it before it closes. The page tests then open the real page over the same kind of fake and read
 * the result from the task that opening it returned.
 */
#include "app/pages/scan.h"

#include <gtest/gtest.h>

#include "app/l10n/app_localizations.h"
#include "app/views/simple/tests/page_fixture.h"
#include "base/virtual_loop.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_bar.h"

namespace velquin {
namespace {

using platform::ScannerErrorCode;

// Two well-formed payloads with different ids and secrets, so a test can tell which of two codes
// closed the page.
const std::string kValid = R"({"version":1,"qr_id":"q-1","scan_secret":"s-1"})";
const std::string kOther = R"({"version":1,"qr_id":"q-2","scan_secret":"s-2"})";

TEST(ScanLayoutTest, TheTwoLayoutsAndTheirChoice) {
    struct Case {
        const char* name;
        QSizeF page;
        QRectF window, hint, torch;
        bool beside;
    } cases[] = {
        // Both give a 400 window: the torch goes below.
        {"1000 x 700",
         {1000, 700},
         {300, 108, 400, 400},
         {32, 532, 936, 40},
         {468, 588, 64, 64},
         false},
        // Below gives 136, beside 268.
        {"800 x 400",
         {800, 400},
         {266, 52, 268, 268},
         {32, 344, 736, 40},
         {712, 154, 64, 64},
         true},
    };
    // The hint is 40 high. On 1000 x 700 the torch takes 588 to 652, 48 above the bottom; the hint
    // ends 16 above it at 572 and starts at 532, 24 below the window's end at 508. From the top
    // limit of 72 that leaves 436, more than the 400 the window is given.
    for (const Case& c : cases) {
        const ScanLayout l = scanLayout(c.page, {}, 40);
        EXPECT_EQ(l.window, c.window) << c.name;
        EXPECT_EQ(l.hint, c.hint) << c.name;
        EXPECT_EQ(l.torch, c.torch) << c.name;
        // On 800 x 400 a torch below would start at 288, the window would end at 208 and be 136
        // high. Beside, the hint moves down to 344 and the window reaches from 52 to 320, which is
        // 268, so the larger one is chosen. The torch is then centred on the window's height: 154
        // + 32 = 52 + 134 = 186.
        EXPECT_EQ(l.torchBeside, c.beside) << c.name;
    }
    EXPECT_EQ(scanCornerRadius(400), 28);
}

TEST(ScanLayoutTest, InsetsKeepTheWindowClearOfTheBars) {
    // A phone-sized page with a notch and a home indicator: the window stays below the top
    // limit and above the torch row.
    const ScanLayout l = scanLayout({390, 844}, {0, 47, 0, 34}, 40);
    EXPECT_FALSE(l.torchBeside);
    // The top inset is added to the usual limit of 72: the window starts at 119 or lower.
    EXPECT_GE(l.window.top(), 47 + 72);
    EXPECT_LE(l.hint.bottom() + 16, l.torch.top());
    // 732 is the same 48 from the page's bottom as without insets; the inset of 34 lies within
    // that distance and is not added to it.
    EXPECT_EQ(l.torch.top(), 844 - 48 - 64);
    EXPECT_EQ(l.window.center().x(), 195);
    // No room at all: the window shrinks to nothing instead of turning over.
    EXPECT_EQ(scanLayout({100, 100}, {}, 40).window.width(), 0);
}

TEST(ScanLayoutTest, CornerRadiusSteps) {
    // The values fit the largest multiple of 4 that is not above a third of the side, up to 28: 83
    // / 3 is 27.7 and gives 24, 30 / 3 is 10 and gives 8, 11.9 / 3 is just under 4 and gives 0,
    // and 400 stops at 28.
    const std::pair<double, double> cases[] = {{400, 28}, {84, 28}, {83, 24},  {60, 20}, {48, 16},
                                               {30, 8},   {12, 4},  {11.9, 0}, {0, 0}};
    for (const auto& [side, radius] : cases)
        EXPECT_EQ(scanCornerRadius(side), radius) << side;
}

// The host callbacks read the fixture's members at the time of the call, so a test changes shown
// or topmost in the middle of a run and the session sees it at its next question.
class ScanSessionTest : public ::testing::Test {
protected:
    ScanSessionTest() {
        ScanSession::Host host;
        host.shown = [this] { return shown; };
        host.topmost = [this] { return topmost; };
        host.pop = [this](ScanResult r) { pops.push_back(std::move(r)); };
        // Counts the pick at once and then waits at the gate, which stands for a picker that is
        // still open. The text is read after the gate, so a test may set it up to the moment it
        // completes the gate. The coroutine reaches its capture through the lambda object, which
        // must therefore outlive the wait.
        host.pickFromAlbum = [this]() -> base::Task<std::optional<QString>> {
            ++picks;
            co_await albumGate;
            co_return albumText;
        };
        host.openAppSettings = [this] { ++settingsOpened; };
        session = std::make_unique<ScanSession>(scanner, std::move(host));
    }

    // Reporting the route as settled is enough to start the camera; no start() is needed before
    // it. The start itself runs on the loop, hence the drain.
    void settleAndRun() {
        session->routeSettled();
        loop.runUntilIdle();
    }

    base::VirtualLoop loop;
    platform::FakeBarcodeScanner scanner;
    // Declared after the loop and the scanner, so it is destroyed before the two it works with.
    std::unique_ptr<ScanSession> session;
    bool shown = true;
    bool topmost = true;
    std::vector<ScanResult> pops;
    int picks = 0;
    int settingsOpened = 0;
    base::Completer<void> albumGate;
    std::optional<QString> albumText;
};

TEST_F(ScanSessionTest, StartsOnlyOnceTheRouteHasSettled) {
    // The request made before the route has settled must not reach the camera, not even once the
    // loop is drained.
    session->start();
    loop.runUntilIdle();
    EXPECT_EQ(scanner.starts, 0);
    settleAndRun();
    EXPECT_EQ(scanner.starts, 1);
    EXPECT_TRUE(scanner.state().running);
    // Running already: no second start.
    session->start();
    loop.runUntilIdle();
    EXPECT_EQ(scanner.starts, 1);
}

TEST_F(ScanSessionTest, AValidPayloadClosesOnceAndLaterDetectionsAreIgnored) {
    settleAndRun();
    // The three codes arrive before the loop runs, so the first one has to claim the close at
    // once. If it did so only in its later work, the second would close the page again and the
    // third would show the hint.
    scanner.detect(kValid);
    scanner.detect(kOther);
    scanner.detect("not a payload");
    loop.runUntilIdle();
    ASSERT_EQ(pops.size(), 1u);
    const auto* payload = std::get_if<PlatformQrPayload>(&pops[0]);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->qrId, "q-1");
    EXPECT_EQ(payload->scanSecret, "s-1");
    EXPECT_TRUE(session->released());
    EXPECT_EQ(scanner.pauses, 1);
    // The preview stays visible while the page closes.
    EXPECT_TRUE(session->keepPreview());
    EXPECT_FALSE(session->coverOpaque());
    EXPECT_FALSE(session->invalidHint()->value());
}

TEST_F(ScanSessionTest, AnInvalidCodeShowsTheHintForTwoSecondsAndASecondOneRestartsIt) {
    settleAndRun();
    // The first hint would end at 2000 ms. The second code comes at 1500 ms and moves the end to
    // 3500 ms, so the hint is still there at 3000 ms and gone at 3500 ms.
    scanner.detect("https://example.com/not-a-sign-in");
    EXPECT_TRUE(session->invalidHint()->value());
    loop.advance(base::Millis(1500));
    EXPECT_TRUE(session->invalidHint()->value());
    // A code without text counts as invalid too, and restarts the two seconds.
    scanner.detect(std::nullopt);
    loop.advance(base::Millis(1500));
    EXPECT_TRUE(session->invalidHint()->value());
    loop.advance(base::Millis(500));
    EXPECT_FALSE(session->invalidHint()->value());
    EXPECT_TRUE(pops.empty());
    // A payload of another version is no sign-in code either.
    scanner.detect(R"({"version":2,"qr_id":"q","scan_secret":"s"})");
    EXPECT_TRUE(session->invalidHint()->value());
    EXPECT_TRUE(pops.empty());
}

TEST_F(ScanSessionTest, ADialogAboveThePageKeepsItOpen) {
    settleAndRun();
    // Closing now would pop the dialog instead of the scan page, so the code is dropped and the
    // camera goes on running.
    topmost = false;
    scanner.detect(kValid);
    loop.runUntilIdle();
    EXPECT_TRUE(pops.empty());
    EXPECT_FALSE(session->released());
    EXPECT_TRUE(scanner.state().running);
    // Once the dialog is gone the same page can still close with a code.
    topmost = true;
    // The same code works the second time: a dropped code is neither kept for later nor marked as
    // used.
    scanner.detect(kValid);
    loop.runUntilIdle();
    EXPECT_EQ(pops.size(), 1u);
}

TEST_F(ScanSessionTest, BackWhileStartingWaitsForTheStartPausesThenCloses) {
    // Holds the fake in its starting state, so that the back request falls between the start's
    // beginning and its end.
    scanner.holdStart = true;
    settleAndRun();
    ASSERT_TRUE(scanner.state().starting);
    EXPECT_TRUE(session->guardsPop());
    // The task has to wait for the start to end, since a pause sent earlier would be followed by a
    // camera that begins to run behind a closed page. The order is start, pause, then the answer
    // true.
    auto pop = session->handlePop();
    loop.runUntilIdle();
    EXPECT_FALSE(pop.done());
    EXPECT_EQ(scanner.pauses, 0);
    // A second back request while the first is under way is refused.
    EXPECT_FALSE(loop.run(session->handlePop()));
    scanner.releaseStart();
    EXPECT_TRUE(loop.run(pop));
    EXPECT_EQ(scanner.pauses, 1);
    EXPECT_FALSE(scanner.state().running);
    // Nothing starts the camera again behind the closing page.
    session->start();
    session->lifecycleChanged(engine::AppLifecycleState::resumed);
    loop.runUntilIdle();
    // Once the session is closing, neither an explicit start nor a resume counts any more.
    EXPECT_EQ(scanner.starts, 1);
}

TEST_F(ScanSessionTest, AFailedPauseStillCloses) {
    settleAndRun();
    scanner.failPause = true;
    // An error from the camera must not hold the user on the page. The result is the empty
    // alternative, which stands for leaving without a code.
    session->leave();
    loop.runUntilIdle();
    ASSERT_EQ(pops.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(pops[0]));
}

TEST_F(ScanSessionTest, AfterARefusedPermissionOnlySettingsArmsTheRestart) {
    scanner.startError = platform::ScannerError{ScannerErrorCode::permissionDenied, ""};
    settleAndRun();
    ASSERT_TRUE(scanner.state().error);
    EXPECT_EQ(scanner.starts, 1);
    // The start failed, so there is no camera to pause and back need not be held up.
    EXPECT_FALSE(session->guardsPop());
    // Back from elsewhere without the settings: the camera stays off.
    session->lifecycleChanged(engine::AppLifecycleState::inactive);
    session->lifecycleChanged(engine::AppLifecycleState::resumed);
    loop.runUntilIdle();
    EXPECT_EQ(scanner.starts, 1);
    // Back from the settings: one restart, and the next resume is plain again.
    scanner.startError.reset();
    // The error is cleared first, as a granted permission would do. Opening the settings is what
    // makes the next resume try again; the resume above, without it, left the count at 1.
    session->openSettings();
    EXPECT_EQ(settingsOpened, 1);
    session->lifecycleChanged(engine::AppLifecycleState::resumed);
    loop.runUntilIdle();
    EXPECT_EQ(scanner.starts, 2);
    EXPECT_TRUE(scanner.state().running);
}

TEST_F(ScanSessionTest, TheAppGoingInactiveStopsTheCameraAndResumingStartsIt) {
    settleAndRun();
    session->lifecycleChanged(engine::AppLifecycleState::inactive);
    loop.runUntilIdle();
    // Going inactive stops the camera rather than pausing it, and the cover hides the preview
    // until it runs again.
    EXPECT_EQ(scanner.stops, 1);
    EXPECT_TRUE(session->coverOpaque());
    session->lifecycleChanged(engine::AppLifecycleState::paused);
    session->lifecycleChanged(engine::AppLifecycleState::resumed);
    loop.runUntilIdle();
    // Passing through paused as well must not lead to a second restart: one for the whole trip
    // makes two starts in all.
    EXPECT_EQ(scanner.starts, 2);
    EXPECT_TRUE(scanner.state().running);
}

TEST_F(ScanSessionTest, TheAlbumClosesWithItsTextOrRestartsTheCamera) {
    settleAndRun();
    // While the picker is open the camera is stopped by the app going inactive, and the
    // resume does not restart it; a second pick is ignored.
    session->pickFromAlbum();
    session->pickFromAlbum();
    loop.runUntilIdle();
    EXPECT_EQ(picks, 1);
    EXPECT_TRUE(session->picking());
    session->lifecycleChanged(engine::AppLifecycleState::inactive);
    session->lifecycleChanged(engine::AppLifecycleState::resumed);
    loop.runUntilIdle();
    EXPECT_EQ(scanner.starts, 1);
    // No link in the image: the camera starts again.
    albumGate.complete();
    loop.runUntilIdle();
    EXPECT_FALSE(session->picking());
    EXPECT_EQ(scanner.starts, 2);
    EXPECT_TRUE(pops.empty());

    // A link: the page closes with that text.
    albumGate = base::Completer<void>();
    albumText = QStringLiteral("https://sub.example.com/api/v1/client/subscribe?token=abc");
    session->pickFromAlbum();
    albumGate.complete();
    loop.runUntilIdle();
    ASSERT_EQ(pops.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<QString>(pops[0]));
    EXPECT_EQ(std::get<QString>(pops[0]), *albumText);
    // The page is closing with the text, so the camera is not started a third time.
    EXPECT_EQ(scanner.starts, 2);
}

TEST_F(ScanSessionTest, TheEffectRunsOnlyWithMotionAndARunningCamera) {
    // Asked before the first start: motion is allowed, but there is no running camera.
    EXPECT_FALSE(session->effectRuns(false));
    settleAndRun();
    EXPECT_TRUE(session->effectRuns(false));
    // Reduced motion: no beam.
    EXPECT_FALSE(session->effectRuns(true));
    session->leave();
    loop.runUntilIdle();
    EXPECT_FALSE(session->effectRuns(false));
}

TEST_F(ScanSessionTest, DetectionErrorsKeepScanning) {
    settleAndRun();
    // The error is reported and the next code is still read, so one failed frame does not end the
    // scan.
    scanner.failDetection("decoder hiccup");
    scanner.detect(kValid);
    loop.runUntilIdle();
    EXPECT_EQ(pops.size(), 1u);
}

// The page itself under a navigator, over the fake scanner.
class ScanPageTest : public testing::PageTest {
protected:
    // Puts an empty host route at the bottom of a navigator. Its builder keeps its context in
    // home, because openScanPage needs a context below the navigator to push on. The host route
    // has no transition time, so it is in place at once.
    void showHost(engine::Size pageSize = {1000, 700}) {
        engine::Navigator::Options o;
        o.onGenerateRoute = [this](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [this](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                       const engine::DoubleAnimationPtr&) {
                    return engine::make<engine::Builder>(
                        [this](engine::BuildContext& c) -> engine::ViewPtr {
                            home = &c;
                            return engine::make<engine::SizedBox>(std::nullopt, std::nullopt);
                        });
                },
                s, engine::PageRouteBuilder::TransitionsBuilder{}, engine::Duration(0));
        };
        size = pageSize;
        show(engine::make<engine::SizedBox>(size.width(), size.height(),
                                            engine::make<engine::Navigator>(o)));
    }
    // The order matters: the route's transition ends first, then the loop runs the camera work
    // that waited for it, and the last pump gives time to what that work set off, such as the
    // closing transition.
    void settle() {
        tester.pumpAndSettle();
        tester.loop().runUntilIdle();
        tester.pump(std::chrono::milliseconds(700));
    }
    bool showsText(const QString& text) { return !tester.findByText(text).empty(); }

    std::shared_ptr<platform::FakeBarcodeScanner> scanner =
        std::make_shared<platform::FakeBarcodeScanner>();
    engine::BuildContext* home = nullptr;
};

TEST_F(ScanPageTest, OpensReadsACodeAndClosesWithItsPayload) {
    showHost();
    auto opened = openScanPage(*home, scanner);
    settle();
    EXPECT_EQ(scanner->starts, 1);
    EXPECT_TRUE(
        showsText(QStringLiteral("Point the camera at the QR code on the desktop sign-in screen")));
    scanner->detect(std::string("plain text"));
    tester.pump();
    EXPECT_TRUE(showsText(QStringLiteral("This is not a sign-in QR code")));
    scanner->detect(kValid);
    settle();
    ASSERT_TRUE(opened.done());
    const auto payload = opened.result();
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->qrId, "q-1");
    // One route left is the host: the scan page removed itself and nothing else.
    EXPECT_EQ(engine::Navigator::of(*home)->history().size(), 1u);
}

TEST_F(ScanPageTest, WithoutACameraItSaysSoAndClosesEmpty) {
    scanner->startError = platform::ScannerError{ScannerErrorCode::unsupported, ""};
    showHost();
    auto opened = openScanPage(*home, scanner);
    settle();
    EXPECT_TRUE(showsText(QStringLiteral("Camera unavailable")));
    // A device without a camera gains nothing from trying again, so no retry is offered.
    EXPECT_FALSE(showsText(QStringLiteral("Retry")));
    // The key constant is a plain character string, while a value key matches by type and value,
    // so it has to be turned into a QString key first.
    engine::Element* close = tester.find(tester.findByKey(
        std::make_shared<engine::ValueKey<QString>>(QString::fromLatin1(ScanPage::kCloseKey))));
    ASSERT_NE(close, nullptr);
    tester.tap(close);
    settle();
    ASSERT_TRUE(opened.done());
    // The task ends, but without a payload, which is how the caller tells leaving from a scanned
    // code.
    EXPECT_FALSE(opened.result());
}

TEST_F(ScanPageTest, PlacesHintAndTorchBelowOrBesideTheWindow) {
    const struct Case {
        const char* name;
        engine::Size size;
        bool beside;
    } cases[] = {{"1000 x 700", {1000, 700}, false}, {"800 x 400", {800, 400}, true}};
    auto keyed = [&](const char* key) {
        return tester.find(tester.findByKey(
            std::make_shared<engine::ValueKey<QString>>(QString::fromLatin1(key))));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showHost(c.size);
        auto opened = openScanPage(*home, scanner);
        settle();
        ASSERT_NE(keyed(ScanPage::kHintKey), nullptr);
        ASSERT_NE(keyed(ScanPage::kTorchKey), nullptr);
        const engine::Rect hint = rectOf(keyed(ScanPage::kHintKey));
        const engine::Rect torch = rectOf(keyed(ScanPage::kTorchKey));
        // The hint's height depends on how its text is set, so the measured height goes into the
        // layout function. The page must then agree with that function to within half a pixel.
        const ScanLayout layout = scanLayout({c.size.width(), c.size.height()}, {}, hint.height());
        EXPECT_EQ(layout.torchBeside, c.beside);
        EXPECT_NEAR(hint.left(), layout.hint.left(), 0.5);
        EXPECT_NEAR(hint.top(), layout.hint.top(), 0.5);
        EXPECT_NEAR(hint.width(), layout.hint.width(), 0.5);
        EXPECT_NEAR(torch.left(), layout.torch.left(), 0.5);
        EXPECT_NEAR(torch.top(), layout.torch.top(), 0.5);
        EXPECT_EQ(torch.width(), 64);
        if (c.beside)
            EXPECT_GT(torch.left(), layout.window.right());
        else
            EXPECT_GT(torch.top(), hint.bottom());
        // Closes the page before the next size is shown, so that each case starts from the host
        // route alone.
        tester.tap(keyed(ScanPage::kCloseKey));
        settle();
        ASSERT_TRUE(opened.done());
    }
}

TEST_F(ScanPageTest, ADialogAboveThePageKeepsItOpen) {
    showHost();
    auto opened = openScanPage(*home, scanner);
    settle();
    auto* navigator = engine::Navigator::of(*home);
    navigator->push(std::make_shared<engine::RawDialogRoute>(
        [](engine::BuildContext&, const engine::DoubleAnimationPtr&,
           const engine::DoubleAnimationPtr&) {
            return engine::make<engine::SizedBox>(200.0, 100.0);
        },
        engine::RawDialogRoute::Options{}));
    settle();
    scanner->detect(kValid);
    settle();
    EXPECT_FALSE(opened.done());
    // The three routes are the host, the scan page and the dialog; a close at the wrong moment
    // would leave two.
    EXPECT_EQ(navigator->history().size(), 3u);
    EXPECT_TRUE(scanner->state().running);
    // With the dialog gone the page closes with the next code.
    navigator->pop();
    settle();
    // A different code from the dropped one, so the q-2 below proves that the page closed with the
    // new code and not with one it had kept.
    scanner->detect(kOther);
    settle();
    ASSERT_TRUE(opened.done());
    ASSERT_TRUE(opened.result());
    EXPECT_EQ(opened.result()->qrId, "q-2");
    EXPECT_EQ(navigator->history().size(), 1u);
}

// The border's glow is blurred out past the border, and the beam runs inside the window.
TEST_F(ScanPageTest, TheRunningFrameGlowsPastTheBorderAndShowsTheBeam) {
    showHost();
    auto opened = openScanPage(*home, scanner);
    settle();
    // Moves the effect on from its beginning, so that the frame rendered next is taken while the
    // beam is under way.
    tester.pump(std::chrono::milliseconds(900));
    ASSERT_TRUE(scanner->state().running);
    const engine::Rect hint = rectOf(tester.find(tester.findByKey(
        std::make_shared<engine::ValueKey<QString>>(QString::fromLatin1(ScanPage::kHintKey)))));
    const QRectF window = scanLayout({size.width(), size.height()}, {}, hint.height()).window;
    const QImage frame = tester.render();
    // Takes the strongest channel, so coloured light counts as much as white.
    auto brightness = [&](double x, double y) {
        const QColor c = frame.pixelColor(int(x), int(y));
        return std::max({c.red(), c.green(), c.blue()});
    };
    // A ring 9 px outside the border's straight edges: a plain stroke never reaches it.
    int glow = 0;
    // Stays 40 away from the corners, clear of their radius of 28, where the border bends away
    // from the ring. The window is square, so the same offset serves the upright edges.
    for (double u = window.left() + 40; u < window.right() - 40; u += 2) {
        glow =
            std::max({glow, brightness(u, window.top() - 9), brightness(u, window.bottom() + 9)});
        const double v = window.top() + (u - window.left());
        glow =
            std::max({glow, brightness(window.left() - 9, v), brightness(window.right() + 9, v)});
    }
    EXPECT_GT(glow, 12);
    // Far outside, only the veil.
    EXPECT_LT(brightness(window.left() - 60, window.center().y()), 4);
    int beam = 0;
    // The beam moves, so its height in this frame is not known; the whole middle column is
    // searched. Leaving out 4 pixels at each end keeps the border's own stroke from being taken
    // for the beam.
    for (double y = window.top() + 4; y < window.bottom() - 4; ++y)
        beam = std::max(beam, brightness(window.center().x(), y));
    EXPECT_GT(beam, 60);
    tester.tap(tester.find(tester.findByKey(
        std::make_shared<engine::ValueKey<QString>>(QString::fromLatin1(ScanPage::kCloseKey)))));
    settle();
    EXPECT_TRUE(opened.done());
}

}  // namespace
}  // namespace velquin
