// Font features on a text style: tabular figures give every digit one width, in any font.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <cmath>

#include "engine/painting/paragraph.h"
#include "engine/testing/view_tester.h"

namespace engine {
namespace {

double widthOf(const QString& text, const TextStyle& style) {
    Paragraph p(TextSpan{text, {}, {}}, style, ParagraphStyle{});
    p.layout(kInfinity);
    return p.maxIntrinsicWidth();
}

TEST(FontFeaturesTest, TabularFiguresGiveEveryDigitOneWidth) {
    ViewTester tester(Size(100, 100));  // the Qt application the fonts need
    TextStyle tabular;
    tabular.fontFeatures = std::vector{FontFeature::tabularFigures()};
    TextStyle proportional;
    // In the installed families whose own figures differ in width (and the default one), bold
    // and regular, with and without letter spacing: a number keeps its width whatever its
    // digits.
    int families = 0;
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(family))
            continue;
        TextStyle plain;
        plain.fontFamily = family;
        plain.fontSize = 15;
        if (family != QStringLiteral("Noto Sans") &&
            std::abs(widthOf(QStringLiteral("1111"), plain) -
                     widthOf(QStringLiteral("8888"), plain)) < 0.5)
            continue;
        ++families;
        for (double spacing : {0.0, 1.5}) {
            for (FontWeight weight : {FontWeight::w400, FontWeight::w700}) {
                TextStyle s;
                s.fontFamily = family;
                s.fontSize = 15;
                s.fontWeight = weight;
                s.letterSpacing = spacing;
                const TextStyle t = s.merge(tabular);
                const double ones = widthOf(QStringLiteral("11:11"), t);
                for (const char* other : {"88:88", "04:59", "23:07"})
                    EXPECT_NEAR(widthOf(QString::fromLatin1(other), t), ones, 0.05)
                        << family.toStdString() << " " << other;
                // Never narrower than the widest digits at their own advance.
                EXPECT_GE(ones + 0.05, widthOf(QStringLiteral("00:00"), s.merge(proportional)))
                    << family.toStdString();
            }
        }
    }
    EXPECT_GT(families, 0);
    RecordProperty("families", families);
}

TEST(FontFeaturesTest, FeaturesMergeAndTheLastSettingOfATagWins) {
    TextStyle base;
    base.fontFeatures = std::vector{FontFeature::tabularFigures()};
    TextStyle child;
    child.fontSize = 12;
    EXPECT_EQ(base.merge(child).fontFeature(QStringLiteral("tnum")), 1);
    child.fontFeatures = std::vector{FontFeature::tabularFigures(), FontFeature{"tnum", 0}};
    EXPECT_EQ(base.merge(child).fontFeature(QStringLiteral("tnum")), 0);
    EXPECT_EQ(TextStyle{}.fontFeature(QStringLiteral("tnum")), std::nullopt);
    // A style with the feature is a different style: a cached layout is not shared.
    EXPECT_NE(base, TextStyle{});
}

}  // namespace
}  // namespace engine
