#pragma once
// The layout class of the app window, derived from the view width.

namespace velquin {

enum class ViewMode { mobile, laptop, desktop };

}  // namespace velquin
