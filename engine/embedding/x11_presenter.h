// Shows a window's frames from an image in memory shared with the X server, over an X
// connection of the presenter's own. The server reads the image when it handles the request
// to show it, so the next frame is drawn into it only after the server's answer to a request
// sent behind it. On the application's connection that answer wakes Qt's reader thread every
// frame; here it waits in this connection's socket until the next frame reads it, so a frame
// costs one write and one read on the drawing thread and wakes no other.
#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
#include <memory>

namespace engine {

class X11Presenter {
public:
    // For the X window `window` on the application's X11 display; null where frames cannot be
    // shown this way: another platform, no shared memory extension (or QT_XCB_NO_MITSHM set,
    // as for Qt's own), a window whose pixels are not 32-bit xRGB.
    static std::unique_ptr<X11Presenter> create(uint32_t window);
    // Waits until the server has handled everything the application's own connection sent
    // (Qt's last frame of the window): requests of two connections may be handled in any order.
    static void syncApplication();

    ~X11Presenter();
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    uint32_t window() const { return window_; }
    // The size of the image drawn last (empty before the first).
    QSize size() const { return image_.size(); }
    // Whether the server has read everything shown, so the image may be drawn into now.
    bool ready();
    // Waits until it has.
    void wait();
    // The image of `size` device pixels the next frame is drawn into, premultiplied ARGB
    // whose alpha the server does not read; waits first for the server to have read what was
    // shown. A new size gives a new image. Null once the connection or the server failed.
    QImage* image(QSize size);
    // Shows `area` (device pixels) of the image at the same place in the window.
    bool present(QRect area);
    // Whether the connection or a request failed; nothing is shown from then on.
    bool failed();
    // Frames whose image had to wait for the server.
    int waits() const { return waits_; }

private:
    X11Presenter() = default;
    bool allocate(QSize size);
    void release();
    void checkErrors();

    void* connection_ = nullptr;
    uint32_t window_ = 0;
    uint32_t gc_ = 0;
    uint32_t segment_ = 0;
    uint8_t depth_ = 0;
    void* memory_ = nullptr;
    size_t bytes_ = 0;
    QImage image_;
    unsigned int fence_ = 0;
    bool asked_ = false;
    bool failed_ = false;
    int waits_ = 0;
};

}  // namespace engine
