// Offscreen testing: mount a view on virtual time, pump frames, find elements, inject input
// and render frames to images.
#pragma once

#include <QImage>
#include <typeinfo>
#include <vector>

#include "base/virtual_loop.h"
#include "engine/rendering/semantics.h"
#include "engine/scheduler/executor_frame_driver.h"
#include "engine/views/host.h"

namespace engine {

class FocusManager;

// Makes an offscreen QGuiApplication unless an application exists (text needs one).
void ensureGuiApplication();

class ViewTester {
public:
    // Runs on the current base::VirtualLoop, or on its own when there is none, so app
    // timers and frames share one virtual clock.
    explicit ViewTester(Size logicalSize = {800, 600}, double devicePixelRatio = 1.0);
    ~ViewTester();

    FrameHost& host() { return *host_; }
    // Routes the host's keys to focus nodes; outlives the view tree.
    FocusManager& focusManager() { return *focus_; }
    Scheduler& scheduler() { return host_->scheduler(); }
    Duration now() const { return driver_->now(); }
    base::VirtualLoop& loop() { return *loop_; }
    int framesRun() const { return frames_; }

    // Mounts `view` as the root and runs a frame at once.
    void pumpView(ViewPtr view, Duration after = Duration(0));
    // Zero: runs the pending frame (and due tasks) now. Otherwise advances virtual time by
    // `d`, running a frame at each vsync boundary passed while one is requested.
    void pump(Duration d = Duration(0));
    // Pumps until no frame is requested; returns the number of frames run.
    int pumpAndSettle(Duration timeout = std::chrono::seconds(10));
    void setSize(Size logicalSize, double devicePixelRatio = 1.0);

    // Finders (depth-first, in tree order).
    std::vector<Element*> findAll(const std::function<bool(Element&)>& match) const;
    std::vector<Element*> findByKey(const KeyPtr& key) const;
    std::vector<Element*> findByText(const QString& text) const;
    template <class V>
    std::vector<Element*> findByType() const {
        return findAll([](Element& e) { return typeid(e.view()) == typeid(V); });
    }
    Element* find(const std::vector<Element*>& found) const;  // exactly one, else null

    RenderBox* renderBox(Element* e) const;
    // The element's box in root logical pixels (through every transform).
    Rect globalRect(Element* e) const;

    // Input. New presses come from this kind of device.
    PointerDeviceKind pointerKind = PointerDeviceKind::mouse;
    void tap(Element* e);
    void tapAt(Offset position);
    int pointerDown(Offset position, int buttons = kPrimaryButton);
    void pointerMove(int pointer, Offset position);
    void pointerUp(int pointer, Offset position);
    // A cancel from the system for a pointer that is down.
    void pointerCancel(int pointer);
    // Down at `start`, `steps` moves evenly to start + offset, `stepTime` of virtual time
    // apart, then up.
    void dragFrom(Offset start, Offset offset, int steps = 10,
                  Duration stepTime = std::chrono::milliseconds(16));
    void drag(Element* e, Offset offset, int steps = 10);
    // A drag over `offset` at `speed` logical pixels per second, released while moving.
    void flingFrom(Offset start, Offset offset, double speed);
    void fling(Element* e, Offset offset, double speed);
    // Down, held for `hold` (the long-press timeout and a bit by default), then up.
    void longPressAt(Offset position, Duration hold = std::chrono::milliseconds(600));
    void hover(Offset position);
    // The mouse leaves the window.
    void mouseExit();
    MouseCursor mouseCursor() { return host_->mouseTracker().cursor(); }
    void scroll(Offset position, Offset delta);
    bool sendKey(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, QString text = {});

    // Rendering.
    QImage render();
    bool saveFrame(const QString& path);

    // Semantics are computed from the first call on.
    const SemanticsNode* semantics();
    // Runs `action` on the node with this id in the current tree, as the accessibility bridge
    // would, and runs the frame it asks for; false when no such node offers it.
    bool performSemanticsAction(int nodeId, SemanticsAction action);

private:
    std::unique_ptr<base::VirtualLoop> ownLoop_;
    base::VirtualLoop* loop_;
    std::unique_ptr<ExecutorFrameDriver> driver_;
    std::unique_ptr<FrameHost> host_;
    std::unique_ptr<FocusManager> focus_;
    int frames_ = 0;
    // How far the exact time pumped lies from the loop's whole milliseconds (µs, within ±500):
    // sixty pumps of 16.667 ms pass sixty vsync boundaries, not fifty-seven.
    int64_t pumpedBeyondLoop_ = 0;
    int nextPointer_ = 1;
    std::map<int, Offset> pointerPositions_;
};

}  // namespace engine
