// The shot command as a developer runs it from the build tree: the real root starts its core
// (the stand-in beside velquin-dev), so no picture carries a core error a user would not see,
// and each state of a screen shows what its name says, not a neighbour's picture.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Finished {
    int status = -1;
    std::string output;
};

Finished run(const std::string& command) {
    Finished r;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        return r;
    }
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        r.output.append(buffer, n);
    }
    r.status = ::pclose(pipe);
    return r;
}

TEST(VelquinDevShot, TheHomeShotStartsTheStandInCore) {
    const fs::path dir = fs::path(VELQUIN_BINARY_DIR) / "tools" / "velquin-dev";
    if (!fs::exists(dir / "VelquinCore")) {
        GTEST_SKIP() << "not a build on the embedded default: no stand-in core beside velquin-dev";
    }
    const fs::path png = fs::temp_directory_path() / "velquin-dev-shot-test.png";
    const Finished r =
        run((dir / "velquin-dev").string() + " shot home --state signed-in --png " + png.string());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::exists(png)) << r.output;
    // The core answers: neither its absence nor missing geo data reaches the screen.
    EXPECT_EQ(r.output.find("core_unavailable"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Failed to initialize geo data"), std::string::npos) << r.output;
    fs::remove(png);
}

// What the shots of the states of one screen are: the share of pixels in which two differ.
class VelquinDevShotStates : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(dir / "VelquinCore")) {
            GTEST_SKIP() << "not a build on the embedded default: no stand-in core beside "
                            "velquin-dev";
        }
    }
    struct Shot {
        QImage image;
        std::vector<std::string> texts;  // every text of the screen, in tree order
        bool shows(const std::string& text) const {
            return std::find(texts.begin(), texts.end(), text) != texts.end();
        }
    };
    Shot shot(const std::string& screen, const std::string& state) {
        const fs::path png =
            fs::temp_directory_path() / ("velquin-dev-state-" + screen + "-" + state + ".png");
        const Finished r = run((dir / "velquin-dev").string() + " shot " + screen + " --state " +
                               state + " --size 700x880 --texts --png " + png.string());
        EXPECT_EQ(r.status, 0) << r.output;
        Shot s;
        s.image =
            QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
        fs::remove(png);
        const std::string mark = "shot-text: ";
        for (size_t at = r.output.find(mark); at != std::string::npos;
             at = r.output.find(mark, at + 1)) {
            const size_t end = r.output.find('\n', at);
            s.texts.push_back(r.output.substr(at + mark.size(), end - at - mark.size()));
        }
        return s;
    }
    // Shots of `states`, each of which must differ from every other one of them in more than
    // a spinner's or a clock's worth of the window.
    std::vector<Shot> expectDistinct(const std::string& screen,
                                     const std::vector<std::string>& states) {
        std::vector<Shot> shots;
        for (const std::string& state : states) {
            shots.push_back(shot(screen, state));
            EXPECT_FALSE(shots.back().image.isNull()) << state;
        }
        for (size_t i = 0; i < shots.size(); ++i) {
            for (size_t j = i + 1; j < shots.size(); ++j) {
                EXPECT_GT(differing(shots[i].image, shots[j].image), 0.01)
                    << screen << ": " << states[i] << " looks like " << states[j];
            }
        }
        return shots;
    }
    static double differing(const QImage& a, const QImage& b) {
        if (a.size() != b.size()) {
            return 1;
        }
        int64_t changed = 0;
        for (int y = 0; y < a.height(); ++y) {
            const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x) {
                changed += pa[x] != pb[x];
            }
        }
        return double(changed) / (double(a.width()) * a.height());
    }
    const fs::path dir = fs::path(VELQUIN_BINARY_DIR) / "tools" / "velquin-dev";
};

TEST_F(VelquinDevShotStates, QrConfirmShowsAFreeSlotAChoiceAndThisDeviceChosen) {
    const auto s = expectDistinct("qr-confirm", {"ready", "needs-select", "self-selected"});
    const std::string selfWarning =
        "This phone will sign out and lose this account's plan after you approve.";
    EXPECT_FALSE(s[0].shows("Every slot is taken; choose the devices to sign out."));
    EXPECT_TRUE(s[1].shows("Every slot is taken; choose the devices to sign out."));
    EXPECT_FALSE(s[1].shows(selfWarning));
    // Ticking this device, and no other, asks for the consent.
    EXPECT_TRUE(s[2].shows(selfWarning));
}

TEST_F(VelquinDevShotStates, DevicesShowTheirErrorsAndALoneDeviceApart) {
    const auto s = expectDistinct("devices", {"list", "error-first", "error-kept", "one-device"});
    EXPECT_TRUE(s[0].shows("Office PC"));
    EXPECT_FALSE(s[1].shows("Office PC"));  // nothing ever loaded
    EXPECT_TRUE(s[2].shows("Office PC"));   // the last list kept under the error
    EXPECT_FALSE(s[3].shows("Office PC"));
    EXPECT_FALSE(s[3].shows("iPhone 15"));
    EXPECT_TRUE(s[3].shows("This device"));
}

TEST_F(VelquinDevShotStates, MeShowsTheInvitationBannerOnlyInItsState) {
    const auto s = expectDistinct("me", {"signed-in", "invite-banner"});
    EXPECT_FALSE(s[0].shows("Invite friends, renew for free"));
    EXPECT_TRUE(s[1].shows("Invite friends, renew for free"));
}

TEST_F(VelquinDevShotStates, NotificationPopUpsShowTheirOwnNotice) {
    const auto s = expectDistinct("notification-popup", {"normal", "required", "gone"});
    // No launch pop-up (the double's welcome text) stands with the state's own.
    const std::string welcome = "Plans start at one month; every plan has all lines.";
    for (const auto& shot : s) {
        EXPECT_FALSE(shot.shows(welcome));
    }
    EXPECT_TRUE(s[1].shows("Tokyo lines restart tonight"));
    EXPECT_TRUE(s[1].shows("Got it"));
    EXPECT_FALSE(s[1].shows("Close"));
    EXPECT_TRUE(s[2].shows("Notification center"));
}

}  // namespace
