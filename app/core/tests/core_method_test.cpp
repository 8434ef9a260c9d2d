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

    // A malformed error stays an error; only a missing or null one is a success.
    auto textError = CoreMethodResponse::fromJson(base::Json::parse(R"({"id":"1","error":"x"})"));
    ASSERT_TRUE(textError.error);
    EXPECT_EQ(textError.error->code, "core_error");
    EXPECT_EQ(textError.error->message, "x");
    auto numberError = CoreMethodResponse::fromJson(base::Json::parse(R"({"id":"1","error":3})"));
    ASSERT_TRUE(numberError.error);
    EXPECT_EQ(numberError.error->details, base::Json(3));
    auto nullError =
        CoreMethodResponse::fromJson(base::Json::parse(R"({"id":"1","error":null,"result":5})"));
    EXPECT_FALSE(nullError.error);
    EXPECT_EQ(nullError.result, base::Json(5));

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
