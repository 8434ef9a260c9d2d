// The plan cards for the shot's account: the full card and the sign-out button (left), the
// compact card and the line list's empty state (right).

#include "app/view_pieces/dev/sheets.h"
#include "app/views/simple/membership_card.h"
#include "engine/views/basic.h"

namespace {

using engine::make;
using namespace velquin;

const dev::AppSheetRegistration cardsSheet(
    {"cards", [](engine::BuildContext&) -> engine::ViewPtr {
         engine::FlexConfig row =
             engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::start);
         row.spacing = 16;
         engine::FlexConfig column =
             engine::columnConfig(engine::MainAxisAlignment::start,
                                  engine::CrossAxisAlignment::stretch, engine::MainAxisSize::min);
         column.spacing = 14;
         return make<engine::Padding>(
             engine::EdgeInsets::all(24),
             engine::row(
                 {make<engine::Expanded>(engine::column(
                      {make<PlatformMembershipCard>(true), make<PlatformLogoutButton>()}, column)),
                  make<engine::Expanded>(
                      engine::column({make<PlatformMembershipCard>(false),
                                      make<SimpleAccountEmptyState>(false, true)},
                                     column))},
                 row));
     }});

}  // namespace
