#pragma once
// The entry of the script engine module (module.cpp), opened by lazy_script_engine.cpp: the
// program maps SpiderMonkey only when a configuration script first runs.

#include <filesystem>
#include <string>

#include "platform/script_engine.h"

namespace platform {

// The module's file, beside the program.
inline constexpr const char* kScriptEngineModule = "libvelquin_script_engine.so";

// Runs evaluateScript(*script, *configJson, *limits): true with the result in *out, or false
// with ScriptError's message in *out (no exception crosses the module's edge).
using EvaluateScriptEntry = bool (*)(const std::string* script, const std::string* configJson,
                                     const ScriptLimits* limits, std::string* out);
inline constexpr const char* kEvaluateScriptSymbol = "velquin_evaluate_script";

// evaluateScript on the engine in `module`, which is opened on the first call and stays open.
// Throws ScriptError when the module cannot be opened.
std::string evaluateScriptInModule(const std::filesystem::path& module, const std::string& script,
                                   const std::string& configJson, const ScriptLimits& limits);

}  // namespace platform
