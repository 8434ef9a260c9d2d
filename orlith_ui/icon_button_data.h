#pragma once
// One icon action: what app-bar and scaffold bar buttons are built from.

#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orlith {

class Glyph;  // a vector icon on a 24 × 24 grid
using GlyphPtr = std::shared_ptr<const Glyph>;
// Callbacks compare by identity, so a record rebuilt with the same callback object is equal.
using VoidCallback = std::shared_ptr<const std::function<void()>>;

struct IconButtonData {
    GlyphPtr glyph;
    VoidCallback onPressed;
    std::optional<QString> tooltip;
    bool isLoading = false;
    std::optional<bool> isSelected;

    // The glyph must be the same object; shapes are not compared.
    friend bool operator==(const IconButtonData&, const IconButtonData&) = default;
    std::size_t hash() const;
    // "IconButtonData(glyph: …, onPressed: …, tooltip: …, isLoading: …, isSelected: …)"
    std::string toString() const;
};

}  // namespace orlith
