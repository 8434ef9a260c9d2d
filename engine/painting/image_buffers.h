// Pixel buffers for the raster pass's many short-lived images.
#pragma once

#include <QImage>

namespace engine {

// A transparent ARGB32 premultiplied image. Large ones take their pixels from buffers that
// images released recently: a fresh page costs a fault the first time it is written, and that
// dominated frames that build several window-sized images (the frame, atlases, layers).
QImage transparentImage(QSize size);
// The same, except that a large one keeps what its buffer last held (never memory nothing
// wrote): for a raster that covers every pixel with opaque paint before anything else, which
// then need not pay for clearing it.
QImage imageToCover(QSize size);

}  // namespace engine
