/*
 * Turns YAML text into a JSON tree by pulling libyaml events one at a time and growing the tree in
 * place. Parser owns the libyaml state and turns its errors into exceptions with a position, while
 * Builder dispatches the events, keeps a stack of open collections and types the scalars. Anchored
 * nodes are copied aside when they end, and an alias copies that stored value into the tree. A
 * running node weight measures these copies, which share one budget, and the stack size limits the
 * depth.
 */
#include "app/common/util/yaml.h"

#include <yaml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/common/util/json_members.h"

namespace velquin {

namespace {

// Empty text is refused, so a lone sign or an "e" with nothing after it does not pass as a number.
bool digits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Strips one sign at most: "--5" becomes "-5", which then fails the digit test.
std::string_view unsigned_(std::string_view s) {
    if (!s.empty() && (s[0] == '-' || s[0] == '+'))
        s.remove_prefix(1);
    return s;
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool isFloatText(std::string_view s) {
    // For "-1.5e-3" the sign goes first, the mantissa is "1.5" and the exponent "-3" is tested as
    // "3". Without an "e" the mantissa is the whole text.
    s = unsigned_(s);
    size_t e = s.find_first_of("eE");
    std::string_view mantissa = s.substr(0, e);
    if (e != std::string_view::npos && !digits(unsigned_(s.substr(e + 1))))
        return false;
    size_t dot = mantissa.find('.');
    if (dot == std::string_view::npos)
        return digits(mantissa);
    std::string_view whole = mantissa.substr(0, dot);
    std::string_view fraction = mantissa.substr(dot + 1);
    // A missing whole part needs digits after the point, so ".5" passes and "." does not.
    if (whole.empty())
        return digits(fraction);
    return digits(whole) && (fraction.empty() || digits(fraction));
}

// The core schema's value of a plain scalar; nullopt for text.
std::optional<base::Json> typedText(const std::string& s) {
    // This returns a filled optional that holds JSON null, which is distinct from the nullopt that
    // means text.
    if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL")
        return nullptr;
    if (s == "true" || s == "True" || s == "TRUE")
        return true;
    if (s == "false" || s == "False" || s == "FALSE")
        return false;
    // Must run before the float test, which also accepts bare digits and would turn 42 into 42.0.
    // The conversion is decimal, so "010" reads as 10.
    if (digits(unsigned_(s))) {
        // An integer keeps its meaning: one that fits no 64-bit integer is refused rather than
        // read as a rounded real (a port of 10^23 is no port).
        return std::stoll(s);
    }
    if (isFloatText(s))
        return std::stod(s);
    if (s == ".nan" || s == ".NaN" || s == ".NAN")
        return std::numeric_limits<double>::quiet_NaN();
    if (s == ".inf" || s == ".Inf" || s == ".INF" || s == "+.inf" || s == "+.Inf" || s == "+.INF")
        return std::numeric_limits<double>::infinity();
    if (s == "-.inf" || s == "-.Inf" || s == "-.INF")
        return -std::numeric_limits<double>::infinity();
    return std::nullopt;
}

}  // namespace

base::Json typedPlainScalar(const std::string& s) {
    std::optional<base::Json> typed = typedText(s);
    // A typed null is still a filled optional and stays null; the text is used just when no type
    // matched.
    return typed ? std::move(*typed) : base::Json(s);
}

namespace {

using base::Json;

[[noreturn]] void fail(size_t line, size_t column, const std::string& problem) {
    throw std::runtime_error("malformed YAML: error at line " + std::to_string(line) + ", column " +
                             std::to_string(column) + ": " + problem);
}

// libyaml marks count lines and columns from zero, messages from one.
[[noreturn]] void fail(const yaml_mark_t& mark, const std::string& problem) {
    fail(mark.line + 1, mark.column + 1, problem);
}

std::string at(const yaml_mark_t& mark) {
    return "line " + std::to_string(mark.line + 1) + ", column " + std::to_string(mark.column + 1);
}

// Must list the same spellings as the null case of typedText, so that a plain key and a plain
// value agree on what is null.
bool nullText(std::string_view s) {
    return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL";
}

// Whole blocks of 64 bytes count, so 200 bytes add 3 and 63 add nothing. This makes copies of long
// texts cost budget in proportion to their size.
size_t textWeight(size_t bytes) {
    return bytes / 64;
}

// Owns the libyaml parser and is therefore not copyable. The input is not copied: both libyaml and
// the error path read the caller's text, which must outlive this object.
class Parser {
public:
    explicit Parser(const std::string& text) : text_(text) {
        if (!yaml_parser_initialize(&parser_))
            throw std::bad_alloc();
        yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()),
                                     text.size());
    }
    ~Parser() { yaml_parser_delete(&parser_); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // The next event; the caller deletes it.
    void next(yaml_event_t& event) {
        if (!yaml_parser_parse(&parser_, &event))
            raise();
    }

private:
    // Running out of memory stays std::bad_alloc, so it is not reported as malformed input. Other
    // errors become the runtime_error that fail builds.
    [[noreturn]] void raise() const {
        if (parser_.error == YAML_MEMORY_ERROR)
            throw std::bad_alloc();
        std::string problem = parser_.problem ? parser_.problem : "unreadable text";
        if (parser_.error == YAML_READER_ERROR) {
            // Encoding faults carry a byte offset rather than a mark.
            if (parser_.problem_value >= 0) {
                char value[16];
                std::snprintf(value, sizeof value, " #%02X", parser_.problem_value);
                problem += value;
            }
            size_t offset = std::min(parser_.problem_offset, text_.size());
            auto end = text_.begin() + static_cast<std::ptrdiff_t>(offset);
            size_t line = static_cast<size_t>(std::count(text_.begin(), end, '\n'));
            // The first line is handled apart because offset - 1 would wrap around at offset 0.
            size_t lineStart = line == 0 ? 0 : text_.rfind('\n', offset - 1) + 1;
            size_t column = offset - lineStart;
            fail(line + 1, column + 1, problem);
        }
        // Context names the enclosing construct and where it began, which can be far from the
        // place where the problem shows.
        if (parser_.context)
            problem +=
                std::string(" ") + parser_.context + " that starts at " + at(parser_.context_mark);
        fail(parser_.problem_mark, problem);
    }

    // A reference, not a copy.
    const std::string& text_;
    yaml_parser_t parser_;
};

// Frees the event on each way out of a loop turn, including when a handler throws. The zeroed
// start makes deletion valid even if parsing failed before filling it.
struct Event {
    yaml_event_t event{};
    Event() = default;
    ~Event() { yaml_event_delete(&event); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
};

// Builds the tree in place from the parser's events, without recursion: each open sequence or
// map is a frame that points at its node in the tree. Only the innermost node grows, so the
// pointers of the open frames stay valid.
class Builder {
public:
    explicit Builder(const std::string& text) : parser_(text) {}

    Json run() {
        for (;;) {
            // A new event for each turn: its strings are freed at the end of the turn, so handlers
            // copy whatever they keep.
            Event e;
            parser_.next(e.event);
            const yaml_event_t& ev = e.event;
            switch (ev.type) {
                case YAML_SCALAR_EVENT:
                    scalar(ev);
                    break;
                case YAML_ALIAS_EVENT:
                    alias(ev);
                    break;
                case YAML_SEQUENCE_START_EVENT:
                    open(ev, false, ev.data.sequence_start.anchor);
                    break;
                case YAML_MAPPING_START_EVENT:
                    open(ev, true, ev.data.mapping_start.anchor);
                    break;
                case YAML_SEQUENCE_END_EVENT:
                case YAML_MAPPING_END_EVENT:
                    close();
                    break;
                // Reading stops here, so text after the first document is not parsed and errors in
                // it go unreported. Empty input reaches the stream end with a null root, which
                // becomes an empty map.
                case YAML_DOCUMENT_END_EVENT:
                case YAML_STREAM_END_EVENT:
                case YAML_NO_EVENT:
                    // Only the first document counts, as for a profile file.
                    return root_.is_null() ? Json::object() : std::move(root_);
                case YAML_STREAM_START_EVENT:
                case YAML_DOCUMENT_START_EVENT:
                    break;
            }
        }
    }

private:
    // What an anchor names: a copy of its node, made when the node ends.
    struct Anchor {
        std::string name;
        // Stays true until the node has ended; an alias that finds it true lies inside the node it
        // names.
        bool open = true;
        bool scalar = false;
        Json value;
        std::string keyText;  // what the node gives as a map key, for scalars
        size_t weight = 0;
        // Zero for a scalar, one for a collection without nested collections.
        int height = 0;  // levels of sequences and maps
    };

    struct Frame {
        Json* node = nullptr;
        bool map = false;
        Json* value = nullptr;  // a map's slot for the value after its key; null while a key is due
        // An index into anchors_ rather than a pointer, because that vector may reallocate while
        // the frame is open.
        std::optional<size_t> anchor;
        // The tree's weight before this node was counted, so the difference at close covers the
        // node and all it holds.
        size_t firstWeight = 0;
        // Counts this level and is raised as nested collections close or aliases are placed.
        int height = 1;
        yaml_mark_t mark{};
        // Keys of a large map, to find a repeated key without scanning it.
        std::unique_ptr<std::unordered_map<std::string, size_t>> index;
    };

    // Up to this many members a linear scan finds repeated keys; the 17th member builds the index.
    static constexpr size_t kIndexFrom = 16;

    bool keyDue() const {
        return !frames_.empty() && frames_.back().map && frames_.back().value == nullptr;
    }

    // Gives the slot for the next value: the root, the pending value of a map, or a new sequence
    // element. In a map a key must have been set first, as the slot pointer is null otherwise.
    // Taking the slot clears it, which makes the next event a key again.
    Json& place() {
        if (frames_.empty())
            return root_;
        Frame& f = frames_.back();
        if (f.map)
            return *std::exchange(f.value, nullptr);
        auto& items = f.node->get_ref<Json::array_t&>();
        items.emplace_back();
        return items.back();
    }

    void setKey(std::string key) {
        Frame& f = frames_.back();
        // The members as the vector they are, for access by position.
        auto& members = static_cast<Json::object_t::Container&>(f.node->get_ref<Json::object_t&>());
        // Key text is weighed here; the value that follows adds its own weight.
        weight_ += textWeight(key.size());
        std::optional<size_t> found;
        if (f.index) {
            if (auto it = f.index->find(key); it != f.index->end())
                found = it->second;
        } else {
            for (size_t i = 0; i < members.size(); ++i)
                if (members[i].first == key) {
                    found = i;
                    break;
                }
        }
        if (found) {
            // A repeated key keeps its place and takes the later value.
            Json& slot = members[*found].second;
            // Clears the earlier value at once, so nothing of it remains when the new one is a
            // collection that fills up gradually.
            slot = nullptr;
            f.value = &slot;
            return;
        }
        roomForMember(*f.node);
        // The search above showed that the key is absent, so it is appended to the vector directly
        // without a second lookup.
        members.emplace_back(std::move(key), nullptr);
        if (f.index) {
            f.index->emplace(members.back().first, members.size() - 1);
        } else if (members.size() > kIndexFrom) {
            // Indexes all members, including the one just appended. From then on each new key is
            // added to the index as it is appended.
            f.index = std::make_unique<std::unordered_map<std::string, size_t>>();
            for (size_t i = 0; i < members.size(); ++i)
                f.index->emplace(members[i].first, i);
        }
        f.value = &members.back().second;
    }

    // Registers the anchor as open before the node's content is read, which lets an alias inside
    // the node be recognised. A null name means the node has no anchor.
    std::optional<size_t> anchorFor(const yaml_char_t* name) {
        if (!name)
            return std::nullopt;
        Anchor a;
        a.name = reinterpret_cast<const char*>(name);
        anchors_.push_back(std::move(a));
        // A later anchor of the same name hides the earlier one from then on.
        names_[anchors_.back().name] = anchors_.size() - 1;
        return anchors_.size() - 1;
    }

    // Tells whether the name still leads to this anchor and not to a later one that reused it.
    bool current(size_t anchor) const {
        auto it = names_.find(anchors_[anchor].name);
        return it != names_.end() && it->second == anchor;
    }

    // Called before each copy, so input over the budget is refused before the memory is spent. A
    // list of ten short scalars weighs 11: anchoring it and using three aliases charges 11 + 33 =
    // 44.
    void charge(size_t weight, const yaml_mark_t& mark) {
        copied_ += weight;
        if (copied_ > kYamlAliasBudget)
            fail(mark,
                 "anchors and aliases expand past " + std::to_string(kYamlAliasBudget) + " nodes");
    }

    // The value of a scalar that is no key: plain ones typed by the core schema, those tagged
    // with a core type read as that type or refused, every other one text.
    static Json valueOf(std::string text, std::string_view tag, bool plain,
                        const yaml_mark_t& mark) {
        // The number conversions throw std::out_of_range, which is turned into an error with a
        // position below. The fail calls inside throw runtime_error, which that handler does not
        // catch.
        try {
            if (plain) {
                std::optional<Json> typed = typedText(text);
                return typed ? std::move(*typed) : Json(std::move(text));
            }
            if (tag == "tag:yaml.org,2002:int") {
                if (digits(unsigned_(text)))
                    return std::stoll(text);
                fail(mark, "!!int " + text + " is not an integer");
            }
            // An integer spelling is accepted too and becomes a double: !!float 3 gives 3.0.
            if (tag == "tag:yaml.org,2002:float") {
                std::optional<Json> typed = typedText(text);
                if (typed && typed->is_number())
                    return typed->get<double>();
                fail(mark, "!!float " + text + " is not a number");
            }
            // One test serves both tags: typedText must yield the kind the tag names, so !!bool
            // yes is refused because "yes" is text here.
            if (tag == "tag:yaml.org,2002:bool" || tag == "tag:yaml.org,2002:null") {
                std::optional<Json> typed = typedText(text);
                const bool isBool = tag.ends_with("bool");
                if (typed && (isBool ? typed->is_boolean() : typed->is_null()))
                    return std::move(*typed);
                fail(mark, std::string(isBool ? "!!bool " : "!!null ") + text + " is not one");
            }
        } catch (const std::out_of_range&) {
            fail(mark, "the number " + text + " does not fit a 64-bit integer");
        }
        return Json(std::move(text));
    }

    void scalar(const yaml_event_t& ev) {
        const auto& s = ev.data.scalar;
        const std::string_view tag =
            s.tag != nullptr ? std::string_view(reinterpret_cast<const char*>(s.tag)) : "";
        // A profile is text: binary values and NUL characters would reach the core's
        // configuration, and its C strings, as something else than what was read.
        if (tag == "tag:yaml.org,2002:binary")
            fail(ev.start_mark, "binary values (!!binary) are not supported");
        std::string text(reinterpret_cast<const char*>(s.value), s.length);
        if (text.find('\0') != std::string::npos)
            fail(ev.start_mark, "a text holds a NUL character");
        // Quotes, block style or a tag switch off typing by spelling, so "true" in quotes stays
        // text.
        bool plain = s.tag == nullptr && s.style == YAML_PLAIN_SCALAR_STYLE;
        size_t weight = 1 + textWeight(text.size());
        std::optional<size_t> anchor = anchorFor(s.anchor);
        if (keyDue()) {
            // Plain null spellings share the key "null", so ~ and Null are the same key. Other
            // keys keep their spelling: 1 gives "1" and True gives "True".
            std::string key = plain && nullText(text) ? std::string("null") : text;
            // An anchored key stores both a typed value and a key text, since a later alias may
            // stand in either position. This comes before setKey because the key is moved there.
            if (anchor)
                endScalarAnchor(*anchor, valueOf(text, tag, plain, ev.start_mark), key, weight,
                                ev.start_mark);
            setKey(std::move(key));
            return;
        }
        Json& slot = place();
        std::string key;
        // Taken before the text is moved into valueOf.
        if (anchor)
            key = plain && nullText(text) ? std::string("null") : text;
        slot = valueOf(std::move(text), tag, plain, ev.start_mark);
        weight_ += weight;
        if (anchor)
            endScalarAnchor(*anchor, slot, std::move(key), weight, ev.start_mark);
    }

    // Ends the anchor in the same step that read it, as a scalar has no content in which an alias
    // could occur.
    void endScalarAnchor(size_t index, const Json& value, std::string key, size_t weight,
                         const yaml_mark_t& mark) {
        Anchor& a = anchors_[index];
        a.open = false;
        a.scalar = true;
        a.weight = weight;
        charge(weight, mark);
        a.value = value;
        a.keyText = std::move(key);
    }

    void alias(const yaml_event_t& ev) {
        std::string name = reinterpret_cast<const char*>(ev.data.alias.anchor);
        auto it = names_.find(name);
        if (it == names_.end())
            fail(ev.start_mark, "the alias *" + name + " names no anchor before it");
        // The lookup gives the latest anchor of that name so far.
        const Anchor& a = anchors_[it->second];
        if (a.open)
            fail(ev.start_mark, "the alias *" + name + " is inside the node it names");
        if (keyDue()) {
            if (!a.scalar)
                fail(ev.start_mark, "a map key must be a scalar");
            charge(a.weight, ev.start_mark);
            // Uses the stored spelling rather than the typed value: an anchored True used as a key
            // gives "True".
            setKey(a.keyText);
            return;
        }
        charge(a.weight, ev.start_mark);
        // Tested before the copy, which would add a.height levels below the open ones. With 250
        // open frames a node of height 7 is refused, since 257 exceeds 256.
        if (static_cast<int>(frames_.size()) + a.height > kYamlMaxDepth)
            tooDeep(ev.start_mark);
        Json& slot = place();
        slot = a.value;
        // The full weight of the copy counts again, so an anchor around several aliases weighs
        // their expanded size. That is how nested aliases reach the budget quickly.
        weight_ += a.weight;
        if (!frames_.empty())
            frames_.back().height = std::max(frames_.back().height, a.height + 1);
    }

    [[noreturn]] static void tooDeep(const yaml_mark_t& mark) {
        fail(mark,
             "sequences and maps nest deeper than " + std::to_string(kYamlMaxDepth) + " levels");
    }

    void open(const yaml_event_t& ev, bool map, const yaml_char_t* anchorName) {
        if (keyDue())
            fail(ev.start_mark, "a map key must be a scalar");
        // The new frame would add one level, so 256 open frames already refuse another.
        if (static_cast<int>(frames_.size()) >= kYamlMaxDepth)
            tooDeep(ev.start_mark);
        Json& slot = place();
        slot = map ? Json::object() : Json::array();
        Frame f;
        f.node = &slot;
        f.map = map;
        f.anchor = anchorFor(anchorName);
        // Read before the node's own 1 is added, so that close counts the collection itself.
        f.firstWeight = weight_;
        weight_ += 1;
        f.mark = ev.start_mark;
        frames_.push_back(std::move(f));
    }

    // Passes the height up to the parent, then completes the anchor if there is one. The node
    // pointer is still valid after the pop, because the parent does not grow before the next
    // event.
    void close() {
        Frame f = std::move(frames_.back());
        frames_.pop_back();
        if (!frames_.empty())
            frames_.back().height = std::max(frames_.back().height, f.height + 1);
        if (!f.anchor)
            return;
        Anchor& a = anchors_[*f.anchor];
        a.open = false;
        a.height = f.height;
        a.weight = weight_ - f.firstWeight;
        // An anchor hidden by a later one of the same name inside it can never be named again.
        if (current(*f.anchor)) {
            // Charged against the position where the collection started, before the copy is made.
            charge(a.weight, f.mark);
            a.value = *f.node;
        }
    }

    Parser parser_;
    Json root_;
    std::vector<Frame> frames_;
    std::vector<Anchor> anchors_;
    // Maps a name to the index of its latest anchor.
    std::unordered_map<std::string, size_t> names_;
    size_t weight_ = 0;  // of the tree so far
    size_t copied_ = 0;  // by anchors and aliases
};

}  // namespace

Json yamlToJson(const std::string& text) {
    // The builder is a temporary that ends within this statement, so its reference to the text
    // does not outlast the call.
    return Builder(text).run();
}

}  // namespace velquin
