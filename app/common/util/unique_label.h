#pragma once
// Labels made unique with a counter: "Work", "Work(1)", "Work(2)"… within 64 UTF-16 units.

#include <functional>
#include <string>

namespace velquin {

inline constexpr int kMaxLabelLength = 64;

// The label trimmed (or the fallback trimmed when the label is blank), cut to 64 UTF-16 code
// units; when `taken` rejects it, a trailing "(n)" is replaced by the next free counter.
std::string uniqueLabelFor(const std::string& label, const std::string& fallback,
                           const std::function<bool(const std::string&)>& taken);

}  // namespace velquin
