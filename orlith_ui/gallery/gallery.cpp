#include "orlith_ui/gallery/gallery.h"

#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/gallery/sheets.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"

namespace orlith::gallery {

const std::vector<GallerySheet>& gallerySheets() {
    static const std::vector<GallerySheet> sheets{
        buttonsSheet(),      switchSheet(),    selectionSheet(),     surfacesSheet(),
        pressSheet(),        glyphsSheet(),    shapesSheet(),        progressSheet(),
        statusSheet(),       glassSheet(),     listsSheet(),         scrollbarSheet(),
        elasticPressSheet(), cardRouteSheet(), openContainerSheet(), bannersSheet(),
        alertSheet(),        tooltipSheet(),   tonalSheet(),         dockSheet(),
        navBarSheet(),       sidebarSheet(),   popupMenuSheet(),     snapSheetSheet(),
        sideSheetSheet(),    formSheetSheet(), scaffoldSheet(),      textFieldsSheet()};
    return sheets;
}

namespace {

engine::ViewPtr caption(engine::BuildContext& c, const QString& text, AppTextStyle style,
                        bool strong = false) {
    engine::TextStyle s = textStyleOf(c, style, strong);
    s.color = toEngineColor(strong ? Theme::of(c)->scheme().onSurface
                                   : Theme::of(c)->scheme().onSurfaceVariant);
    engine::Text::Options o;
    o.style = s;
    o.maxLines = 2;
    o.overflow = engine::TextOverflow::ellipsis;
    return engine::make<engine::Text>(text, o);
}

}  // namespace

SheetBuilder::SheetBuilder(QString title) : title_(std::move(title)) {}

void SheetBuilder::section(QString heading, std::vector<Column> columns, Cells rows, int rowCount,
                           double cellWidth, double cellHeight) {
    // Keys are handed out now, so the renderer knows them before anything is built.
    std::vector<std::vector<engine::KeyPtr>> keys(rowCount);
    for (int r = 0; r < rowCount; ++r) {
        for (const Column& col : columns) {
            engine::KeyPtr key = engine::valueKey(QString("cell %1").arg(nextKey_++));
            keys[r].push_back(key);
            if (col.state != CellState::rest) {
                cells_.push_back({key, col.state, col.touch});
            }
        }
    }
    constexpr double kLabelWidth = 150;
    parts_.push_back(engine::make<engine::Builder>([=](engine::BuildContext& c) {
        std::vector<engine::ViewPtr> lines;
        lines.push_back(engine::make<engine::Padding>(
            engine::EdgeInsets{0, 20, 0, 8}, caption(c, heading, AppTextStyle::headline, true)));
        std::vector<engine::ViewPtr> header{engine::make<engine::SizedBox>(kLabelWidth, 0.0)};
        for (const Column& col : columns) {
            header.push_back(engine::make<engine::SizedBox>(
                cellWidth, std::nullopt,
                engine::make<engine::Center>(caption(c, col.title, AppTextStyle::footnote))));
        }
        lines.push_back(engine::row(header));
        const std::vector<Row> content = rows(c);
        for (int r = 0; r < int(content.size()) && r < rowCount; ++r) {
            std::vector<engine::ViewPtr> line{engine::make<engine::SizedBox>(
                kLabelWidth, cellHeight,
                engine::make<engine::Align>(engine::Alignment::centerLeft(),
                                            caption(c, content[r].label, AppTextStyle::footnote)))};
            for (int k = 0; k < int(columns.size()); ++k) {
                engine::ViewPtr cell =
                    k < int(content[r].cells.size()) ? content[r].cells[k] : nullptr;
                line.push_back(engine::make<engine::SizedBox>(
                    cellWidth, cellHeight,
                    cell ? engine::ViewPtr(engine::make<engine::Center>(
                               engine::make<engine::KeyedSubtree>(cell, keys[r][k])))
                         : engine::ViewPtr(engine::make<engine::SizedBox>(0.0, 0.0))));
            }
            lines.push_back(engine::row(line));
        }
        return engine::column(lines, engine::columnConfig(engine::MainAxisAlignment::start,
                                                          engine::CrossAxisAlignment::start,
                                                          engine::MainAxisSize::min));
    }));
}

void SheetBuilder::block(QString heading,
                         std::function<engine::ViewPtr(engine::BuildContext&)> content) {
    parts_.push_back(engine::make<engine::Builder>([=](engine::BuildContext& c) {
        return engine::column(
            {engine::make<engine::Padding>(engine::EdgeInsets{0, 20, 0, 8},
                                           caption(c, heading, AppTextStyle::headline, true)),
             content(c)},
            engine::columnConfig(engine::MainAxisAlignment::start,
                                 engine::CrossAxisAlignment::start, engine::MainAxisSize::min));
    }));
}

engine::KeyPtr SheetBuilder::cell(CellState state, CellTouch touch) {
    engine::KeyPtr key = engine::valueKey(QString("cell %1").arg(nextKey_++));
    cells_.push_back({key, state, touch});
    return key;
}

GalleryPage SheetBuilder::finish() {
    std::vector<engine::ViewPtr> parts = parts_;
    const QString title = title_;
    engine::ViewPtr body = engine::make<engine::Builder>([parts, title](engine::BuildContext& c) {
        std::vector<engine::ViewPtr> all{caption(c, title, AppTextStyle::title3, true)};
        all.insert(all.end(), parts.begin(), parts.end());
        Surface::Options page;
        page.color = SurfaceLevelExt::colorOf(SurfaceLevel::page, Theme::of(c)->scheme());
        return engine::make<Surface>(
            page,
            engine::make<engine::Padding>(
                engine::EdgeInsets::all(24),
                engine::column(all, engine::columnConfig(engine::MainAxisAlignment::start,
                                                         engine::CrossAxisAlignment::start))));
    });
    return {body, cells_};
}

}  // namespace orlith::gallery
