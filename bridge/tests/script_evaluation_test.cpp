/*
 * Tests script evaluation through the bridge with the real engine: results, error texts, time and
 * memory limits, and what a script can reach. The fixture's evaluate() runs a script to its end on
 * a virtual loop and folds success and failure into one string, so most tests are tables of
 * scripts and expected text. Setup initialises the bridge and teardown resets it.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "base/virtual_loop.h"
#include "bridge/native_bridge.h"

namespace velquin {
namespace {

using namespace std::chrono_literals;

struct ScriptTest : ::testing::Test {
    base::VirtualLoop loop;
    void SetUp() override { loop.run(NativeBridge::init()); }
    void TearDown() override { NativeBridge::resetForTesting(); }

    // The result's JSON text, or "error: " and the message.
    std::string evaluate(const std::string& script, const std::string& config,
                         platform::ScriptLimits limits = defaultScriptLimits()) {
        // Only NativeError becomes text. A StateError would escape and fail the test, since it
        // means the bridge was misused rather than that the script failed.
        try {
            return loop.run(velquin::evaluateScript(script, config, limits));
        } catch (const NativeError& e) {
            return std::string("error: ") + e.what();
        }
    }
};

TEST_F(ScriptTest, RunsMainOverTheConfiguration) {
    struct Case {
        const char* script;
        const char* expected;
    };
    // Key order is part of the expected text: spreading `c` keeps `mode` first, while the second
    // script takes it out and adds it back last. The async case shows that a promise from main is
    // awaited. The emoji reaches the engine as an escape and must come back as UTF-8.
    const Case cases[] = {
        {"function main(c) { return {...c, rules: [...c.rules, 'MATCH,DIRECT']}; }",
         R"({"mode":"rule","rules":["DOMAIN,a.com,PROXY","MATCH,DIRECT"]})"},
        {"const main = ({mode, ...rest}) => ({...rest, mode: mode?.toUpperCase() ?? 'none'});",
         R"({"rules":["DOMAIN,a.com,PROXY"],"mode":"RULE"})"},
        {"async function main(c) { await null; return {n: c.rules.length}; }", R"({"n":1})"},
        {"function main(c) { c.name = 'é\\u{1F600}'; return c; }",
         R"({"mode":"rule","rules":["DOMAIN,a.com,PROXY"],"name":"é😀"})"},
        // Nothing JSON can hold: the caller rejects it as no configuration.
        {"function main(c) {}", "null"},
        {"function main(c) { return [1, 2]; }", "[1,2]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(evaluate(c.script, R"({"mode":"rule","rules":["DOMAIN,a.com,PROXY"]})"),
                  c.expected)
            << c.script;
}

TEST_F(ScriptTest, FailuresComeBackAsMessages) {
    struct Case {
        const char* script;
        const char* expected;
    };
    const Case cases[] = {
        {"function main(c) {\n  throw new TypeError('bad proxy');\n}",
         "error: TypeError: bad proxy (line 2)"},
        {"function main(c) { return c.missing.field; }",
         "error: TypeError: c.missing is undefined (line 1)"},
        {"function main(c) {", "error: SyntaxError: missing } after function body (line 1)"},
        {"var config = 1;", "error: script defines no main(config) function"},
        {"async function main(c) { throw new Error('later'); }", "error: Error: later (line 1)"},
        {"function main(c) { return new Promise(() => {}); }",
         "error: script's main(config) never settled its promise"},
        {"function f(n) { return f(n + 1) + 1; } function main(c) { return f(0); }",
         "error: InternalError: too much recursion (line 1)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(evaluate(c.script, "{}"), c.expected) << c.script;
}

TEST_F(ScriptTest, TheDeadlineStopsARunawayScript) {
    platform::ScriptLimits limits = defaultScriptLimits();
    // Each script below runs until it is stopped, so a short deadline keeps the test quick. The
    // same value shows up in the message as "1 s".
    limits.deadline = 1s;
    // A plain loop, a loop that catches whatever is thrown into it, and a loop that keeps queueing
    // promise jobs without ever settling.
    const char* scripts[] = {
        "function main(c) { for (;;) {} }",
        // Catching cannot keep it alive.
        "function main(c) { for (;;) { try { for (;;) {} } catch (e) {} } }",
        "async function main(c) { for (;;) await null; }",
    };
    for (const char* script : scripts)
        EXPECT_EQ(evaluate(script, "{}", limits), "error: script timed out after 1 s") << script;
    // The engine is fine afterwards.
    EXPECT_EQ(evaluate("function main(c) { return c; }", R"({"a":1})", limits), R"({"a":1})");
}

TEST_F(ScriptTest, TheMemoryCapStopsAnAllocationBomb) {
    platform::ScriptLimits limits = defaultScriptLimits();
    // 64 << 20 is 67,108,864 bytes, which the message reports as 64 MB.
    limits.memoryBytes = size_t{64} << 20;
    // Long enough for the memory cap to be hit first; otherwise the scripts would end with the
    // timeout message.
    limits.deadline = 20s;
    const char* scripts[] = {
        // Inside the engine's heap.
        "function main(c) { const a = []; for (;;) a.push('x'.repeat(1000) + a.length); }",
        "function main(c) { const a = []; for (;;) a.push({k: a.length, v: [a.length]}); }",
        // Buffers the engine keeps outside its heap.
        "function main(c) { const a = []; for (;;) a.push(a.length); }",
        "function main(c) { const a = []; for (;;) a.push(new ArrayBuffer(1 << 20)); }",
    };
    for (const char* script : scripts)
        EXPECT_EQ(evaluate(script, "{}", limits), "error: script ran out of memory (limit 64 MB)")
            << script;
}

TEST_F(ScriptTest, TheGlobalHoldsNoInputOrOutput) {
    // Walks from the global object up its prototype chain. getOwnPropertyNames also lists
    // properties that are not enumerable, which a for-in loop would miss.
    const char* script = R"(function main(c) {
        const names = [];
        for (let o = globalThis; o; o = Object.getPrototypeOf(o))
            names.push(...Object.getOwnPropertyNames(o));
        return names;
    })";
    auto names = base::parseJson(evaluate(script, "{}"));
    // Counting in anything but an array could find no names and let the checks below pass for
    // nothing.
    ASSERT_TRUE(names.is_array()) << names;
    const char* forbidden[] = {
        "fetch",         "XMLHttpRequest", "WebSocket",  "print",       "console",
        "read",          "readline",       "load",       "os",          "snarf",
        "quit",          "require",        "process",    "Deno",        "File",
        "FileReader",    "Worker",         "setTimeout", "setInterval", "WebAssembly",
        "importScripts",
    };
    for (const char* name : forbidden)
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
    // Nor through a side door: dynamic import has no loader behind it.
    EXPECT_NE(evaluate("async function main(c) { await import('/etc/passwd'); return {}; }", "{}")
                  .rfind("error: ", 0),
              std::string::npos);
}

TEST_F(ScriptTest, ScriptsShareNothing) {
    // Plants a global in one evaluation; the next must not see it. `typeof` gives "undefined" for
    // an unknown name where a plain read would throw.
    EXPECT_EQ(evaluate("globalThis.left = 1; function main(c) { return {}; }", "{}"), "{}");
    EXPECT_EQ(evaluate("function main(c) { return {left: typeof left}; }", "{}"),
              R"({"left":"undefined"})");
}

TEST(ScriptBridge, NeedsTheBridgeInitialised) {
    base::VirtualLoop loop;
    // Clears the process-wide flag, so the result does not depend on which tests ran before.
    NativeBridge::resetForTesting();
    EXPECT_THROW(loop.run(velquin::evaluateScript("function main(c) { return c; }", "{}")),
                 StateError);
}

}  // namespace
}  // namespace velquin
