// The shared page pieces as the screens use them: list rows of each form alone and in a
// group, the four inline messages, the icon tiles (JP, DE and a code without a flag), the
// buttons, badges and segmented controls.

#include "app/ui/inline_message.h"
#include "app/ui/list_item.h"
#include "app/view_pieces/dev/sheets.h"
#include "app/views/simple/common.h"
#include "app/views/simple/segmented_control.h"
#include "app/views/simple/style.h"
#include "engine/scrolling/scrollable.h"
#include "engine/views/basic.h"
#include "orlith_ui/icons/glyphs.h"

namespace {

using engine::make;
using engine::ViewPtr;
using namespace velquin;

ViewPtr label(engine::BuildContext& context, const QString& text) {
    SimpleTextOptions o;
    o.muted = true;
    return engine::text(text, simpleTextStyleOf(context, SimpleTextStyle::caption, o));
}

ViewPtr rows() {
    auto t = [](const char* s) { return make<engine::Text>(QString::fromUtf8(s)); };
    auto sub = [](const char* s) { return make<engine::Text>(QString::fromUtf8(s)); };
    return engine::column(
        {ListItem::plain(t("Plain row"), {nullptr, sub("With a subtitle"), nullptr}, [] {}),
         ListItem::options<QString>(
             t("Options row"), {QStringLiteral("Smart"), QStringLiteral("Global")},
             QStringLiteral("Global"), [](const QString& v) { return v; }, [](QString) {}),
         ListItem::checkbox(t("Checkbox row"), true, [](bool) {}),
         ListItem::checkbox(t("Disabled checkbox"), false, nullptr),
         ListItem::toggle(t("Switch row"), true, [](bool) {})});
}

ViewPtr groupedRows() {
    auto t = [](const char* s) { return make<engine::Text>(QString::fromUtf8(s)); };
    return make<SimpleSection>(
        std::vector<ViewPtr>{
            ListItem::plain(t("Plain row"),
                            {make<SimpleIcon>(orlith::Glyphs::check()), nullptr, nullptr}, [] {}),
            ListItem::options<QString>(
                t("Options row"), {QStringLiteral("Smart"), QStringLiteral("Global")},
                QStringLiteral("Smart"), [](const QString& v) { return v; }, [](QString) {}),
            ListItem::checkbox(t("Checkbox row"), false, [](bool) {}),
            ListItem::toggle(t("Switch row"), false, [](bool) {})},
        QStringLiteral("Grouped"), QStringLiteral("Rows in a group round its outer corners."));
}

enum class Mode { rule, global, direct };

const velquin::dev::AppSheetRegistration pageKitSheet(
    {"page-kit", [](engine::BuildContext& context) -> ViewPtr {
         engine::FlexConfig col = engine::columnConfig();
         col.crossAxisAlignment = engine::CrossAxisAlignment::stretch;
         col.mainAxisSize = engine::MainAxisSize::min;
         col.spacing = 14;
         engine::FlexConfig row = engine::rowConfig();
         row.mainAxisSize = engine::MainAxisSize::min;
         row.spacing = 10;
         const std::vector<std::pair<Mode, QString>> modes = {
             {Mode::rule, QStringLiteral("Smart")},
             {Mode::global, QStringLiteral("Global")},
             {Mode::direct, QStringLiteral("Direct")}};

         ViewPtr left = engine::column({label(context, "List rows"), rows(), groupedRows()}, col);
         ViewPtr right = engine::column(
             {label(context, "Icon tiles: JP, DE, a missing flag, glyphs"),
              engine::row({make<SimpleIcon>(orlith::Glyphs::check(), false, QStringLiteral("JP")),
                           make<SimpleIcon>(orlith::Glyphs::check(), false, QStringLiteral("DE")),
                           make<SimpleIcon>(orlith::Glyphs::check(), false, QStringLiteral("QQ")),
                           make<SimpleIcon>(orlith::Glyphs::check(), true),
                           make<SimpleIcon>(orlith::Glyphs::check(), false)},
                          row),
              label(context, "Buttons"),
              engine::row({make<SimpleActionButton>(
                               "Connect", SimpleActionButton::Options{[] {}, nullptr, true}),
                           make<SimpleActionButton>(
                               "Copy", SimpleActionButton::Options{[] {}, orlith::Glyphs::check()}),
                           make<SimpleActionButton>(
                               "Saving", SimpleActionButton::Options{nullptr, nullptr, true, true}),
                           make<SimpleActionButton>("Disabled", SimpleActionButton::Options{})},
                          row),
              label(context, "Status badges"),
              engine::row({make<SimpleStatusBadge>("Active", true),
                           make<SimpleStatusBadge>("Expires soon", false)},
                          row),
              label(context, "Segmented controls"),
              make<SimpleSegmentedControl<Mode>>(modes, Mode::global, [](Mode) {}),
              make<SimpleSegmentedControl<Mode>>(
                  modes, Mode::rule, [](Mode) {}, true),
              label(context, "Inline messages"),
              make<InlineMessage>("Information under a list.", orlith::BannerLevel::info),
              make<InlineMessage>("Saved.", orlith::BannerLevel::success),
              make<InlineMessage>("The plan ends in three days.", orlith::BannerLevel::warning),
              make<InlineMessage>("The address is not valid.", orlith::BannerLevel::error)},
             col);
         engine::FlexConfig two = engine::rowConfig();
         two.crossAxisAlignment = engine::CrossAxisAlignment::start;
         two.spacing = 32;
         return make<engine::Padding>(
             engine::EdgeInsets::all(24),
             engine::row({make<engine::Expanded>(left), make<engine::Expanded>(right)}, two));
     }});

}  // namespace
