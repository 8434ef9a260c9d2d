#pragma once
// The promotion link's QR code as a PNG: 12 pixels a module inside a 4-module white quiet
// zone, (n + 8) × 12 pixels a side whatever the display's pixel ratio.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace velquin {

std::optional<QImage> agentRenderQr(const QString& text);
// The image as PNG bytes; none when the text does not fit a QR code.
std::optional<QByteArray> agentQrPng(const QString& text);
// "<host>.png" with anything but letters, digits, "." and "-" replaced by "-", so a raw text
// from the service never names a folder or a hidden file.
QString agentQrFileName(const QString& host);

}  // namespace velquin
