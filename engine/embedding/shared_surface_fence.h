// Tells whether the X server has read a window's shared image since it was last shown. The
// server reads that image when it handles the request to show it, so nothing may be drawn into
// it before then: Qt's X11 backing store makes a round trip to the server before every paint
// into an area it has shown. A reply asked for right after showing, and come by the next frame,
// says the same without waiting for it.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>

namespace engine {

class SharedSurfaceFence {
public:
    // For the application's X11 connection; null on other platforms.
    static std::unique_ptr<SharedSurfaceFence> forX11();
    // Whether `image`'s pixels lie in memory shared with another process.
    static bool isShared(const QImage& image);

    ~SharedSurfaceFence();
    SharedSurfaceFence(const SharedSurfaceFence&) = delete;
    SharedSurfaceFence& operator=(const SharedSurfaceFence&) = delete;

    // The image was just shown: asks for a reply the server sends once it has read it.
    void shown();
    // Whether everything shown has been read; never waits.
    bool read();
    // Drops the reply asked for (the caller waited for the server itself).
    void forget();

private:
    explicit SharedSurfaceFence(void* connection) : connection_(connection) {}
    void* connection_;
    unsigned int sequence_ = 0;
    enum class State { unknown, asked, read } state_ = State::unknown;
};

}  // namespace engine
