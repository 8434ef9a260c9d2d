/*
 * Runs scripts through the separately opened engine module and checks what the caller sees.
 * SpiderMonkey must be absent from the process before the first script and mapped after it. A
 * result, a thrown error, a timeout and a module path that does not exist then follow, and the
 * three failures must all arrive as ScriptError.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/script_engine/module.h"

namespace platform {
namespace {

bool spiderMonkeyMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    return text.find("libmozjs") != std::string::npos;
}

// The engine arrives with the first script, from beside the program (this test sits where the
// program does), and answers and fails as when linked in.
TEST(ScriptEngineModuleTest, TheFirstScriptOpensTheEngineWhichAnswersAndFailsAsLinkedIn) {
    // Holds only if nothing earlier in this process has run a script, because an opened module
    // stays open.
    ASSERT_FALSE(spiderMonkeyMapped());
    const ScriptLimits limits;
    EXPECT_EQ(evaluateScript("function main(c) { return {n: c.rules.length + 1}; }",
                             R"({"rules":["MATCH,DIRECT"]})", limits),
              R"({"n":2})");
    EXPECT_TRUE(spiderMonkeyMapped());
    try {
        evaluateScriptInModule(VELQUIN_SCRIPT_ENGINE_MODULE,
                               "function main(c) { throw new Error('no rules'); }", "{}", limits);
        ADD_FAILURE() << "the script's error was lost";
    } catch (const ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("no rules"), std::string::npos) << e.what();
    }
    // The loop never ends by itself, so the watchdog has to stop it, here after 200 ms instead of
    // the default 30 s.
    ScriptLimits quick;
    quick.deadline = std::chrono::milliseconds(200);
    EXPECT_THROW(evaluateScriptInModule(VELQUIN_SCRIPT_ENGINE_MODULE,
                                        "function main(c) { for (;;) {} }", "{}", quick),
                 ScriptError);
    EXPECT_THROW(evaluateScriptInModule("/nonexistent/libvelquin_script_engine.so",
                                        "function main(c) { return c; }", "{}", limits),
                 ScriptError);
}

}  // namespace
}  // namespace platform
