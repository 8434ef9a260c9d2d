// The QR code view as the screens show it: the sign-in grant at 216 with the brand mark
// (level H), a checkout at 176 and an invitation link at 84.

#include "app/ui/qr_code.h"
#include "app/view_pieces/dev/sheets.h"
#include "app/views/simple/style.h"
#include "engine/views/basic.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"

namespace {

using engine::make;
using engine::ViewPtr;
using namespace velquin;

// A round mark in the scheme's primary colour standing for the brand logo.
ViewPtr mark(engine::BuildContext& context) {
    // Runs as the function of an engine::Builder, so the colour is looked up from the context at
    // the place where the mark is shown.
    const auto& scheme = orlith::BuildContextExtension::colorScheme(context);
    return make<engine::SizedBox>(
        26.0, 26.0,
        make<engine::ClipRSuperellipse>(
            engine::Radius::circular(8),
            make<engine::ColoredBox>(orlith::toEngineColor(scheme.primary))));
}

// The caption stands 10 below the code. The column is only as tall as both together, so codes of
// different sizes give columns of different heights.
ViewPtr labelled(engine::BuildContext& context, const QString& label, ViewPtr code) {
    engine::FlexConfig c = engine::columnConfig();
    c.mainAxisSize = engine::MainAxisSize::min;
    c.spacing = 10;
    SimpleTextOptions muted;
    muted.muted = true;
    return engine::column(
        {code, engine::text(label, simpleTextStyleOf(context, SimpleTextStyle::caption, muted))},
        c);
}

const dev::AppSheetRegistration qrSheet(
    {"qr", [](engine::BuildContext& context) -> ViewPtr {
         engine::FlexConfig row = engine::rowConfig();
         row.mainAxisSize = engine::MainAxisSize::min;
         // Aligning the ends puts the captions on one line although the codes are 216, 176 and 84
         // high.
         row.crossAxisAlignment = engine::CrossAxisAlignment::end;
         row.spacing = 40;
         const QString grant =
             QStringLiteral("velquin://grant?code=5b1f0c2e-77d4-4a1e-9f0a-2c61b8e0d3aa");
         // Only the first code is given a logo view. The last one sits in a box of 84 by 84, the
         // same number as its size argument, so its extent is set from outside as well.
         return make<engine::Center>(engine::row(
             {labelled(context, QStringLiteral("216 · logo · H"),
                       make<QrCodeView>(grant, 216, make<engine::Builder>(mark))),
              labelled(context, QStringLiteral("176"),
                       make<QrCodeView>(
                           QStringLiteral("https://pay.velquin.example/checkout/88120"), 176)),
              labelled(
                  context, QStringLiteral("84"),
                  make<engine::SizedBox>(
                      84.0, 84.0,
                      make<QrCodeView>(QStringLiteral("https://velquin.example/i/7QX2"), 84)))},
             row));
     }});

}  // namespace
