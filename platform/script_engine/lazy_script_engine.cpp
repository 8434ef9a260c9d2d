// evaluateScript for the program: SpiderMonkey (with its own copy of ICU, tens of megabytes of
// code and data) is mapped only when a configuration script first runs, which many sessions
// never do.
#include <dlfcn.h>

#include <mutex>

#include "platform/executable_path.h"
#include "platform/script_engine/module.h"

namespace platform {

std::string evaluateScriptInModule(const std::filesystem::path& module, const std::string& script,
                                   const std::string& configJson, const ScriptLimits& limits) {
    static std::once_flag once;
    static EvaluateScriptEntry entry = nullptr;
    static std::string openError;
    std::call_once(once, [&] {
        void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* error = ::dlerror();
            openError = error ? error : module.string();
            return;
        }
        entry = reinterpret_cast<EvaluateScriptEntry>(::dlsym(handle, kEvaluateScriptSymbol));
        if (!entry)
            openError = "the script engine module has no entry";
    });
    if (!entry)
        throw ScriptError("the script engine could not start: " + openError);
    std::string out;
    if (!entry(&script, &configJson, &limits, &out))
        throw ScriptError(out);
    return out;
}

std::string evaluateScript(const std::string& script, const std::string& configJson,
                           const ScriptLimits& limits) {
    static const std::filesystem::path module = [] {
        try {
            return executablePath().parent_path() / kScriptEngineModule;
        } catch (const std::exception&) {
            return std::filesystem::path(kScriptEngineModule);
        }
    }();
    return evaluateScriptInModule(module, script, configJson, limits);
}

}  // namespace platform
