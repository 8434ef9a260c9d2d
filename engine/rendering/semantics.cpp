/*
 * Searches, runs, prints and merges the nodes of the semantics tree. The list searches rest on
 * visit, which walks a node before its children, so their results come in tree order. Merging
 * happens on configurations, not nodes: absorb folds one into another, and the order of calls
 * matters because the values already present win for everything that cannot be combined.
 */
#include "engine/rendering/semantics.h"

#include <QStringList>
#include <iterator>

namespace engine {

// Tests the node before its children and stops at the first match, so an ancestor wins over a
// descendant with the same label. The whole label must match, case included; a merged label such
// as "Save\nDraft" is not found by "Save".
const SemanticsNode* SemanticsNode::findByLabel(const QString& l) const {
    if (config.label == l)
        return this;
    for (const auto& c : children)
        if (auto* f = c->findByLabel(l))
            return f;
    return nullptr;
}

// The pointers refer to nodes the tree still owns, so they are valid only as long as the tree is.
std::vector<const SemanticsNode*> SemanticsNode::findAll(
    const std::function<bool(const SemanticsNode&)>& match) const {
    std::vector<const SemanticsNode*> out;
    visit([&](const SemanticsNode& n) {
        if (match(n))
            out.push_back(&n);
    });
    return out;
}

bool SemanticsNode::hasRole(SemanticsRole role) const {
    switch (role) {
        case SemanticsRole::button:
            return config.isButton;
        case SemanticsRole::header:
            return config.isHeader;
        case SemanticsRole::textField:
            return config.isTextField;
        case SemanticsRole::link:
            return config.isLink;
        case SemanticsRole::image:
            return config.isImage;
        case SemanticsRole::toggle:
            // Having a state is what makes the role: a toggle that is off holds false, which is
            // still a value, and so counts. The checkbox case below works the same way.
            return config.isToggled.has_value();
        case SemanticsRole::checkbox:
            return config.isChecked.has_value();
    }
    // Reached only for a value outside the enumerators, as each of them returns above.
    return false;
}

std::vector<const SemanticsNode*> SemanticsNode::findByRole(SemanticsRole role) const {
    return findAll([role](const SemanticsNode& n) { return n.hasRole(role); });
}

// Walks the whole tree even when the root matches, then takes the first hit. Unlike findByLabel,
// it passes over a node that has the label but not the role.
const SemanticsNode* SemanticsNode::find(SemanticsRole role, const QString& label) const {
    auto found =
        findAll([&](const SemanticsNode& n) { return n.hasRole(role) && n.config.label == label; });
    return found.empty() ? nullptr : found.front();
}

bool SemanticsNode::perform(SemanticsAction a) const {
    auto it = config.actions.find(a);
    // An entry with an empty function counts as not offered, although hasAction, which looks only
    // at the key, reports it.
    if (it == config.actions.end() || !it->second)
        return false;
    it->second();
    return true;
}

QString SemanticsNode::toString(int depth) const {
    QStringList parts;
    const SemanticsConfiguration& c = config;
    auto flag = [&](bool on, const char* name) {
        if (on)
            parts << QString::fromLatin1(name);
    };
    flag(c.isButton, "button");
    flag(c.isHeader, "header");
    flag(c.isTextField, "textField");
    flag(c.isLink, "link");
    flag(c.isImage, "image");
    flag(c.scopesRoute, "scopesRoute");
    flag(c.namesRoute, "namesRoute");
    flag(c.liveRegion, "liveRegion");
    if (!c.label.isEmpty())
        parts << QStringLiteral("label=\"%1\"").arg(c.label);
    if (!c.value.isEmpty())
        parts << QStringLiteral("value=\"%1\"").arg(c.value);
    // These three states have three outcomes: nothing is printed when unset, and otherwise one
    // word for true and another for false.
    if (c.isEnabled)
        parts << (*c.isEnabled ? QStringLiteral("enabled") : QStringLiteral("disabled"));
    if (c.isChecked)
        parts << (*c.isChecked ? QStringLiteral("checked") : QStringLiteral("unchecked"));
    if (c.isToggled)
        parts << (*c.isToggled ? QStringLiteral("toggled") : QStringLiteral("untoggled"));
    flag(c.isSelected, "selected");
    flag(c.isFocusable, "focusable");
    flag(c.isFocused, "focused");
    static const char* names[] = {"tap",
                                  "longPress",
                                  "increase",
                                  "decrease",
                                  "scrollUp",
                                  "scrollDown",
                                  "focus",
                                  "dismiss",
                                  "didGainAccessibilityFocus",
                                  "didLoseAccessibilityFocus"};
    for (const auto& [a, fn] : c.actions)
        parts << QStringLiteral("action:") + QString::fromLatin1(names[int(a)]);
    // Two spaces per level, so a node at depth 2 starts after four. A node with no parts still
    // gets its line, which keeps its children's indentation readable.
    QString out =
        QString(depth * 2, QLatin1Char(' ')) + parts.join(QLatin1Char(' ')) + QLatin1Char('\n');
    for (const auto& child : children)
        out += child->toString(depth + 1);
    return out;
}

// Can be called repeatedly to fold in several configurations; the first to supply a single-valued
// field decides it.
void SemanticsConfiguration::absorb(const SemanticsConfiguration& o) {
    auto join = [](QString& into, const QString& add) {
        if (add.isEmpty())
            return;
        // The newline goes only between two texts: "Save" and "Draft" give "Save\nDraft", while an
        // empty side adds no stray break.
        into = into.isEmpty() ? add : into + QLatin1Char('\n') + add;
    };
    join(label, o.label);
    join(value, o.value);
    join(hint, o.hint);
    join(tooltip, o.tooltip);
    isButton |= o.isButton;
    isHeader |= o.isHeader;
    isTextField |= o.isTextField;
    isLink |= o.isLink;
    isImage |= o.isImage;
    isFocused |= o.isFocused;
    isSelected |= o.isSelected;
    isFocusable |= o.isFocusable;
    scopesRoute |= o.scopesRoute;
    liveRegion |= o.liveRegion;
    namesRoute |= o.namesRoute;
    // A value already set stays, even when it is false: a disabled configuration absorbing an
    // enabled one remains disabled.
    if (!isEnabled)
        isEnabled = o.isEnabled;
    if (!isChecked)
        isChecked = o.isChecked;
    if (!isToggled)
        isToggled = o.isToggled;
    if (!currentValueLength)
        currentValueLength = o.currentValueLength;
    isObscured |= o.isObscured;
    // A negative base means no selection here. Base and extent are taken together so that they
    // describe one selection: -1, -1 absorbing 2, 5 becomes 2, 5, while a caret at 0, 0 is kept.
    if (textSelectionBase < 0) {
        textSelectionBase = o.textSelectionBase;
        textSelectionExtent = o.textSelectionExtent;
    }
    for (const auto& [a, fn] : o.actions)
        actions.emplace(a, fn);
    if (!replaceText)
        replaceText = o.replaceText;
    if (!selectText)
        selectText = o.selectText;
}

// Parents come before children and siblings in stored order; findAll and find depend on this.
void SemanticsNode::visit(const std::function<void(const SemanticsNode&)>& fn) const {
    fn(*this);
    for (const auto& c : children)
        c->visit(fn);
}

}  // namespace engine
