#pragma once
// Opening the four home pages from anywhere in the simple screens: on wide views the home
// shell switches to the page's tab when it has one; otherwise the page is pushed. The pages
// themselves come from a small registry that each screen fills, so that these functions
// need not know every screen.

#include <functional>

#include "app/enum/page_label.h"
#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

using SimplePageFactory = std::function<engine::ViewPtr()>;

// Replaces the factory for `label`; an empty function removes it.
void registerSimplePage(PageLabel label, SimplePageFactory factory);
// A new page for `label`; null when no screen registered one.
engine::ViewPtr makeSimplePage(PageLabel label);

// The tab `label` when the view is not a phone view and the navigation has it; else pushes
// `page` on the nearest navigator. One-off reads: nothing is watched.
void openSimplePage(engine::BuildContext& context, reactive::ViewRef& ref, PageLabel label,
                    engine::ViewPtr page);

void openSimpleAccount(engine::BuildContext& context, reactive::ViewRef& ref);
void openSimpleLines(engine::BuildContext& context, reactive::ViewRef& ref);
void openSimpleConnection(engine::BuildContext& context, reactive::ViewRef& ref);
void openSimpleStore(engine::BuildContext& context, reactive::ViewRef& ref);

}  // namespace velquin
