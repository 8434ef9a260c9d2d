#include "app/common/util/javascript.h"

#include <QString>

#include "app/common/util/message_exception.h"
#include "base/timeout.h"
#include "bridge/native_bridge.h"

namespace velquin {

base::Task<std::string> NativeScriptEvaluator::evaluate(std::string script, std::string config) {
    platform::ScriptLimits limits = defaultScriptLimits();
    limits.deadline = kScriptTimeout;
    auto evaluation = velquin::evaluateScript(std::move(script), std::move(config), limits);
    co_return co_await std::move(evaluation);
}

ScriptEvaluator& scriptEvaluator() {
    static NativeScriptEvaluator evaluator;
    return evaluator;
}

base::Task<base::Json> handleEvaluate(ScriptEvaluator& evaluator, std::string script,
                                      base::Json config) {
    if (!config.is_object())
        config = base::Json::object();
    if (!config.contains("proxy-providers") || config["proxy-providers"].is_null())
        config["proxy-providers"] = base::Json::object();
    std::string answer;
    std::optional<QString> failure;
    try {
        auto evaluation = evaluator.evaluate(std::move(script), base::dumpCompact(config));
        answer = co_await base::withTimeout(std::move(evaluation), kScriptTimeout);
    } catch (const base::TimeoutException&) {
        failure =
            QStringLiteral("script timed out after %1 s")
                .arg(std::chrono::duration_cast<std::chrono::seconds>(kScriptTimeout).count());
    } catch (const MessageException& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure)
        throw MessageException(*failure);
    base::Json result = base::parseJson(answer);
    if (!result.is_object())
        throw MessageException(QStringLiteral("script did not return a configuration object"));
    co_return result;
}

}  // namespace velquin
