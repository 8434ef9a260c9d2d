// The velquin-dev "l10n" command prints a message of a catalogue with its arguments.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/testing/run_command.h"

namespace {

namespace fs = std::filesystem;

// Runs the built tool as a separate process and compares its printed text and exit status,
// skipping when the binary is absent. The rows reach plural rules through the command line:
// Russian 21 takes the singular день and 1.5 takes дня.
TEST(L10nCommand, PrintsTheTextOfEachLocale) {
    const fs::path tool = base::devToolPath();
    if (!fs::exists(tool)) {
        GTEST_SKIP() << "velquin-dev is not built";
    }
    const struct {
        const char* args;
        const char* out;
    } cases[] = {
        {"--locale ja cacheCorrupt", "キャッシュが破損しています。クリアしますか？\n"},
        {"--locale zh_CN inviteRemind 2 '7 天'",
         "还有 2 位好友没下单，提醒 TA 首单可领 7 天 新人礼\n"},
        {"--locale ko addedToLocalProxies X", "X을(를) 로컬 프록시에 추가했습니다\n"},
        {"--locale ru daysAgo 21", "21 день назад\n"},
        {"--locale ru daysAgo 1.5", "1.5 дня назад\n"},
        {"--locale fr itemsCount 0", "0 élément\n"},
        {"--locale fr simplePlanExpiry Annuel 1", "Annuel · 1 jour restant\n"},
        {"--locale es simplePlanExpiry Anual 1", "Anual · queda 1 día\n"},
    };
    for (const auto& c : cases) {
        // Standard error is merged into the output, so any stray warning also breaks the exact
        // comparison.
        const base::CommandOutput r = base::runCommand(tool.string() + " l10n " + c.args + " 2>&1");
        EXPECT_EQ(r.text, c.out) << c.args;
        EXPECT_EQ(r.status, 0) << c.args;
    }
    // For a non-numeric count or an unknown key only the failing status is checked, not the
    // wording.
    EXPECT_NE(base::runCommand(tool.string() + " l10n --locale ru daysAgo abc 2>&1").status, 0);
    EXPECT_NE(base::runCommand(tool.string() + " l10n --locale ja noSuchKey 2>&1").status, 0);
}

}  // namespace
