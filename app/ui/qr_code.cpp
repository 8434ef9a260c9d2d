/*
 * Encodes a text into a module matrix and draws it as black squares over a white rounded one, or
 * shows the plain text when no symbol can hold it. The encoding happens in `build`; the layout
 * builder it returns picks the side and stacks the painters, so a new width draws the same shared
 * matrix without encoding again.
 */
#include "app/ui/qr_code.h"

#include <algorithm>

#include "engine/painting/picture.h"
#include "engine/text/editable_text.h"
#include "engine/views/basic.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

namespace {

constexpr double kCornerRadius = 16;
// The plate's side as a share of the square's: a side of 200 gives a plate of 32 and, less the
// padding on both sides, 24 for the logo.
constexpr double kLogoShare = 0.16;
constexpr double kPlateRadius = 8;
constexpr double kPlatePadding = 4;

// The white rounded square the symbol is painted on.
class WhiteSquarePainter final : public engine::CustomPainter {
public:
    WhiteSquarePainter(double radius) : radius_(radius) {}
    void paint(engine::Canvas& canvas, engine::Size size) const override {
        engine::Paint white;
        white.color = Qt::white;
        canvas.drawRSuperellipse(
            engine::RSuperellipse::fromRectAndRadius(
                engine::Rect(0, 0, size.width(), size.height()), engine::Radius::circular(radius_)),
            white);
    }
    bool shouldRepaint(const engine::CustomPainter& old) const override {
        const auto* o = dynamic_cast<const WhiteSquarePainter*>(&old);
        return o == nullptr || o->radius_ != radius_;
    }

private:
    double radius_;
};

}  // namespace

void QrPainter::paint(engine::Canvas& canvas, engine::Size size) const {
    const int n = matrix_->size();
    // The divisor counts the quiet zone too: 21 modules in a square of 290 give 290 / 29 = 10 per
    // module, the first one starting at 40.
    const double m = std::min(size.width(), size.height()) / (n + 8);
    engine::Path path;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (matrix_->dark(i, j))
                path.addRect((j + 4) * m, (i + 4) * m, m, m);
    // The rectangles all run the same way round, so a winding fill keeps any overlap of neighbours
    // dark, where an odd-even fill would open it.
    path.setFillRule(Qt::WindingFill);
    engine::Paint black;
    black.color = Qt::black;
    canvas.drawPath(path, black);
}

bool QrPainter::shouldRepaint(const engine::CustomPainter& old) const {
    const auto* o = dynamic_cast<const QrPainter*>(&old);
    // Compares pointers, not modules: a rebuild encodes into a new matrix and so repaints, even
    // for the same text.
    return o == nullptr || o->matrix_ != matrix_;
}

ViewPtr QrCodeView::build(engine::BuildContext&) const {
    std::optional<QrMatrix> encoded = QrMatrix::encode(text.toStdString(), logo != nullptr);
    if (!encoded)
        return make<engine::Center>(make<engine::SelectableText>(text));
    auto matrix = std::make_shared<const QrMatrix>(std::move(*encoded));
    const double limit = size;
    const ViewPtr logoView = logo;
    engine::SemanticsConfiguration semantics;
    semantics.isImage = true;
    semantics.label = text;
    return make<engine::Semantics>(
        semantics,
        make<engine::LayoutBuilder>([matrix, limit, logoView](engine::BuildContext&,
                                                              const engine::BoxConstraints& c) {
            const double side = std::min(limit, c.maxWidth);
            ViewPtr symbol = make<engine::CustomPaint>(
                std::make_shared<WhiteSquarePainter>(kCornerRadius), nullptr,
                engine::Size(side, side), std::make_shared<QrPainter>(matrix));
            if (logoView) {
                const double box = side * kLogoShare;
                // Below a side of 50 the plate is narrower than its own padding (0.16 × 50 = 8),
                // so the logo's room stops at zero instead of going negative.
                engine::BoxConstraints inside = engine::BoxConstraints::loose(
                    engine::Size(std::max(0.0, box - 2 * kPlatePadding),
                                 std::max(0.0, box - 2 * kPlatePadding)));
                ViewPtr plate = make<engine::SizedBox>(
                    box, box,
                    make<engine::CustomPaint>(
                        std::make_shared<WhiteSquarePainter>(kPlateRadius),
                        make<engine::Padding>(
                            engine::EdgeInsets::all(kPlatePadding),
                            make<engine::Center>(make<engine::ConstrainedBox>(inside, logoView)))));
                symbol = make<engine::Stack>(std::vector<ViewPtr>{symbol, plate},
                                             engine::Alignment::center());
            }
            return make<engine::SizedBox>(side, side, symbol);
        }));
}

}  // namespace velquin
