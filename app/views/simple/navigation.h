#pragma once
// Opening the four home pages from anywhere in the simple screens: on wide views the home
// shell switches to the page's tab when it has one; otherwise the page is pushed. The pages
// themselves are links of the tree (ScreenLinks::pages), so that these functions need not
// know every screen.

#include "app/enum/page_label.h"
#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

// A new page for `label` from the links of `context`'s tree; null for a label that is none of
// the four home pages.
engine::ViewPtr makeSimplePage(engine::BuildContext& context, PageLabel label);

// The tab `label` when the view is not a phone view and the navigation has it; else pushes
// `page` on the nearest navigator. One-off reads: nothing is watched.
void openSimplePage(engine::BuildContext& context, reactive::ViewRef& ref, PageLabel label,
                    engine::ViewPtr page);

void openSimpleAccount(engine::BuildContext& context, reactive::ViewRef& ref);
void openSimpleLines(engine::BuildContext& context, reactive::ViewRef& ref);
void openSimpleConnection(engine::BuildContext& context, reactive::ViewRef& ref);
void openSimpleStore(engine::BuildContext& context, reactive::ViewRef& ref);

}  // namespace velquin
