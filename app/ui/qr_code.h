#pragma once
// A text as a QR code on a white rounded square, optionally with a logo in the middle (which
// raises the correction level to H). A text too long for any symbol shows as selectable text.

#include <QString>
#include <memory>
#include <optional>

#include "app/ui/qr_matrix.h"
#include "engine/rendering/proxy_box.h"
#include "engine/views/framework.h"

namespace velquin {

class QrCodeView final : public engine::StatelessView {
public:
    QrCodeView(QString text, double size, engine::ViewPtr logo = nullptr,
               engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), text(std::move(text)), size(size), logo(std::move(logo)) {}

    QString text;
    double size;  // the largest width of the square
    engine::ViewPtr logo;

    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// Paints the dark modules of a matrix as one path in one fill, inside a quiet zone of four
// modules on every side.
class QrPainter final : public engine::CustomPainter {
public:
    explicit QrPainter(std::shared_ptr<const QrMatrix> matrix) : matrix_(std::move(matrix)) {}
    void paint(engine::Canvas& canvas, engine::Size size) const override;
    bool shouldRepaint(const engine::CustomPainter& old) const override;
    const std::shared_ptr<const QrMatrix>& matrix() const { return matrix_; }

private:
    std::shared_ptr<const QrMatrix> matrix_;
};

}  // namespace velquin
