// The window's semantics as Qt's accessibility layer shows them to assistive tools: roles,
// names, states and geometry of each control, actions that reach the app, and events only
// for the nodes that changed.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <algorithm>
#include <array>

#include "engine/embedding/accessibility_bridge.h"
#include "engine/embedding/window_host.h"
#include "engine/rendering/object.h"
#include "engine/testing/view_tester.h"
#include "engine/text/editable_text.h"
#include "engine/views/basic.h"

namespace engine {
namespace {

struct Recorded {
    QAccessible::Event type;
    QAccessibleInterface* iface;
};

template <class Done>
bool waitFor(Done done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

QAccessibleInterface* findNamed(QAccessibleInterface* in, const QString& name) {
    if (!in)
        return nullptr;
    if (in->text(QAccessible::Name) == name)
        return in;
    for (int i = 0; i < in->childCount(); ++i)
        if (auto* f = findNamed(in->child(i), name))
            return f;
    return nullptr;
}

struct Form {
    TextEditingControllerPtr email = TextEditingController::withText("me@example.com");
    TextEditingControllerPtr password = TextEditingController::withText("secret");
    int presses = 0;

    ViewPtr build(const QString& buttonLabel) {
        SemanticsConfiguration button;
        button.isButton = true;
        button.isEnabled = true;
        button.label = buttonLabel;
        button.actions[SemanticsAction::tap] = [this] { ++presses; };
        SemanticsConfiguration check;
        check.label = QStringLiteral("Remember me");
        check.isChecked = true;
        check.isEnabled = false;
        auto field = [](TextEditingControllerPtr c, bool obscure, const QString& label) {
            EditableTextOptions o;
            o.controller = std::move(c);
            o.obscureText = obscure;
            SemanticsConfiguration name;
            name.annotatesChild = true;
            name.label = label;
            return make<Semantics>(name, make<SizedBox>(200, 30, make<EditableText>(std::move(o))));
        };
        return column({make<Semantics>(button, make<SizedBox>(120, 30)),
                       field(email, false, QStringLiteral("E-mail")),
                       field(password, true, QStringLiteral("Password")),
                       make<Semantics>(check, make<SizedBox>(20, 20))});
    }
};

TEST(AccessibilityBridgeTest, ControlsReachAssistiveToolsAndOnlyChangesAreSent) {
    ensureGuiApplication();
    Form form;
    WindowHost window(Size(300, 200));
    std::vector<Recorded> recorded;
    window.accessibility().onEvent = [&](QAccessibleEvent& e) {
        recorded.push_back({e.type(), e.accessibleInterface()});
    };
    window.setTitle(QStringLiteral("Form"));
    window.setRootView(form.build(QStringLiteral("Connect")));
    window.show();
    // No assistive tool: no semantics are built, the window shows no children.
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->role(), QAccessible::Window);
    EXPECT_EQ(root->text(QAccessible::Name), "Form");
    // The application lists the window, as AT-SPI walks it from the application down.
    QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_NE(app, nullptr);
    EXPECT_GE(app->indexOfChild(root), 0);
    EXPECT_EQ(root->parent(), app);
    EXPECT_FALSE(window.host().pipeline().semanticsEnabled());
    EXPECT_EQ(root->childCount(), 0);

    QAccessible::setActive(true);
    ASSERT_TRUE(waitFor([&] { return findNamed(root, QStringLiteral("Remember me")) != nullptr; }));

    struct Expected {
        const char* name;
        QAccessible::Role role;
        QSize size;
    };
    const Expected expected[] = {{"Connect", QAccessible::Button, {120, 30}},
                                 {"E-mail", QAccessible::EditableText, {200, 30}},
                                 {"Password", QAccessible::EditableText, {200, 30}},
                                 {"Remember me", QAccessible::CheckBox, {20, 20}}};
    int lastTop = -1;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        QAccessibleInterface* n = findNamed(root, QString::fromLatin1(e.name));
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->role(), e.role);
        EXPECT_EQ(n->rect().size(), e.size);
        EXPECT_TRUE(root->rect().contains(n->rect()));
        // Reading order is the column's order, top to bottom.
        EXPECT_GT(n->rect().top(), lastTop);
        lastTop = n->rect().top();
        EXPECT_EQ(n->parent(), root);
        EXPECT_EQ(root->child(root->indexOfChild(n)), n);
        EXPECT_EQ(root->childAt(n->rect().center().x(), n->rect().center().y()), n);
    }
    QAccessibleInterface* button = findNamed(root, QStringLiteral("Connect"));
    QAccessibleInterface* email = findNamed(root, QStringLiteral("E-mail"));
    QAccessibleInterface* password = findNamed(root, QStringLiteral("Password"));
    QAccessibleInterface* check = findNamed(root, QStringLiteral("Remember me"));
    EXPECT_FALSE(button->state().disabled);
    EXPECT_TRUE(check->state().checkable);
    EXPECT_TRUE(check->state().checked);
    EXPECT_TRUE(check->state().disabled);
    EXPECT_TRUE(email->state().editable);
    EXPECT_FALSE(email->state().passwordEdit);
    EXPECT_TRUE(password->state().passwordEdit);

    // Text fields: text and caret; the password field shows nothing of what it holds.
    ASSERT_NE(email->textInterface(), nullptr);
    EXPECT_EQ(email->text(QAccessible::Value), "me@example.com");
    EXPECT_EQ(email->textInterface()->text(0, 2), "me");
    EXPECT_EQ(email->textInterface()->characterCount(), 14);
    EXPECT_EQ(email->textInterface()->cursorPosition(), form.email->selection().extent);
    ASSERT_NE(password->textInterface(), nullptr);
    EXPECT_EQ(password->text(QAccessible::Value), "");
    EXPECT_EQ(password->textInterface()->characterCount(), 0);
    EXPECT_EQ(password->textInterface()->text(0, -1), "");
    EXPECT_EQ(password->textInterface()->selectionCount(), 0);

    // Pressing through the accessibility action runs the button's callback.
    ASSERT_NE(button->actionInterface(), nullptr);
    EXPECT_TRUE(button->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(form.presses, 1);

    // One label changes: one event, for that node, which stays the same object.
    recorded.clear();
    window.setRootView(form.build(QStringLiteral("Disconnect")));
    ASSERT_TRUE(waitFor([&] { return !recorded.empty(); }));
    // A frame's events are sent together, so all of them are in by now.
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].type, QAccessible::NameChanged);
    EXPECT_EQ(recorded[0].iface, button);
    EXPECT_EQ(button->text(QAccessible::Name), "Disconnect");

    // A selection in the e-mail field: a selection event for that field only.
    recorded.clear();
    form.email->setSelection({3, 10});
    ASSERT_TRUE(waitFor([&] { return !recorded.empty(); }));
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].type, QAccessible::TextSelectionChanged);
    EXPECT_EQ(recorded[0].iface, email);
    int start = 0, end = 0;
    email->textInterface()->selection(0, &start, &end);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 10);
    EXPECT_EQ(email->textInterface()->cursorPosition(), 10);

    // The tool goes away: the tree is dropped and no longer built.
    QAccessible::setActive(false);
    EXPECT_EQ(root->childCount(), 0);
    EXPECT_FALSE(window.host().pipeline().semanticsEnabled());
}

TEST(AccessibilityBridgeTest, AssistiveToolsTypeIntoFieldsAndFocusFollowsTheKeyboard) {
    ensureGuiApplication();
    Form form;
    // Two controls that count what the tool's focus tells them.
    struct Counts {
        int gained = 0, lost = 0, focused = 0;
    };
    Counts first, second;
    auto focusable = [](Counts& c, const QString& label) {
        SemanticsConfiguration s;
        s.isButton = true;
        s.label = label;
        s.actions[SemanticsAction::focus] = [&c] { ++c.focused; };
        s.actions[SemanticsAction::didGainAccessibilityFocus] = [&c] { ++c.gained; };
        s.actions[SemanticsAction::didLoseAccessibilityFocus] = [&c] { ++c.lost; };
        return make<Semantics>(s, make<SizedBox>(80, 20));
    };
    WindowHost window(Size(300, 300));
    std::vector<Recorded> recorded;
    window.accessibility().onEvent = [&](QAccessibleEvent& e) {
        recorded.push_back({e.type(), e.accessibleInterface()});
    };
    window.setRootView(
        column({form.build(QStringLiteral("Connect")), focusable(first, QStringLiteral("First")),
                focusable(second, QStringLiteral("Second"))}));
    window.show();
    QAccessible::setActive(true);
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window);
    ASSERT_TRUE(waitFor([&] { return findNamed(root, QStringLiteral("Second")) != nullptr; }));
    QAccessibleInterface* email = findNamed(root, QStringLiteral("E-mail"));
    QAccessibleInterface* password = findNamed(root, QStringLiteral("Password"));
    ASSERT_NE(email, nullptr);
    ASSERT_NE(password, nullptr);

    // Edits through the editable-text interface reach the field as typing does.
    QAccessibleEditableTextInterface* edit = email->editableTextInterface();
    ASSERT_NE(edit, nullptr);
    struct EditStep {
        const char* what;
        std::function<void()> run;
        const char* text;
    };
    const EditStep steps[] = {
        {"replace all",
         [&] {
             edit->replaceText(0, email->textInterface()->characterCount(),
                               QStringLiteral("a@b.c"));
         },
         "a@b.c"},
        {"insert", [&] { edit->insertText(1, QStringLiteral("nn")); }, "ann@b.c"},
        {"delete", [&] { edit->deleteText(0, 1); }, "nn@b.c"},
        {"offsets past the end are clamped", [&] { edit->insertText(99, QStringLiteral("x")); },
         "nn@b.cx"},
        {"value", [&] { email->setText(QAccessible::Value, QStringLiteral("me@home.test")); },
         "me@home.test"},
    };
    for (const EditStep& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        EXPECT_EQ(form.email->text(), QString::fromLatin1(step.text));
        ASSERT_TRUE(waitFor([&] { return email->text(QAccessible::Value) == step.text; }));
    }
    email->textInterface()->setSelection(0, 3, 7);
    ASSERT_TRUE(waitFor([&] { return form.email->selection() == TextSelection{3, 7}; }));
    email->textInterface()->setCursorPosition(2);
    ASSERT_TRUE(waitFor([&] { return form.email->selection() == TextSelection::collapsed(2); }));

    // The password field takes text but never shows it: setting it replaces what it holds,
    // an insertion goes in at its caret, and deleting by offsets it does not show does nothing.
    QAccessibleEditableTextInterface* secret = password->editableTextInterface();
    ASSERT_NE(secret, nullptr);
    secret->replaceText(0, password->textInterface()->characterCount(), QStringLiteral("pw"));
    EXPECT_EQ(form.password->text(), "pw");
    secret->insertText(0, QStringLiteral("!"));
    EXPECT_EQ(form.password->text(), "pw!");
    secret->deleteText(0, 1);
    EXPECT_EQ(form.password->text(), "pw!");
    password->textInterface()->setCursorPosition(0);
    EXPECT_TRUE(waitFor([&] { return password->state().passwordEdit; }));
    EXPECT_EQ(password->text(QAccessible::Value), "");
    EXPECT_EQ(password->textInterface()->characterCount(), 0);

    // The tool moves its focus: the node it leaves and the one it reaches hear of it, and
    // the keyboard focus is asked to follow.
    QAccessibleInterface* a = findNamed(root, QStringLiteral("First"));
    QAccessibleInterface* b = findNamed(root, QStringLiteral("Second"));
    a->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_EQ((std::array{first.gained, first.lost, first.focused}), (std::array{1, 0, 1}));
    b->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_EQ((std::array{first.gained, first.lost, first.focused}), (std::array{1, 1, 1}));
    EXPECT_EQ((std::array{second.gained, second.lost, second.focused}), (std::array{1, 0, 1}));

    // The keyboard focus moves to the e-mail field: the tool hears of it and its focus follows.
    recorded.clear();
    email->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitFor([&] { return email->state().focused; }));
    EXPECT_TRUE(std::any_of(recorded.begin(), recorded.end(), [&](const Recorded& r) {
        return r.type == QAccessible::Focus && r.iface == email;
    }));
    EXPECT_EQ(window.accessibility().interfaceFor(window.accessibility().accessibilityFocus()),
              email);
    EXPECT_EQ((std::array{second.gained, second.lost}), (std::array{1, 1}));
    QAccessible::setActive(false);
    EXPECT_EQ(window.accessibility().accessibilityFocus(), nullptr);
}

TEST(AccessibilityBridgeTest, ControlsWithoutALabelAreNamedByTheirContentOrTooltip) {
    ensureGuiApplication();
    // Each control holds a node of its own below it (its text, or the press region that
    // carries an icon button's tooltip), as the kit's buttons do.
    auto control = [](bool button, const QString& text, const QString& tooltip) {
        SemanticsConfiguration outer;
        outer.isButton = button;
        outer.isHeader = !button;
        SemanticsConfiguration inner;
        inner.label = text;
        inner.tooltip = tooltip;
        inner.actions[SemanticsAction::tap] = [] {};
        return make<Semantics>(outer, make<Semantics>(inner, make<SizedBox>(40, 20)));
    };
    // A tooltip around a button: a node of its own above it.
    auto wrapped = [&](const QString& tooltip) {
        SemanticsConfiguration tip;
        tip.tooltip = tooltip;
        return make<Semantics>(tip, control(true, {}, {}));
    };
    auto screen = [&](const QString& first) {
        return column({control(true, first, {}), control(true, {}, QStringLiteral("Settings")),
                       control(false, QStringLiteral("Lines"), {}), control(true, {}, {}),
                       wrapped(QStringLiteral("Play"))});
    };
    WindowHost window(Size(300, 200));
    std::vector<Recorded> recorded;
    window.accessibility().onEvent = [&](QAccessibleEvent& e) {
        recorded.push_back({e.type(), e.accessibleInterface()});
    };
    window.setRootView(screen(QStringLiteral("Connect")));
    QAccessible::setActive(true);
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window);
    ASSERT_TRUE(waitFor([&] { return root->childCount() == 5; }));
    const std::pair<QAccessible::Role, const char*> expected[] = {
        {QAccessible::Button, "Connect"},
        {QAccessible::Button, "Settings"},
        {QAccessible::Heading, "Lines"},
        {QAccessible::Button, ""},  // nothing to name it by: the dump reports it
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(root->child(i)->role(), expected[i].first);
        EXPECT_EQ(root->child(i)->text(QAccessible::Name), expected[i].second);
    }
    ASSERT_EQ(root->child(4)->childCount(), 1);
    EXPECT_EQ(root->child(4)->child(0)->text(QAccessible::Name), "Play");
    // The text inside changes: the button's name changed too.
    QAccessibleInterface* button = root->child(0);
    recorded.clear();
    window.setRootView(screen(QStringLiteral("Disconnect")));
    ASSERT_TRUE(waitFor([&] { return !recorded.empty(); }));
    EXPECT_EQ(button->text(QAccessible::Name), "Disconnect");
    EXPECT_TRUE(std::any_of(recorded.begin(), recorded.end(), [&](const Recorded& r) {
        return r.type == QAccessible::NameChanged && r.iface == button;
    }));
    QAccessible::setActive(false);
}

TEST(AccessibilityBridgeTest, LiveRegionsAnnounceAndNodesComeAndGo) {
    ensureGuiApplication();
    auto screen = [](const QString& status, bool retry) {
        SemanticsConfiguration live;
        live.liveRegion = true;
        SemanticsConfiguration text;
        text.label = status;
        std::vector<ViewPtr> children{
            make<Semantics>(live, make<Semantics>(text, make<SizedBox>(200, 20)))};
        if (retry) {
            SemanticsConfiguration button;
            button.isButton = true;
            button.label = QStringLiteral("Retry");
            children.push_back(make<Semantics>(button, make<SizedBox>(80, 30)));
        }
        return column(std::move(children));
    };
    WindowHost window(Size(300, 200));
    std::vector<Recorded> recorded;
    window.accessibility().onEvent = [&](QAccessibleEvent& e) {
        recorded.push_back({e.type(), e.accessibleInterface()});
    };
    window.setRootView(screen(QStringLiteral("Connecting"), false));
    window.show();  // frames after the first run only while the window can be seen
    QAccessible::setActive(true);
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window);
    ASSERT_TRUE(waitFor([&] { return findNamed(root, QStringLiteral("Connecting")); }));
    QAccessibleInterface* status = findNamed(root, QStringLiteral("Connecting"));
    QAccessibleInterface* region = status->parent();
    ASSERT_NE(region, root);

    using E = QAccessible::Event;
    struct Step {
        const char* status;
        bool retry;
        std::vector<std::pair<E, const char*>> events;  // the node by its name after the step
    };
    const Step steps[] = {
        // A text inside a live region changes: the text's name, then the region is shown
        // again so that screen readers read it out (Qt 6.4 has no announcement event).
        {"Connected",
         false,
         {{QAccessible::NameChanged, "Connected"}, {QAccessible::ObjectShow, ""}}},
        {"Connected", true, {{QAccessible::ObjectCreated, "Retry"}}},
        {"Connected", false, {{QAccessible::ObjectDestroyed, nullptr}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.status);
        recorded.clear();
        window.setRootView(screen(QString::fromLatin1(step.status), step.retry));
        ASSERT_TRUE(waitFor([&] { return !recorded.empty(); }));
        ASSERT_EQ(recorded.size(), step.events.size());
        for (size_t i = 0; i < recorded.size(); ++i) {
            EXPECT_EQ(recorded[i].type, step.events[i].first);
            if (!step.events[i].second)
                continue;  // gone with its node
            ASSERT_NE(recorded[i].iface, nullptr);
            EXPECT_EQ(recorded[i].iface->text(QAccessible::Name), step.events[i].second);
        }
    }
    EXPECT_EQ(root->childCount(), 1);
    EXPECT_EQ(region->child(0), status);
    QAccessible::setActive(false);
}

}  // namespace
}  // namespace engine
