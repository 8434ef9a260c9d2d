#pragma once
// How screens open sheets: four openers that pick the form by the view class. Phone-sized
// views get a snap bottom sheet (or a page), wide views a side sheet or a form sheet. Every
// sheet is pushed on the sheet navigator; each opener finishes with the route's result
// (invalid when it was dismissed).

#include <QVariant>
#include <functional>

#include "base/task.h"
#include "engine/views/framework.h"
#include "orlith_ui/color.h"

namespace orlith {

using SheetBuilder = std::function<engine::ViewPtr(engine::BuildContext&)>;

struct ExtendProps {
    bool preferPage = false;     // a page on wide views too
    bool allowDragBack = false;  // the page or side sheet can be swiped back
    friend bool operator==(const ExtendProps&, const ExtendProps&) = default;
};

// Mobile: a snap bottom sheet fitting its content; wide: a side sheet that can be swiped back.
base::Task<QVariant> showSheet(engine::BuildContext& context, SheetBuilder builder);
// Mobile: a snap bottom sheet fitting its content; wide: a centred form sheet.
base::Task<QVariant> showFormSheet(engine::BuildContext& context, SheetBuilder builder);
// Mobile: a page; wide: a page when `preferPage`, else a side sheet.
base::Task<QVariant> showExtend(engine::BuildContext& context, SheetBuilder builder,
                                ExtendProps props);
// A side sheet over `barrierColor`, on any view.
base::Task<QVariant> showModalSideSheet(engine::BuildContext& context, SheetBuilder builder,
                                        Color barrierColor, bool allowDragBack);

}  // namespace orlith
