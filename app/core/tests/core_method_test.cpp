#include <gtest/gtest.h>

#include "app/core/core_method.h"
#include "app/core/core_method_exception.h"
#include "base/timeout.h"

namespace velquin {
namespace {

TEST(CoreMethod, WireNamesRoundTripAndUnknownNamesAreArgumentErrors) {
    EXPECT_EQ(coreMethodFromWireName("message"), CoreMethod::message);
    EXPECT_EQ(wireName(CoreMethod::proxyTestDelay), "proxy.testDelay");
    EXPECT_EQ(wireName(CoreMethod::mitmGenerateCertificate), "mitm.generateCertificate");
    for (int i = 0; i < kCoreMethodCount; ++i) {
        auto m = static_cast<CoreMethod>(i);
        EXPECT_EQ(coreMethodFromWireName(wireName(m)), m);
    }
    try {
        coreMethodFromWireName("core.reboot");
        FAIL();
    } catch (const InvalidArgumentError& e) {
        EXPECT_EQ(e.name(), "name");
        EXPECT_EQ(e.invalidValue(), "core.reboot");
        EXPECT_NE(std::string(e.what()).find("Unknown Core method"), std::string::npos);
    }
}

TEST(CoreMethod, FramesKeepKeyOrderAndReadTolerantly) {
    CoreMethodCall stop{"7", CoreMethod::logStop, nullptr};
    EXPECT_EQ(encodeCoreCall(stop), R"({"id":"7","method":"log.stop","arguments":null})");

    // An "error" that is no object reads as a success with its result; a non-empty text
    // still fails the call with that text.
    auto textError = CoreMethodResponse::fromJson(base::Json::parse(R"({"id":"1","error":"x"})"));
    ASSERT_TRUE(textError.error);
    EXPECT_EQ(textError.error->code, "core_error");
    EXPECT_EQ(textError.error->message, "x");
    for (const char* value : {"null", "false", "\"\"", "3", "[1]", "true"}) {
        SCOPED_TRACE(value);
        auto response = CoreMethodResponse::fromJson(
            base::Json::parse(std::string(R"({"id":"1","result":5,"error":)") + value + "}"));
        EXPECT_FALSE(response.error);
        EXPECT_EQ(response.result, base::Json(5));
    }
    auto noResult = CoreMethodResponse::fromJson(base::Json::parse(R"({"id":"1","error":7})"));
    EXPECT_FALSE(noResult.error);
    EXPECT_TRUE(noResult.result.is_null());

    auto partial = CoreMethodResponse::fromJson(
        base::Json::parse(R"({"id":"2","error":{"code":"c","message":"m"}})"));
    ASSERT_TRUE(partial.error);
    EXPECT_TRUE(partial.error->details.is_null());
    EXPECT_EQ(CoreMethodException(QStringLiteral("c"), QStringLiteral("m")).toString(),
              QStringLiteral("CoreMethodException(c, m, null)"));

    EXPECT_THROW(CoreMethodResponse::fromJson(base::Json::parse(R"({"id":3})")), JsonTypeError);
    EXPECT_THROW(CoreMethodError::fromJson(base::Json::parse(R"({"code":1,"message":"m"})")),
                 JsonTypeError);
    EXPECT_THROW(decodeCoreFrame("[1]"), FormatError);
    EXPECT_THROW(decodeCoreFrame("{\"a\":\"\xff\"}"), FormatError);
}

TEST(CoreMethod, FailureClassifiers) {
    auto core = [](const char* code) {
        return std::make_exception_ptr(
            CoreMethodException(QString::fromUtf8(code), QStringLiteral("m")));
    };
    auto timeout = std::make_exception_ptr(CoreTimeoutError(CoreMethod::proxyList));
    EXPECT_EQ(coreFailureLogLevel(timeout), base::LogLevel::debug);
    EXPECT_EQ(coreFailureLogLevel(core("transport_error")), base::LogLevel::debug);
    EXPECT_EQ(coreFailureLogLevel(core("config_rejected")), base::LogLevel::warning);
    EXPECT_EQ(coreFailureLogLevel(std::make_exception_ptr(std::runtime_error("x"))),
              base::LogLevel::warning);
    EXPECT_TRUE(isUnansweredCoreError(timeout));
    EXPECT_TRUE(
        isUnansweredCoreError(std::make_exception_ptr(base::TimeoutException(base::Millis(5)))));
    EXPECT_TRUE(isUnansweredCoreError(core("no_response")));
    EXPECT_TRUE(isUnansweredCoreError(core("core_unavailable")));
    EXPECT_FALSE(isUnansweredCoreError(core("transport_disconnected")));
    EXPECT_EQ(std::string(CoreTimeoutError(CoreMethod::proxyList).what()),
              "Core method proxy.list timed out");
}

}  // namespace
}  // namespace velquin
