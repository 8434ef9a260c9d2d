/*
 * Shows frames in an X11 window through memory shared with the X server, over a connection
 * separate from Qt's. The cycle is: image() waits until the server has read the last frame and
 * hands out the shared pixels, the caller draws, and present() queues the copy followed by a
 * request whose reply acts as a fence. ready() polls that fence and wait() blocks on it; writing
 * pixels before it has passed could change a frame still being read. Errors arrive asynchronously
 * and set failed_, which is not cleared again here. Builds without xcb get stubs.
 */
#include "engine/embedding/x11_presenter.h"

#include <QGuiApplication>
#include <QSysInfo>
#include <cstdlib>
#include <cstring>

#if QT_CONFIG(xcb)
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#endif

namespace engine {

#if QT_CONFIG(xcb)

namespace {

xcb_connection_t* asXcb(void* c) {
    return static_cast<xcb_connection_t*>(c);
}

// Owns a malloc'ed xcb reply for one scope. A null reply is fine, since free ignores it, but test
// for it before using the arrow.
template <class T>
struct Freed {
    T* p;
    ~Freed() { std::free(p); }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// Both connections reach the same server: a display named otherwise (Qt's -display) is not ours.
bool sameServer(const xcb_setup_t* a, const xcb_setup_t* b) {
    if (a->release_number != b->release_number || a->roots_len != b->roots_len ||
        a->vendor_len != b->vendor_len ||
        std::memcmp(xcb_setup_vendor(a), xcb_setup_vendor(b), a->vendor_len) != 0)
        return false;
    auto i = xcb_setup_roots_iterator(a);
    auto j = xcb_setup_roots_iterator(b);
    // Root window ids are compared pairwise; the equal roots_len checked above means neither list
    // ends early.
    for (; i.rem && j.rem; xcb_screen_next(&i), xcb_screen_next(&j)) {
        if (i.data->root != j.data->root)
            return false;
    }
    return true;
}

// Whether pixels of `depth` and `visual` are 32-bit words of xRGB in the host's byte order,
// as the frame's premultiplied ARGB is.
bool xrgb32(const xcb_setup_t* setup, uint8_t depth, xcb_visualid_t visual) {
    // On a little-endian host the word 0xffrrggbb lies in memory as bb gg rr ff, so the server
    // must read images least significant byte first too.
    if (depth != 24 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST ||
        QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        return false;
    // Depth 24 says nothing about storage: a server may pack such pixels in 24 bits, which would
    // not match the 4 bytes per pixel of the shared image.
    bool format = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
        if (f.data->depth == depth)
            format = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
    }
    if (!format)
        return false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s)) {
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d)) {
            if (d.data->depth != depth)
                continue;
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
                if (v.data->visual_id == visual)
                    return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                           v.data->red_mask == 0xff0000u && v.data->green_mask == 0xff00u &&
                           v.data->blue_mask == 0xffu;
            }
        }
    }
    return false;
}

}  // namespace

// Returns null when any precondition fails, so the caller needs another way to present. The window
// has to be known to the server already, as it is queried over a different connection than Qt's.
std::unique_ptr<X11Presenter> X11Presenter::create(uint32_t window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !window || qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        return nullptr;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // The presenter takes the connection before it is checked, so every early return below
    // disconnects it through the destructor.
    std::unique_ptr<X11Presenter> p(new X11Presenter);
    p->connection_ = c;
    p->window_ = window;
    if (xcb_connection_has_error(c) ||
        !sameServer(xcb_get_setup(x11->connection()), xcb_get_setup(c)))
        return nullptr;
    // The three queries are sent before any reply is awaited, which costs about one round trip
    // instead of three.
    xcb_prefetch_extension_data(c, &xcb_shm_id);
    const auto geometry = xcb_get_geometry(c, window);
    const auto attributes = xcb_get_window_attributes(c, window);
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    Freed<xcb_get_geometry_reply_t> g{xcb_get_geometry_reply(c, geometry, nullptr)};
    Freed<xcb_get_window_attributes_reply_t> a{
        xcb_get_window_attributes_reply(c, attributes, nullptr)};
    if (!shm || !shm->present || !g || !a || !xrgb32(xcb_get_setup(c), g->depth, a->visual))
        return nullptr;
    // Segments the server makes and hands over as a descriptor.
    Freed<xcb_shm_query_version_reply_t> v{
        xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr)};
    // Needs version 1.2 or later: 1.1 is refused, 1.2 and 2.0 pass.
    if (!v || v->major_version < 1 || (v->major_version == 1 && v->minor_version < 2))
        return nullptr;
    p->depth_ = g->depth;
    p->gc_ = xcb_generate_id(c);
    const uint32_t noExposures = 0;
    xcb_create_gc(c, p->gc_, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    return p;
}

// Makes a round trip on Qt's connection: once the reply is here, the server has handled everything
// Qt sent before. Requests on two connections have no order between them otherwise.
void X11Presenter::syncApplication() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* c = x11->connection();
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

X11Presenter::~X11Presenter() {
    // The server drops the connection's segments and its graphics context with it.
    release();
    if (connection_)
        xcb_disconnect(asXcb(connection_));
}

// Drops the image, its mapping and the server's segment, but keeps the connection and graphics
// context. Repeated calls are harmless because each member is reset.
void X11Presenter::release() {
    if (memory_)
        ::munmap(memory_, bytes_);
    memory_ = nullptr;
    bytes_ = 0;
    image_ = QImage();
    if (segment_ && connection_)
        xcb_shm_detach(asXcb(connection_), segment_);
    segment_ = 0;
}

bool X11Presenter::allocate(QSize size) {
    auto* c = asXcb(connection_);
    release();
    const size_t bytes = size_t(size.width()) * size.height() * 4;
    // The 0x7fff limit keeps the offsets present() sends within int16_t.
    if (size.isEmpty() || size.width() > 0x7fff || size.height() > 0x7fff || bytes > 0xffffffffu)
        return false;
    const uint32_t segment = xcb_generate_id(c);
    Freed<xcb_shm_create_segment_reply_t> r{xcb_shm_create_segment_reply(
        c, xcb_shm_create_segment(c, segment, uint32_t(bytes), 0), nullptr)};
    if (!r)
        return false;
    // Recorded before the remaining steps can fail, so that release() detaches the segment in that
    // case too.
    segment_ = segment;
    int* fds = xcb_shm_create_segment_reply_fds(c, r.p);
    if (r->nfd < 1)
        return false;
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fds[0], 0);
    // The mapping outlives its descriptor, so all are closed here, whether or not mmap succeeded.
    for (int i = 0; i < r->nfd; ++i)
        ::close(fds[i]);
    if (memory == MAP_FAILED)
        return false;
    memory_ = memory;
    bytes_ = bytes;
    // Wraps the mapping without copying or owning it. Rows are unpadded, as the server expects at
    // 32 bits per pixel: 800x600 gives 3200 bytes a row and 1,920,000 in all.
    image_ = QImage(static_cast<uchar*>(memory), size.width(), size.height(), size.width() * 4,
                    QImage::Format_ARGB32_Premultiplied);
    return true;
}

// Doesn't block or read the socket: it sees only errors that earlier xcb calls have already
// queued, including those of requests sent without a reply, such as the put.
void X11Presenter::checkErrors() {
    auto* c = asXcb(connection_);
    // Only errors come on this connection: it selects no events.
    while (xcb_generic_event_t* e = xcb_poll_for_queued_event(c)) {
        if (e->response_type == 0)
            failed_ = true;
        std::free(e);
    }
    if (xcb_connection_has_error(c))
        failed_ = true;
}

// True when the server is done with the image, or after a failure, so that nobody waits for a
// reply that may not come.
bool X11Presenter::ready() {
    if (asked_ && !failed_) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(asXcb(connection_), fence_, &reply, &error)) {
            std::free(reply);
            std::free(error);
            asked_ = false;
        }
        checkErrors();
    }
    return !asked_ || failed_;
}

void X11Presenter::wait() {
    if (ready())
        return;
    // Counts only the calls that really had to block.
    ++waits_;
    xcb_generic_error_t* error = nullptr;
    std::free(xcb_wait_for_reply(asXcb(connection_), fence_, &error));
    std::free(error);
    asked_ = false;
    checkErrors();
}

// The image stays owned by the presenter. At an unchanged size it still holds the last frame, so
// drawing only the changes is enough; a new size brings new memory that needs a full redraw. Null
// means failure, and later calls return null too.
QImage* X11Presenter::image(QSize size) {
    wait();
    if (failed_)
        return nullptr;
    if (image_.size() != size && !allocate(size)) {
        failed_ = true;
        release();
        return nullptr;
    }
    return &image_;
}

// True means no error is known yet; one from this very frame may show up only later, in failed().
bool X11Presenter::present(QRect area) {
    auto* c = asXcb(connection_);
    // Clipped to the image: in 800x600, a 20x20 area at (790, 590) becomes 10x10. An empty result
    // sends nothing and leaves the fence as it was.
    const QRect r = area.intersected(image_.rect());
    if (failed_ || r.isEmpty())
        return !failed_;
    xcb_shm_put_image(c, window_, gc_, uint16_t(image_.width()), uint16_t(image_.height()),
                      uint16_t(r.x()), uint16_t(r.y()), uint16_t(r.width()), uint16_t(r.height()),
                      int16_t(r.x()), int16_t(r.y()), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                      segment_, 0);
    // Any request with a reply: the server handles a connection's requests in order.
    fence_ = xcb_get_input_focus(c).sequence;
    asked_ = true;
    // Without the flush the requests could stay in the client's buffer, and ready(), which only
    // polls, might never see the reply.
    xcb_flush(c);
    checkErrors();
    return !failed_;
}

bool X11Presenter::failed() {
    if (!failed_)
        checkErrors();
    return failed_;
}

#else

// Without xcb no presenter is ever created; the members below merely complete the class.
std::unique_ptr<X11Presenter> X11Presenter::create(uint32_t) {
    return nullptr;
}
void X11Presenter::syncApplication() {}
X11Presenter::~X11Presenter() = default;
void X11Presenter::release() {}
bool X11Presenter::allocate(QSize) {
    return false;
}
void X11Presenter::checkErrors() {}
bool X11Presenter::ready() {
    return true;
}
void X11Presenter::wait() {}
QImage* X11Presenter::image(QSize) {
    return nullptr;
}
bool X11Presenter::present(QRect) {
    return false;
}
bool X11Presenter::failed() {
    return true;
}

#endif

}  // namespace engine
