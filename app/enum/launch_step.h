#pragma once
// The timed steps of the launch after the first frame.

namespace velquin {

enum class LaunchStep { core, account, setup, lineTest };

}  // namespace velquin
