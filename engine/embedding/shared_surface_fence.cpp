/*
 * Tracks one outstanding X request at a time through three states. shown() sends a request and
 * moves to asked, read() polls for its answer and moves to read, and forget() returns to unknown
 * from either. Without xcb the state stays unknown, so read() reports false.
 */
#include "engine/embedding/shared_surface_fence.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#endif

namespace engine {

std::unique_ptr<SharedSurfaceFence> SharedSurfaceFence::forX11() {
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection())
        return std::unique_ptr<SharedSurfaceFence>(new SharedSurfaceFence(x11->connection()));
#endif
    return nullptr;
}

bool SharedSurfaceFence::isShared(const QImage& image) {
#ifdef __linux__
    // A shared mapping ("rw-s"): the X server's segment (System V or a passed memfd); a
    // surface in the process's own memory is uploaded by Qt instead.
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return false;
    // constBits() does not detach; bits() could copy the pixels and give the address of the copy.
    const auto at = reinterpret_cast<uintptr_t>(image.constBits());
    char line[1024];
    bool shared = false;
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long from = 0, to = 0;
        char access[5] = {};
        if (std::sscanf(line, "%lx-%lx %4s", &from, &to, access) == 3 && at >= from && at < to) {
            // The fourth permission character tells shared from private: "rw-s" gives true, "rw-p"
            // false.
            shared = access[3] == 's';
            break;
        }
    }
    std::fclose(maps);
    return shared;
#else
    (void)image;
    return false;
#endif
}

SharedSurfaceFence::~SharedSurfaceFence() {
    forget();
}

void SharedSurfaceFence::shown() {
#if QT_CONFIG(xcb)
    auto* c = static_cast<xcb_connection_t*>(connection_);
    // Only the newest showing counts, so an older unanswered request is dropped before sequence_
    // is overwritten.
    forget();
    // Any request with a reply: the server handles a client's requests in order.
    sequence_ = xcb_get_input_focus(c).sequence;
    // xcb buffers requests and polling does not flush them, so without this the reply might never
    // come.
    xcb_flush(c);
    state_ = State::asked;
#endif
}

bool SharedSurfaceFence::read() {
#if QT_CONFIG(xcb)
    if (state_ == State::asked) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(static_cast<xcb_connection_t*>(connection_), sequence_, &reply,
                               &error)) {
            // The caller owns whatever xcb hands back; an error also ends the wait, and freeing
            // null is harmless.
            std::free(reply);
            std::free(error);
            state_ = State::read;
        }
    }
#endif
    return state_ == State::read;
}

void SharedSurfaceFence::forget() {
#if QT_CONFIG(xcb)
    // Only in asked is a reply still due; in read it has already been taken.
    if (state_ == State::asked)
        xcb_discard_reply(static_cast<xcb_connection_t*>(connection_), sequence_);
#endif
    state_ = State::unknown;
}

}  // namespace engine
