// evaluateScript for the program: SpiderMonkey (with its own copy of ICU, tens of megabytes of
// code and data) is mapped only when a configuration script first runs, which many sessions
// never do.
#include "platform/lazy_module.h"
#include "platform/script_engine/module.h"

namespace platform {

std::string evaluateScriptInModule(const std::filesystem::path& module, const std::string& script,
                                   const std::string& configJson, const ScriptLimits& limits) {
    EvaluateScriptEntry entry = nullptr;
    try {
        entry = reinterpret_cast<EvaluateScriptEntry>(moduleEntry(module, kEvaluateScriptSymbol));
    } catch (const std::runtime_error& e) {
        throw ScriptError(std::string("the script engine could not start: ") + e.what());
    }
    std::string out;
    if (!entry(&script, &configJson, &limits, &out))
        throw ScriptError(out);
    return out;
}

std::string evaluateScript(const std::string& script, const std::string& configJson,
                           const ScriptLimits& limits) {
    static const std::filesystem::path module = besideProgram(kScriptEngineModule);
    return evaluateScriptInModule(module, script, configJson, limits);
}

}  // namespace platform
