// The script engine module: evaluateScript behind a C entry. Everything but the entry is hidden,
// so the module's own calls never land in the program's loader of the same name.
#include "platform/script_engine/module.h"

#include <exception>

extern "C" __attribute__((visibility("default"))) bool velquin_evaluate_script(
    const std::string* script, const std::string* configJson, const platform::ScriptLimits* limits,
    std::string* out) {
    try {
        *out = platform::evaluateScript(*script, *configJson, *limits);
        return true;
    } catch (const std::exception& e) {
        *out = e.what();
        return false;
    }
}
