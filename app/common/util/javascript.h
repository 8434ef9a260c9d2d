#pragma once
// Running a profile's script over its configuration. The engine lives behind ScriptEvaluator
// (the native bridge's evaluator in the app, a fake in tests).

#include <chrono>
#include <string>

#include "base/json.h"
#include "base/task.h"

namespace velquin {

class ScriptEvaluator {
public:
    virtual ~ScriptEvaluator() = default;
    // The JSON text of the configuration the script makes of `config` (JSON text); fails
    // with a message when the script throws or runs too long.
    virtual base::Task<std::string> evaluate(std::string script, std::string config) = 0;
};

// The native bridge's sandboxed engine: the script defines main(config) and returns the new
// configuration; no I/O, a memory cap and the deadline below.
class NativeScriptEvaluator : public ScriptEvaluator {
public:
    base::Task<std::string> evaluate(std::string script, std::string config) override;
};

// The app's evaluator (the native one).
ScriptEvaluator& scriptEvaluator();

// Longest a script may run before the build gives up on it.
inline constexpr std::chrono::milliseconds kScriptTimeout{30000};

// The configuration that the script returns. "proxy-providers" is added as an empty map when
// absent. Fails with MessageException for an evaluator failure (its text) or an answer that
// is not a JSON object, and with base::JsonError for an answer that is no JSON.
base::Task<base::Json> handleEvaluate(ScriptEvaluator& evaluator, std::string script,
                                      base::Json config);

}  // namespace velquin
