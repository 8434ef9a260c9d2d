/*
 * Mirrors the pipeline's semantics tree as Qt accessible objects and reports its changes as Qt
 * events. An Item keeps a copy of a node's rectangle and configuration, and its interface answers
 * the assistive tool from that copy. Activation switches the bridges on and off; while on, sync()
 * builds the items once and after that compares them with the new tree, announcing the
 * differences. Requests from the tool go the other way, through the callbacks held in the
 * configuration. Qt's cache owns the interfaces, so they are detached from their item before Qt is
 * told to delete them.
 */
#include "engine/embedding/accessibility_bridge.h"

#include <QAccessibleInterface>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <limits>
#include <utility>

#include "engine/rendering/object.h"
#include "engine/rendering/semantics_text_edit.h"

namespace engine {

namespace {

// Every bridge hears whether an assistive tool is active; the platform reports it once it
// knows (AT-SPI asks the session bus), a test may report it itself.
class Activation final : public QAccessible::ActivationObserver {
public:
    static Activation& instance() {
        // Made on first use and not deleted, so the observer Qt holds stays valid, and a bridge
        // destroyed late in the program can still take itself off the list.
        static Activation* a = new Activation;
        return *a;
    }
    void accessibilityActiveChanged(bool active) override;
    bool active = false;
    std::vector<AccessibilityBridge*> bridges;

private:
    Activation() : active(QAccessible::isActive()) { QAccessible::installActivationObserver(this); }
};

// The first match wins, so the order is part of the rule: a text field that is also a button is an
// EditableText. isChecked and isToggled are optionals and are tested for being set, so an unticked
// box (set to false) is still a CheckBox. reconcileChildren() matches nodes by this role, so a
// node whose role changes gets a new object.
QAccessible::Role roleOf(const SemanticsConfiguration& c) {
    if (c.isTextField)
        return QAccessible::EditableText;
    if (c.isChecked || c.isToggled)
        return QAccessible::CheckBox;
    if (c.isLink)
        return QAccessible::Link;
    if (c.isButton)
        return QAccessible::Button;
    if (c.isHeader)
        return QAccessible::Heading;
    if (c.isImage)
        return QAccessible::Graphic;
    // A route's scope that names itself: a dialog or a side sheet over the page.
    if (c.scopesRoute && c.namesRoute)
        return QAccessible::Dialog;
    if (c.scopesRoute)
        return QAccessible::Pane;
    if (!c.label.isEmpty() || !c.value.isEmpty())
        return QAccessible::StaticText;
    return QAccessible::Grouping;
}

// An unset optional differs from false. With isChecked set to false the node is checkable and not
// checked; with it unset it is neither. A node counts as disabled when isEnabled is set to false,
// not when it says nothing about it.
QAccessible::State stateOf(const SemanticsConfiguration& c) {
    QAccessible::State s;
    s.focused = c.isFocused;
    s.focusable = c.isFocusable || c.isTextField || c.actions.count(SemanticsAction::focus) != 0;
    s.selected = c.isSelected;
    s.modal = c.scopesRoute && c.namesRoute;
    s.checkable = c.isChecked.has_value() || c.isToggled.has_value();
    s.checked = c.isChecked.value_or(false) || c.isToggled.value_or(false);
    s.disabled = c.isEnabled.has_value() && !*c.isEnabled;
    s.editable = c.isTextField;
    s.passwordEdit = c.isObscured;
    s.selectableText = c.isTextField && !c.isObscured;
    return s;
}

// Controls a screen reader names by what they hold when they have no label of their own (a
// button whose text is a child node, a heading over its text).
bool namedByContent(QAccessible::Role r) {
    return r == QAccessible::Button || r == QAccessible::CheckBox || r == QAccessible::Link ||
           r == QAccessible::Heading || r == QAccessible::PageTab;
}

// Goes no deeper below a node that has a label, since that label speaks for what is under it. The
// item's own label is not added, just those of its descendants.
void appendContent(const AccessibilityBridge::Item& item, QStringList& parts) {
    for (const auto& c : item.children) {
        if (!c->config.label.isEmpty())
            parts << c->config.label;
        else
            appendContent(*c, parts);
    }
}

// Looks at the item first and then at its children, depth first. The result points into an item's
// configuration, so it is to be used before the tree changes.
const QString* firstTooltip(const AccessibilityBridge::Item& item) {
    if (!item.config.tooltip.isEmpty())
        return &item.config.tooltip;
    for (const auto& c : item.children)
        if (const QString* t = firstTooltip(*c))
            return t;
    return nullptr;
}

// A tooltip wrapped around a control alone: a node of its own that holds nothing else.
const QString* wrappingTooltip(const AccessibilityBridge::Item& item) {
    // Climbs while the item is the sole child at each step: a tooltip over two children would
    // describe more than this control. A label, or a role other than Grouping, ends the climb, as
    // such a node stands for itself.
    for (const AccessibilityBridge::Item* p = item.parent; p && p->children.size() == 1;
         p = p->parent) {
        if (!p->config.label.isEmpty() || roleOf(p->config) != QAccessible::Grouping)
            return nullptr;
        if (!p->config.tooltip.isEmpty())
            return &p->config.tooltip;
    }
    return nullptr;
}

// The label; else, for a control named by content, its descendants' labels in reading order;
// else its tooltip (an icon button's, which may sit on a node inside it or around it).
QString nameOf(const AccessibilityBridge::Item& item) {
    // A button without a label over the texts "Save" and "file" is named "Save file". A node whose
    // role is not named by content returns its own label, even an empty one.
    const SemanticsConfiguration& c = item.config;
    if (!c.label.isEmpty() || !namedByContent(roleOf(c)))
        return c.label;
    QStringList parts;
    appendContent(item, parts);
    QString name = parts.join(QLatin1Char(' ')).simplified();
    const QString* tooltip = nullptr;
    // The assignments in the condition try a tooltip on or inside the item first, then one wrapped
    // around it. simplified() has already turned labels of mere spaces into an empty name, so
    // those reach the tooltip as well.
    if (name.isEmpty() && ((tooltip = firstTooltip(item)) || (tooltip = wrappingTooltip(item))))
        name = *tooltip;
    return name;
}

// The states the bridge sets, as one comparable pattern.
QAccessible::State changedStates(const QAccessible::State& a, const QAccessible::State& b,
                                 bool& any) {
    // A set bit here means that the state differs, not that it is on: a node that loses focus has
    // `focused` set. QAccessibleStateChangeEvent expects this form. A state added to stateOf() has
    // to be added here twice, in the comparison and in `any`, or its changes raise no event.
    QAccessible::State d;
    d.focused = a.focused != b.focused;
    d.focusable = a.focusable != b.focusable;
    d.selected = a.selected != b.selected;
    d.modal = a.modal != b.modal;
    d.checkable = a.checkable != b.checkable;
    d.checked = a.checked != b.checked;
    d.disabled = a.disabled != b.disabled;
    d.editable = a.editable != b.editable;
    d.passwordEdit = a.passwordEdit != b.passwordEdit;
    d.selectableText = a.selectableText != b.selectableText;
    any = d.focused || d.focusable || d.selected || d.modal || d.checkable || d.checked ||
          d.disabled || d.editable || d.passwordEdit || d.selectableText;
    return d;
}

struct ActionName {
    SemanticsAction action;
    // A function and not a string, so the table can be constexpr and the names are fetched when
    // they are needed, not during static initialization.
    const QString& (*name)();
};

const QString& dismissAction() {
    static const QString n = QStringLiteral("dismiss");
    return n;
}
// ActionName wants a function that returns a reference, so the name is kept in a static here.
const QString& scrollUp() {
    static const QString n = QAccessibleActionInterface::scrollUpAction();
    return n;
}
const QString& scrollDown() {
    static const QString n = QAccessibleActionInterface::scrollDownAction();
    return n;
}

// Read both ways: actionNames() lists the entries a node has a callback for, and doAction() turns
// a name back into an action. Names must differ, since doAction() takes the last match.
constexpr ActionName kActions[] = {
    {SemanticsAction::tap, &QAccessibleActionInterface::pressAction},
    {SemanticsAction::increase, &QAccessibleActionInterface::increaseAction},
    {SemanticsAction::decrease, &QAccessibleActionInterface::decreaseAction},
    {SemanticsAction::focus, &QAccessibleActionInterface::setFocusAction},
    {SemanticsAction::longPress, &QAccessibleActionInterface::showMenuAction},
    {SemanticsAction::scrollUp, &scrollUp},
    {SemanticsAction::scrollDown, &scrollDown},
    {SemanticsAction::dismiss, &dismissAction},
};

// Rounds outward to whole pixels, so a span from 10.4 to 30.4 becomes 10 to 31 and no part of the
// node is left out.
QRect toScreen(const QWindow& w, const Rect& r) {
    QRect local = r.toAlignedRect();
    return QRect(w.mapToGlobal(local.topLeft()), local.size());
}

// Searches one level; the result's own childAt() leads further down. Null means that no child at
// this level covers the point.
QAccessibleInterface* childAtPoint(
    const std::vector<std::unique_ptr<AccessibilityBridge::Item>>& items,
    const AccessibilityBridge& bridge, QPoint p) {
    // The last child drawn is on top.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        auto* iface = bridge.interfaceFor(it->get());
        if (iface && iface->rect().contains(p))
            return iface;
    }
    return nullptr;
}

template <class Items>
int indexIn(const Items& items, const QAccessibleInterface* child) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->iface == child)
            return int(i);
    return -1;
}

// One semantics node. Qt owns it once registered; the bridge deletes it when the node goes.
class NodeInterface final : public QAccessibleInterface,
                            public QAccessibleActionInterface,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface {
public:
    NodeInterface(AccessibilityBridge& bridge, AccessibilityBridge::Item& item)
        : bridge_(&bridge), item_(&item) {}
    // From here on the methods answer as for an empty node and isValid() is false. The Item is
    // freed soon after, so an interface left attached would read freed memory.
    void detach() { item_ = nullptr; }

    bool isValid() const override { return item_ != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return item_ ? &bridge_->window() : nullptr; }
    QAccessibleInterface* parent() const override {
        if (!item_)
            return nullptr;
        if (item_->parent)
            return item_->parent->iface;
        // A top item has no parent item; its parent is the window's interface, which Qt finds
        // through windowFactory().
        return QAccessible::queryAccessibleInterface(&bridge_->window());
    }
    QAccessibleInterface* child(int index) const override {
        if (!item_ || index < 0 || index >= int(item_->children.size()))
            return nullptr;
        return item_->children[size_t(index)]->iface;
    }
    int childCount() const override { return item_ ? int(item_->children.size()) : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return item_ ? indexIn(item_->children, child) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        return item_ ? childAtPoint(item_->children, *bridge_, QPoint(x, y)) : nullptr;
    }
    QString text(QAccessible::Text t) const override {
        if (!item_)
            return {};
        const SemanticsConfiguration& c = item_->config;
        switch (t) {
            case QAccessible::Name:
                return nameOf(*item_);
            case QAccessible::Value:
                return c.isObscured ? QString() : c.value;
            case QAccessible::Description:
                if (!c.hint.isEmpty() && !c.tooltip.isEmpty())
                    return c.hint + QLatin1Char('\n') + c.tooltip;
                return c.hint.isEmpty() ? c.tooltip : c.hint;
            default:
                return {};
        }
    }
    // Replaces the whole value: the largest int stands for an end beyond any text.
    void setText(QAccessible::Text t, const QString& text) override {
        if (t == QAccessible::Value)
            edit(0, std::numeric_limits<int>::max(), text);
    }
    QRect rect() const override {
        return item_ ? toScreen(bridge_->window(), item_->rect) : QRect();
    }
    QAccessible::Role role() const override {
        return item_ ? roleOf(item_->config) : QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        if (!item_) {
            QAccessible::State s;
            s.invalid = true;
            return s;
        }
        return stateOf(item_->config);
    }
    // The answer depends on the node as it is now: text just for a text field, and editing if that
    // field also carries edit callbacks. The casts matter, because the bases lie at different
    // addresses in the object and the caller gets a bare void pointer.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        if (t == QAccessible::TextInterface && item_ && item_->config.isTextField)
            return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface && item_ && item_->config.isTextField &&
            textEditOf(item_->config))
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return nullptr;
    }

    // Actions.
    QStringList actionNames() const override {
        QStringList names;
        if (!item_)
            return names;
        for (const ActionName& a : kActions)
            if (item_->config.actions.count(a.action))
                names << a.name();
        // A checkable node with a tap callback offers "toggle" beside "press"; doAction() runs the
        // same tap for both.
        if (stateOf(item_->config).checkable && item_->config.actions.count(SemanticsAction::tap))
            names << QAccessibleActionInterface::toggleAction();
        return names;
    }
    void doAction(const QString& name) override {
        if (!item_)
            return;
        std::optional<SemanticsAction> action;
        // Toggle is not in kActions, so it is mapped by hand. A name that matches nothing leaves
        // `action` empty and the call has no effect.
        if (name == QAccessibleActionInterface::toggleAction())
            action = SemanticsAction::tap;
        for (const ActionName& a : kActions)
            if (name == a.name())
                action = a.action;
        if (!action)
            return;
        if (*action == SemanticsAction::focus)
            bridge_->moveAccessibilityFocus(item_);
        auto it = item_->config.actions.find(*action);
        if (it == item_->config.actions.end() || !it->second)
            return;
        // The callback may change the tree; it runs on its own copy.
        std::function<void()> fn = it->second;
        fn();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // Text: the field's value, caret and selection (an obscured field has neither).
    const QString& value() const {
        // The function returns a reference, so the empty case needs a string that outlives the
        // call.
        static const QString none;
        return item_ && !item_->config.isObscured ? item_->config.value : none;
    }
    bool hasSelection() const {
        return item_ && item_->config.textSelectionBase >= 0 &&
               item_->config.textSelectionBase != item_->config.textSelectionExtent;
    }
    // The ends come out in order whichever way the user selected: base 7 and extent 3 give 3 to 7.
    // An index other than 0 gives 0 to 0, as there is at most one selection.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index != 0 || !hasSelection())
            return;
        *start = std::min(item_->config.textSelectionBase, item_->config.textSelectionExtent);
        *end = std::max(item_->config.textSelectionBase, item_->config.textSelectionExtent);
    }
    int selectionCount() const override { return hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { select(start, end); }
    // Removing the selection collapses it onto the caret; the text stays.
    void removeSelection(int index) override {
        if (index == 0 && hasSelection())
            select(cursorPosition(), cursorPosition());
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0)
            select(start, end);
    }
    // The caret is the moving end of the selection. The clamp turns -1 (no caret) into 0, and an
    // obscured field also gives 0 because value() is empty for it.
    int cursorPosition() const override {
        return item_ ? std::clamp(item_->config.textSelectionExtent, 0, int(value().size())) : 0;
    }
    void setCursorPosition(int position) override { select(position, position); }
    QString text(int start, int end) const override {
        const QString& v = value();
        // The start is clamped first because it is the lower bound for the end. On "hello", 1 to
        // -1 gives "ello" (a negative end means the end of the text), 2 to 99 gives "llo", and 3
        // to 1 gives nothing.
        start = std::clamp(start, 0, int(v.size()));
        end = end < 0 ? int(v.size()) : std::clamp(end, start, int(v.size()));
        return v.mid(start, end - start);
    }
    int characterCount() const override { return int(value().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = std::clamp(offset, 0, characterCount());
        return {};
    }

    // Editing. An obscured field shows the tool no text, so its offsets mean nothing: a
    // replacement sets the whole text and an insertion goes in at the caret.
    void deleteText(int start, int end) override {
        if (item_ && !item_->config.isObscured)
            edit(start, end, {});
    }
    void insertText(int offset, const QString& text) override {
        // The pair -1, -1 stands for the caret and passes through edit() unchanged.
        if (item_ && item_->config.isObscured)
            edit(-1, -1, text);
        else
            edit(offset, offset, text);
    }
    void replaceText(int start, int end, const QString& text) override {
        if (item_ && item_->config.isObscured)
            edit(0, std::numeric_limits<int>::max(), text);
        else
            edit(start, end, text);
    }

private:
    void edit(int start, int end, const QString& text) {
        const SemanticsTextEdit* e = item_ ? textEditOf(item_->config) : nullptr;
        if (!e || !item_->config.isTextField || !e->replace)
            return;
        auto fn = e->replace;  // a copy: the edit rebuilds the tree
        // An end before the start is raised to it, so 5 to 2 becomes an insertion at 5. The
        // offsets are not limited to the text's length here, as they are in select().
        fn(start, std::max(start, end), text);
    }
    void select(int start, int end) {
        const SemanticsTextEdit* e = item_ ? textEditOf(item_->config) : nullptr;
        if (!e || item_->config.isObscured || !e->select)
            return;
        const int n = characterCount();
        auto fn = e->select;
        // The two ends are clamped one by one and not sorted, so a backward selection such as 7 to
        // 3 keeps its direction, with the caret at 3.
        fn(std::clamp(start, 0, n), std::clamp(end, 0, n));
    }

    AccessibilityBridge* bridge_;
    AccessibilityBridge::Item* item_;
};

// Qt calls this for objects of all kinds. Null for one that is not a bridge's window lets Qt go on
// to its other factories.
QAccessibleInterface* windowFactory(const QString&, QObject* object) {
    for (AccessibilityBridge* b : Activation::instance().bridges)
        if (static_cast<QObject*>(&b->window()) == object)
            return b->makeRootInterface();
    return nullptr;
}

}  // namespace

// The window: the root of its semantics tree's accessible objects. Qt's cache owns it.
class WindowRootInterface final : public QAccessibleInterface {
public:
    // The window is kept apart from the bridge, so the title, geometry and state do not depend on
    // bridge_, which detach() clears.
    explicit WindowRootInterface(AccessibilityBridge& b) : bridge_(&b), window_(&b.window()) {}
    void detach() { bridge_ = nullptr; }
    bool isValid() const override { return bridge_ != nullptr; }
    QObject* object() const override { return window_; }
    QWindow* window() const override { return window_; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(qApp);
    }
    QAccessibleInterface* child(int index) const override {
        if (!bridge_ || index < 0 || index >= int(bridge_->top_.size()))
            return nullptr;
        return bridge_->top_[size_t(index)]->iface;
    }
    int childCount() const override { return bridge_ ? int(bridge_->top_.size()) : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return bridge_ ? indexIn(bridge_->top_, child) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        return bridge_ ? childAtPoint(bridge_->top_, *bridge_, QPoint(x, y)) : nullptr;
    }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? window_->title() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return QRect(window_->mapToGlobal(QPoint()), window_->size()); }
    QAccessible::Role role() const override { return QAccessible::Window; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.active = window_->isActive();
        s.invisible = !window_->isVisible();
        return s;
    }

private:
    AccessibilityBridge* bridge_;
    QWindow* window_;
};

void Activation::accessibilityActiveChanged(bool a) {
    // Stored before the loop, so a bridge constructed meanwhile starts with the new value. The
    // loop walks a copy because such a bridge appends itself to the list.
    active = a;
    for (AccessibilityBridge* b : std::vector<AccessibilityBridge*>(bridges))
        b->setActive(a);
}

AccessibilityBridge::AccessibilityBridge(QWindow& window, PipelineOwner& pipeline)
    : window_(window), pipeline_(pipeline) {
    // Runs once for the process: the factory serves all the bridges through the shared list, and
    // installing it again would have Qt ask it twice.
    static const bool installed = (QAccessible::installFactory(&windowFactory), true);
    (void)installed;
    Activation& a = Activation::instance();
    // Joins the list before setActive(), which may build the tree and send events; Qt can ask for
    // the window's interface then, and windowFactory() finds bridges by this list.
    a.bridges.push_back(this);
    setActive(a.active);
}

AccessibilityBridge::~AccessibilityBridge() {
    auto& list = Activation::instance().bridges;
    // Leaves the list first, so that neither the observer nor windowFactory() reaches a bridge
    // that is being taken apart. The items are then released without events.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    for (auto& item : top_)
        release(*item, false);
    top_.clear();
    if (root_) {
        root_->detach();
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(root_));
    }
}

QAccessibleInterface* AccessibilityBridge::interfaceFor(const Item* item) const {
    return item ? item->iface : nullptr;
}

QAccessibleInterface* AccessibilityBridge::makeRootInterface() {
    // Made on first request and kept, so events sent on root_ concern the same object that Qt got
    // from the factory.
    if (!root_)
        root_ = new WindowRootInterface(*this);
    return root_;
}

void AccessibilityBridge::setActive(bool active) {
    if (active == active_)
        return;
    active_ = active;
    if (active) {
        built_ = false;
        // Remembers whether the bridge itself switched semantics on. If they were on already,
        // someone else uses them, and switching the bridge off must leave them running.
        if (!pipeline_.semanticsEnabled()) {
            pipeline_.setSemanticsEnabled(true);  // asks for a frame
            enabledSemantics_ = true;
        }
        // Builds at once if a tree exists already. If semantics were off until now there may be no
        // root yet; sync() then returns and a later call, after a frame, does the building.
        sync();
        return;
    }
    for (auto& item : top_)
        release(*item, false);
    top_.clear();
    built_ = false;
    if (enabledSemantics_) {
        pipeline_.setSemanticsEnabled(false);
        enabledSemantics_ = false;
    }
}

void AccessibilityBridge::moveAccessibilityFocus(Item* item) {
    if (item == accessibilityFocus_)
        return;
    auto handler = [](Item* i, SemanticsAction a) -> std::function<void()> {
        if (!i)
            return {};
        auto it = i->config.actions.find(a);
        return it == i->config.actions.end() ? std::function<void()>() : it->second;
    };
    // Copies: the handlers may change the tree.
    auto lose = handler(accessibilityFocus_, SemanticsAction::didLoseAccessibilityFocus);
    auto gain = handler(item, SemanticsAction::didGainAccessibilityFocus);
    // Set before the handlers run, so a handler that asks for the same item again returns at the
    // first test instead of recursing. A null item is allowed: the old one loses the focus and
    // none gains it.
    accessibilityFocus_ = item;
    if (lose)
        lose();
    if (gain)
        gain();
}

void AccessibilityBridge::send(QAccessibleEvent& e) {
    // The listener hears the event before Qt does. All of the bridge's events pass through here,
    // so it sees them in the order they are sent.
    if (onEvent)
        onEvent(e);
    QAccessible::updateAccessibility(&e);
}

void AccessibilityBridge::sync() {
    const SemanticsNode* root = pipeline_.semanticsRoot();
    if (!root || (built_ && pipeline_.semanticsGeneration() == generation_))
        return;
    // Recorded before any event goes out: a listener that calls sync() during the reconciling
    // finds the generation current and returns, instead of starting a second pass over
    // half-changed items.
    generation_ = pipeline_.semanticsGeneration();
    focusedNow_ = nullptr;
    // The semantics root has no item of its own, since the window stands for it; its children
    // become the top items. create() sends nothing, so one reorder event on the window covers the
    // whole first tree.
    if (!built_) {
        // The first tree is news to nobody item by item: the window's children changed.
        for (const auto& n : root->children)
            top_.push_back(create(*n, nullptr));
        built_ = true;
        if (root_) {
            QAccessibleEvent e(root_, QAccessible::ObjectReorder);
            send(e);
        }
    } else {
        reconcileChildren(nullptr, top_, root->children);
    }
    // The tool's focus follows the keyboard's, once the tree is in place.
    if (Item* focused = std::exchange(focusedNow_, nullptr)) {
        QAccessibleEvent e(focused->iface, QAccessible::Focus);
        send(e);
        moveAccessibilityFocus(focused);
    }
}

std::unique_ptr<AccessibilityBridge::Item> AccessibilityBridge::create(const SemanticsNode& node,
                                                                       Item* parent) {
    // The Item is allocated on its own, so its address holds when the vectors around it grow; the
    // interface and the children's `parent` rely on that. No events are sent here, which leaves
    // the announcement to the caller. If several nodes claim the focus, the last one visited is
    // kept.
    auto item = std::make_unique<Item>();
    item->parent = parent;
    item->rect = node.rect;
    item->config = node.config;
    item->iface = new NodeInterface(*this, *item);
    item->id = QAccessible::registerAccessibleInterface(item->iface);
    if (node.config.isFocused)
        focusedNow_ = item.get();
    for (const auto& c : node.children)
        item->children.push_back(create(*c, item.get()));
    return item;
}

void AccessibilityBridge::release(Item& item, bool announce) {
    // The event goes out first, while the interface is still registered and can answer. The
    // children go without one, since the removal of their parent covers them.
    if (announce) {
        QAccessibleEvent e(item.iface, QAccessible::ObjectDestroyed);
        send(e);
    }
    for (auto& c : item.children)
        release(*c, false);
    // Both pointers may name this item, which the caller frees next; left alone they would dangle
    // in moveAccessibilityFocus() and sync().
    if (accessibilityFocus_ == &item)
        accessibilityFocus_ = nullptr;
    if (focusedNow_ == &item)
        focusedNow_ = nullptr;
    static_cast<NodeInterface*>(item.iface)->detach();
    QAccessible::deleteAccessibleInterface(item.id);
    item.iface = nullptr;
}

bool AccessibilityBridge::reconcileChildren(
    Item* parent, std::vector<std::unique_ptr<Item>>& items,
    const std::vector<std::unique_ptr<SemanticsNode>>& nodes) {
    // Children are matched by place and role: a node that keeps both is the same object.
    bool changed = false;
    // Place counts, not identity. If texts A, B become X, A, B, the first item is renamed to X,
    // the second to A, and a new item is made for B. If a heading is put before a button and a
    // text, the roles no longer line up, so both old items are replaced and a third is added.
    for (size_t i = 0; i < nodes.size(); ++i) {
        const SemanticsNode& n = *nodes[i];
        if (i < items.size() && roleOf(items[i]->config) == roleOf(n.config)) {
            // The compound assignment runs reconcile() for each matched child; a short-circuit ||
            // would skip the rest after the first change.
            changed |= reconcile(*items[i], n);
            continue;
        }
        // The old item is announced and released before its successor is made, but it stays in its
        // slot until the new one is moved in, so the indexes of the others do not shift.
        if (i < items.size())
            release(*items[i], true);
        auto item = create(n, parent);
        Item* made = item.get();
        if (i < items.size())
            items[i] = std::move(item);
        else
            items.push_back(std::move(item));
        QAccessibleEvent e(made->iface, QAccessible::ObjectCreated);
        send(e);
        // A live region that appears is to be read out as well, hence the show event on top of the
        // creation.
        if (made->config.liveRegion) {
            QAccessibleEvent show(made->iface, QAccessible::ObjectShow);
            send(show);
        }
        changed = true;
    }
    // What is left over lies at the end, so removing from the back leaves the matched items in
    // place.
    while (items.size() > nodes.size()) {
        release(*items.back(), true);
        items.pop_back();
        changed = true;
    }
    return changed;
}

bool AccessibilityBridge::reconcile(Item& item, const SemanticsNode& node) {
    // `o` refers to the item's own configuration, which is overwritten below; after that it reads
    // the new values. Whatever needs the old ones (the states, the gained focus, the caret test,
    // the old value) has to be worked out before the assignment.
    const SemanticsConfiguration& o = item.config;
    const SemanticsConfiguration& n = node.config;
    QAccessibleInterface* iface = item.iface;
    // Becomes true when the label, the value or something below changes, the things a live region
    // reads out. It is also the result, which tells the parent that its content changed. A new
    // hint, state or caret does not count.
    bool content = false;
    if (o.label != n.label) {
        QAccessibleEvent e(iface, QAccessible::NameChanged);
        send(e);
        content = true;
    }
    if (o.hint != n.hint || o.tooltip != n.tooltip) {
        QAccessibleEvent e(iface, QAccessible::DescriptionChanged);
        send(e);
    }
    const QAccessible::State before = stateOf(o), after = stateOf(n);
    bool stateChanged = false;
    const QAccessible::State diff = changedStates(before, after, stateChanged);
    const bool gainedFocus = !o.isFocused && n.isFocused;
    const bool valueChanged = o.value != n.value;
    const bool caretChanged = o.textSelectionBase != n.textSelectionBase ||
                              o.textSelectionExtent != n.textSelectionExtent;
    const QString oldValue = o.value;
    // The interface answers from the new configuration from here on.
    item.rect = node.rect;
    item.config = n;
    if (valueChanged) {
        if (n.isTextField) {
            QAccessibleTextUpdateEvent e(iface, 0, oldValue, n.value);
            send(e);
        } else {
            QAccessibleValueChangeEvent e(iface, n.value);
            send(e);
        }
        content = true;
    }
    // Comes after the value event, so the offsets refer to text the tool has already been told
    // about. An extent of -1 means no caret and sends nothing. Base 6 and extent 2 report a
    // selection from 2 to 6 with the cursor at 2.
    if (caretChanged && n.isTextField && n.textSelectionExtent >= 0) {
        if (n.textSelectionBase != n.textSelectionExtent) {
            QAccessibleTextSelectionEvent e(iface,
                                            std::min(n.textSelectionBase, n.textSelectionExtent),
                                            std::max(n.textSelectionBase, n.textSelectionExtent));
            e.setCursorPosition(n.textSelectionExtent);
            send(e);
        } else {
            QAccessibleTextCursorEvent e(iface, n.textSelectionExtent);
            send(e);
        }
    }
    if (stateChanged) {
        QAccessibleStateChangeEvent e(iface, diff);
        send(e);
    }
    if (gainedFocus)
        focusedNow_ = &item;
    if (reconcileChildren(&item, item.children, node.children)) {
        content = true;
        // When the text inside an unlabelled button goes from "Play" to "Pause", the button's own
        // configuration stays the same but nameOf() gives a new name, so the button has to
        // announce it too.
        if (n.label.isEmpty() && namedByContent(roleOf(n))) {
            // Its name is made of what changed below it.
            QAccessibleEvent e(iface, QAccessible::NameChanged);
            send(e);
        }
    }
    if (content && n.liveRegion) {
        // Qt 6.4 has no announcement event; a live region that shows again is read out.
        QAccessibleEvent e(iface, QAccessible::ObjectShow);
        send(e);
        // The change counts as reported: false keeps a live region further out from being shown a
        // second time for it.
        return false;
    }
    return content;
}

}  // namespace engine
