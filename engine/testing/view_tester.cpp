/*
 * Drives a FrameHost on a virtual loop, so that a test decides when time passes and when frames
 * run. The pointer helpers stamp their events with virtual time, dispatch them to the host and run
 * the loop until it is idle; pump() then runs a frame they asked for. Taps, drags, flings and long
 * presses are all built from pointerDown(), pointerMove() and pointerUp(), which share a table of
 * last positions. Finders read the element tree as it stands, so a change that needs a frame is
 * found only after a pump.
 */
#include "engine/testing/view_tester.h"

#include <QGuiApplication>
#include <cmath>

#include "engine/focus/focus_manager.h"
#include "engine/views/basic.h"

namespace engine {

// Text and images need a QGuiApplication; tests get an offscreen one on first use.
void ensureGuiApplication() {
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps references to argc and argv for as long as it lives, so they are
    // static, like the application itself, which is never deleted.
    static int argc = 1;
    static char name[] = "engine-tester";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

namespace {
base::VirtualLoop* currentVirtualLoop() {
    return dynamic_cast<base::VirtualLoop*>(base::Executor::currentOrNull());
}
}  // namespace

// The comma expression makes the application exist before anything else is built. Members are
// initialised in declaration order, so ownLoop_ is settled by the time loop_ is chosen from it,
// and the driver gets a valid loop. A borrowed loop must outlive the tester.
ViewTester::ViewTester(Size logicalSize, double dpr)
    : ownLoop_((ensureGuiApplication(), currentVirtualLoop())
                   ? nullptr
                   : std::make_unique<base::VirtualLoop>()),
      loop_(ownLoop_ ? ownLoop_.get() : currentVirtualLoop()),
      driver_(std::make_unique<ExecutorFrameDriver>(*loop_)) {
    host_ = std::make_unique<FrameHost>(*driver_, ViewConfiguration{logicalSize, dpr});
    // The host needs the driver to be built and the scheduler lives in the host, so this link back
    // can be made only now.
    driver_->setScheduler(&host_->scheduler());
    focus_ = std::make_unique<FocusManager>(*host_);
    host_->scheduler().addPersistentFrameCallback([this](Duration) { ++frames_; });
}

ViewTester::~ViewTester() {
    // Members die in reverse order of declaration, which would take focus_ before host_. Resetting
    // the host first lets the view tree go while the focus manager still exists.
    host_.reset();
}

void ViewTester::pumpView(ViewPtr view, Duration after) {
    host_->setRootView(std::move(view));
    pump();
    if (after.count() > 0)
        pump(after);
}

void ViewTester::pump(Duration d) {
    if (d.count() <= 0) {
        // Due tasks run first because they may change views or request the frame; the second run
        // takes what the frame itself queued.
        loop_->runUntilIdle();
        driver_->runPendingFrameNow();
        loop_->runUntilIdle();
        return;
    }
    const int64_t loopMs = loop_->clock().nowMillis();
    // The remainder of earlier pumps is carried along, so rounding does not add up. Three pumps of
    // 16.667 ms from zero: 16667 µs goes to 17 ms with -333 left over, then 33334 goes to 33 ms
    // with +334, then 50001 goes to 50 ms with +1.
    const int64_t exactUs = loopMs * 1000 + pumpedBeyondLoop_ +
                            std::chrono::duration_cast<std::chrono::microseconds>(d).count();
    // Frame timers fire at their boundary rounded to the nearest millisecond.
    const int64_t targetMs = (exactUs + 500) / 1000;
    pumpedBeyondLoop_ = exactUs - targetMs * 1000;
    loop_->advance(base::Millis(targetMs - loopMs));
}

// The timeout is virtual time, and reaching it is no failure: with an endless animation this
// returns the count so far while a frame is still scheduled.
int ViewTester::pumpAndSettle(Duration timeout) {
    int start = frames_;
    Duration end = now() + timeout;
    pump();
    // In whole milliseconds, so that a settle leaves the clock where it always has.
    while (host_->scheduler().hasScheduledFrame() && now() < end)
        pump(std::chrono::duration_cast<base::Millis>(host_->scheduler().frameInterval()));
    return frames_ - start;
}

void ViewTester::setSize(Size logicalSize, double dpr) {
    host_->setConfiguration(ViewConfiguration{logicalSize, dpr});
}

std::vector<Element*> ViewTester::findAll(const std::function<bool(Element&)>& match) const {
    std::vector<Element*> out;
    // A std::function, since the lambda has to name itself to recurse. Children are visited below
    // a match too, so nested matches are all listed, the outer one first.
    std::function<void(Element&)> walk = [&](Element& e) {
        if (match(e))
            out.push_back(&e);
        e.visitChildren(walk);
    };
    if (Element* root = host_->rootElement())
        walk(*root);
    return out;
}

std::vector<Element*> ViewTester::findByKey(const KeyPtr& key) const {
    return findAll([&](Element& e) { return keysEqual(e.view().key(), key); });
}

std::vector<Element*> ViewTester::findByText(const QString& text) const {
    return findAll([&](Element& e) {
        // The element returned is that of the RichText itself, not of a view that built it. The
        // whole text must match: "Save" does not find "Save as".
        if (auto* t = dynamic_cast<const RichText*>(&e.view())) {
            // Direction isolates show nothing: a text is found by what it shows.
            QString shown = t->config.text.toPlainText();
            shown.remove(QChar(0x2068)).remove(QChar(0x2069));
            return shown == text;
        }
        return false;
    });
}

// Several matches give null just as none does, so an ambiguous search cannot silently pick the
// first.
Element* ViewTester::find(const std::vector<Element*>& found) const {
    return found.size() == 1 ? found.front() : nullptr;
}

RenderBox* ViewTester::renderBox(Element* e) const {
    return e ? dynamic_cast<RenderBox*>(e->findRenderObject()) : nullptr;
}

Rect ViewTester::globalRect(Element* e) const {
    RenderBox* box = renderBox(e);
    if (!box)
        return {};
    return box->getTransformTo(nullptr).mapRect(Rect(Offset(), box->size()));
}

void ViewTester::tap(Element* e) {
    tapAt(globalRect(e).center());
}

void ViewTester::tapAt(Offset position) {
    int p = pointerDown(position);
    pointerUp(p, position);
}

int ViewTester::pointerDown(Offset position, int buttons) {
    // Ids count up and are not reused within a tester, so each press is a new pointer; the caller
    // passes the id on to the moves and the release.
    int id = nextPointer_++;
    PointerEvent e;
    e.type = PointerEventType::down;
    e.kind = pointerKind;
    e.pointer = id;
    e.position = position;
    e.buttons = buttons;
    e.timeStamp = now();
    pointerPositions_[id] = position;
    host_->dispatchPointer(e);
    loop_->runUntilIdle();
    return id;
}

void ViewTester::pointerMove(int pointer, Offset position) {
    PointerEvent e;
    e.type = PointerEventType::move;
    e.kind = pointerKind;
    e.pointer = pointer;
    e.position = position;
    // Must be read before the table takes the new position below. Down at (10, 10) and a move to
    // (14, 10) give (4, 0).
    e.delta = position - pointerPositions_[pointer];
    e.buttons = kPrimaryButton;
    e.timeStamp = now();
    pointerPositions_[pointer] = position;
    host_->dispatchPointer(e);
    loop_->runUntilIdle();
}

void ViewTester::pointerUp(int pointer, Offset position) {
    PointerEvent e;
    e.type = PointerEventType::up;
    e.kind = pointerKind;
    e.pointer = pointer;
    e.position = position;
    e.timeStamp = now();
    pointerPositions_.erase(pointer);
    host_->dispatchPointer(e);
    loop_->runUntilIdle();
}

void ViewTester::pointerCancel(int pointer) {
    pointerPositions_.erase(pointer);
    host_->cancelPointer(pointer);
    loop_->runUntilIdle();
}

void ViewTester::dragFrom(Offset start, Offset offset, int steps, Duration stepTime) {
    // The divisor below, so at least one.
    steps = std::max(steps, 1);
    int p = pointerDown(start);
    for (int i = 1; i <= steps; ++i) {
        // Time passes before each move, giving the moves distinct time stamps. Four steps over 100
        // pixels land at 25, 50, 75 and 100, so the last move is already at the release point and
        // the release adds no time.
        pump(stepTime);
        pointerMove(p, start + offset * (double(i) / steps));
    }
    pointerUp(p, start + offset);
}

void ViewTester::drag(Element* e, Offset offset, int steps) {
    dragFrom(globalRect(e).center(), offset, steps);
}

void ViewTester::flingFrom(Offset start, Offset offset, double speed) {
    // Whole milliseconds per move (virtual time has that grain), about 8 apart; the
    // release follows the last move at once, as a real fling does.
    double length = std::hypot(offset.x(), offset.y());
    // 300 pixels at 1000 per second take 300 ms: 38 steps of 8 ms, 304 ms in all, so the real
    // speed is only close to the one asked for. A speed of zero or less gives one step of 1 ms.
    double ms = speed > 0 ? length / speed * 1000 : 0;
    int steps = std::max(1, int(std::lround(ms / 8)));
    int stepMs = std::max(1, int(std::lround(ms / steps)));
    dragFrom(start, offset, steps, std::chrono::milliseconds(stepMs));
}

void ViewTester::fling(Element* e, Offset offset, double speed) {
    flingFrom(globalRect(e).center(), offset, speed);
}

void ViewTester::longPressAt(Offset position, Duration hold) {
    int p = pointerDown(position);
    // Timers that fall due during the hold fire here, while the pointer is still down.
    pump(hold);
    pointerUp(p, position);
}

void ViewTester::hover(Offset position) {
    // Neither a pointer id nor pointerKind is set, so the event keeps its defaults for both.
    PointerEvent e;
    e.type = PointerEventType::hover;
    e.position = position;
    e.timeStamp = now();
    host_->dispatchPointer(e);
    loop_->runUntilIdle();
}

void ViewTester::mouseExit() {
    PointerEvent e;
    e.type = PointerEventType::exit;
    e.timeStamp = now();
    host_->dispatchPointer(e);
    loop_->runUntilIdle();
}

void ViewTester::scroll(Offset position, Offset delta) {
    PointerEvent e;
    e.type = PointerEventType::scroll;
    e.position = position;
    e.scrollDelta = delta;
    e.timeStamp = now();
    host_->dispatchPointer(e);
    loop_->runUntilIdle();
}

bool ViewTester::sendKey(int key, Qt::KeyboardModifiers mods, QString text) {
    KeyEvent down{KeyEventType::down, key, text, mods, now()};
    // Only the key-down decides the result; the key-up follows either way and carries no text. The
    // loop is not run here, so work queued by a key handler waits for the next pump.
    bool handled = host_->dispatchKey(down);
    KeyEvent up{KeyEventType::up, key, {}, mods, now()};
    host_->dispatchKey(up);
    return handled;
}

QImage ViewTester::render() {
    return host_->rasterize();
}

bool ViewTester::saveFrame(const QString& path) {
    return render().save(path, "PNG");
}

const SemanticsNode* ViewTester::semantics() {
    PipelineOwner& p = host_->pipeline();
    // Once switched on, semantics stay on for this host, so later calls only flush.
    if (!p.semanticsEnabled()) {
        p.setSemanticsEnabled(true);
        pump();
    }
    p.flushSemantics();
    return p.semanticsRoot();
}

bool ViewTester::performSemanticsAction(int nodeId, SemanticsAction action) {
    // Looks the id up in a freshly flushed tree, not in one the caller may have read before an
    // update.
    const SemanticsNode* root = semantics();
    if (!root) {
        return false;
    }
    auto found = root->findAll([&](const SemanticsNode& n) { return n.id == nodeId; });
    if (found.empty() || !found.front()->perform(action)) {
        return false;
    }
    pump();
    return true;
}

}  // namespace engine
