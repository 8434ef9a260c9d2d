/*
 * Checks how views obtain their localized texts through the build context. A probe view is mounted
 * below the scopes under test, and a callback reads the texts while the probe is built. Results
 * are carried out in captured variables and compared once the view has been pumped. The
 * localization state is process-wide, so it is reset around each test.
 */
#include "app/l10n/app_localizations_scope.h"

#include "app/common/util/datetime.h"
#include "app/l10n/intl/intl.h"
#include "app/l10n/intl/messages_all.h"
#include "app/l10n/tests/qstring_printer.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/ui_localizations.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace velquin {
namespace {

class LocalizationScope : public ::testing::Test {
protected:
    void SetUp() override {
        intl::testing::resetFacility();
        intl::testing::resetRegistry();
    }
    // The same reset runs afterwards, so no default locale or registered catalogue leaks into the
    // next test.
    void TearDown() override { SetUp(); }

    // Mounts `child` below `wrap` and runs `read` with the context of the innermost view.
    void pumpReading(const std::function<engine::ViewPtr(engine::ViewPtr)>& wrap,
                     std::function<void(engine::BuildContext&)> read) {
        // The callback is captured by value, so the probe keeps its own copy for as long as the
        // view lives.
        auto probe = std::make_shared<engine::Builder>([read](engine::BuildContext& c) {
            read(c);
            return std::make_shared<engine::SizedBox>(10.0, 10.0);
        });
        tester.pumpView(wrap(probe));
    }

    engine::ViewTester tester{{100, 100}};
};

TEST_F(LocalizationScope, OfFailsAndMaybeOfIsEmptyWithoutTexts) {
    // Two ways to have no texts: no scope in the tree at all, and a scope that holds none.
    const std::function<engine::ViewPtr(engine::ViewPtr)> wraps[] = {
        [](engine::ViewPtr child) { return child; },
        [](engine::ViewPtr child) {
            return std::make_shared<AppLocalizationsScope>(std::nullopt, child);
        },
    };
    for (const auto& wrap : wraps) {
        // Both flags start false, so the checks also fail if the probe is never built.
        bool threw = false;
        bool empty = false;
        pumpReading(wrap, [&](engine::BuildContext& c) {
            empty = !AppLocalizations::maybeOf(c).has_value();
            try {
                AppLocalizations::of(c);
            } catch (const std::logic_error&) {
                threw = true;
            }
        });
        EXPECT_TRUE(threw);
        EXPECT_TRUE(empty);
    }
}

TEST_F(LocalizationScope, ViewsReadTheScopeTextsInTheCurrentLanguage) {
    // Loading also makes fr_FR the current locale, which the "fr" catalogue serves.
    const AppLocalizations fr = AppLocalizations::load({"fr", std::nullopt, "FR"});
    const auto kit = AppUiLocalizationsDelegate().load({"fr", std::nullopt, "FR"});
    QString connect, age, unknown, back;
    pumpReading(
        [&](engine::ViewPtr child) {
            return std::make_shared<AppLocalizationsScope>(
                fr, std::make_shared<orlith::UiLocalizationsScope>(kit, child));
        },
        [&](engine::BuildContext& c) {
            connect = AppLocalizations::of(c).simpleConnection();
            // Five minutes back is 300 seconds; the short time until the text is made does not
            // reach a sixth minute.
            age = getLastUpdateTimeDesc(now().toQDateTime().addSecs(-5 * 60), c);
            // The epoch stands for an update time that is not known.
            unknown = getLastUpdateTimeDesc(QDateTime::fromMSecsSinceEpoch(0), c);
            back = orlith::UiLocalizations::of(c).back();
        });
    EXPECT_EQ(connect, u"Connexion");
    EXPECT_EQ(age, fr.minutesAgoShort(5));
    // Shows that the age is really translated: the comparison above alone would also pass if both
    // sides had fallen back to English.
    EXPECT_NE(age, RelativeTimeTexts::english().minutesAgoShort(5));
    EXPECT_EQ(unknown, fr.unknown());
    EXPECT_EQ(back, fr.back());
}

}  // namespace
}  // namespace velquin
