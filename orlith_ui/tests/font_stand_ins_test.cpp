/*
 * Checks that Windows font families absent from the machine resolve to Noto families, both in Qt's
 * substitution table and in the font Qt finally matches.
 */
#include "orlith_ui/font_stand_ins.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <algorithm>

namespace orlith {
namespace {

QGuiApplication& app() {
    // QGuiApplication keeps a reference to argc and uses argv for its whole life, so these are
    // static.
    static int argc = 1;
    static char name[] = "font_stand_ins_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* instance = new QGuiApplication(argc, argv);
    return *instance;
}

TEST(FontStandInsTest, MissingWindowsFamiliesResolveToInstalledStandIns) {
    app();
    if (QFontDatabase::families().contains("Segoe UI")) {
        GTEST_SKIP() << "Segoe UI is installed";
    }
    installFontStandIns();
    const auto again = installFontStandIns();  // idempotent
    EXPECT_EQ(QFont::substitutes("Segoe UI").value(0).toLower(), "noto sans");
    EXPECT_EQ(QFontInfo(QFont("Segoe UI")).family(), "Noto Sans");
    EXPECT_EQ(QFont::substitutes("Microsoft YaHei UI").value(0).toLower(), "noto sans cjk sc");
    // A repeated call still has to list a family the first call already handled.
    EXPECT_NE(std::find(again.begin(), again.end(), "Segoe UI"), again.end());
}

}  // namespace
}  // namespace orlith
