// The mascot in its five states (top) and its ten expressions (below); "mascot-still" shows
// the same with reduced motion.

#include "app/ui/pobbi_mascot.h"
#include "app/view_pieces/dev/sheets.h"
#include "app/views/simple/style.h"
#include "engine/views/basic.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"

namespace {

using engine::make;
using engine::ViewPtr;
using namespace velquin;

// Puts the view above its muted caption. The column shrinks to its content, which lets several of
// these stand side by side in the rows built by sheet.
ViewPtr labelled(engine::BuildContext& context, const QString& label, ViewPtr view) {
    engine::FlexConfig c = engine::columnConfig();
    c.mainAxisSize = engine::MainAxisSize::min;
    c.spacing = 4;
    SimpleTextOptions muted;
    muted.muted = true;
    return engine::column(
        {view, engine::text(label, simpleTextStyleOf(context, SimpleTextStyle::caption, muted))},
        c);
}

ViewPtr sheet(engine::BuildContext& context, bool still) {
    // The mascot takes its theme as an argument, so the scheme's brightness is translated here
    // once and passed to every mascot below.
    const PobbiMascotTheme theme = orlith::BuildContextExtension::colorScheme(context).isDark()
                                       ? PobbiMascotTheme::dark
                                       : PobbiMascotTheme::light;
    engine::FlexConfig row = engine::rowConfig();
    row.mainAxisSize = engine::MainAxisSize::min;
    row.spacing = 18;
    std::vector<ViewPtr> states;
    for (PobbiMascotState s :
         {PobbiMascotState::idle, PobbiMascotState::connecting, PobbiMascotState::connected,
          PobbiMascotState::disconnected, PobbiMascotState::failed}) {
        // The part after the first dot becomes the caption: a name such as "State.idle" gives
        // "idle", and a name without a dot would give an empty caption.
        states.push_back(
            labelled(context, toString(s).section('.', 1), make<PobbiMascot>(s, 150, theme)));
    }
    std::vector<ViewPtr> first, second;
    for (int i = 0; i < 10; ++i) {
        // The index is cast straight to the enum, so the loop relies on the values 0 to 9 being
        // the ten expressions; 0 to 4 go to the upper row, 5 to 9 to the lower.
        const auto e = PobbiMascotExpression(i);
        (i < 5 ? first : second)
            .push_back(labelled(context, toString(e).section('.', 1),
                                make<PobbiMascot>(PobbiMascotState::idle, 110, theme, e)));
    }
    engine::FlexConfig column = engine::columnConfig();
    column.mainAxisSize = engine::MainAxisSize::min;
    column.spacing = 22;
    ViewPtr body = make<engine::Center>(
        engine::column({engine::row(std::move(states), row), engine::row(std::move(first), row),
                        engine::row(std::move(second), row)},
                       column));
    if (!still) {
        return body;
    }
    // Copies the surrounding media data and changes one flag, so the other settings stay as they
    // were; without a provider above, the defaults serve as the base.
    const orlith::MediaQueryData* media = orlith::MediaQuery::maybeOf(context);
    orlith::MediaQueryData data = media ? *media : orlith::MediaQueryData{};
    data.disableAnimations = true;
    return make<orlith::MediaQuery>(data, body);
}

const dev::AppSheetRegistration mascotSheet({"mascot", [](engine::BuildContext& context) {
                                                 return sheet(context, false);
                                             }});
// Both registrations share sheet, so the two variants can differ only through the still flag.
const dev::AppSheetRegistration stillSheet({"mascot-still", [](engine::BuildContext& context) {
                                                return sheet(context, true);
                                            }});

}  // namespace
