#pragma once
// Configuration scripts run in an embedded JavaScript engine with nothing but the language's
// own objects in the global (no I/O, no timers, no modules), under a memory cap and a
// deadline. The script defines `main(config)`, which receives the configuration as an object
// and returns the new configuration (or a promise of it).

#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace platform {

struct ScriptLimits {
    // What the script may allocate: the engine's heap, and the process's growth while it runs
    // (buffers the engine keeps outside its heap).
    size_t memoryBytes = size_t{256} << 20;
    std::chrono::milliseconds deadline{30000};
};

// A script that threw, timed out, ran out of memory or returned no usable value; what()
// is the message for the user.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs `script` over `configJson` and returns the JSON text of main's result ("null" when it
// returned nothing JSON can hold). Blocks the calling thread; each thread that calls it keeps
// its own engine, and every call starts from a fresh global.
std::string evaluateScript(const std::string& script, const std::string& configJson,
                           const ScriptLimits& limits);

}  // namespace platform
