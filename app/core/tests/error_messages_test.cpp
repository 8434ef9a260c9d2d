// The user-facing texts of errors.

#include "app/core/error_messages.h"
#include "app/common/platform_api_exception.h"
#include "app/common/platform_config_loader.h"
#include "app/common/update_errors.h"
#include "app/core/age_secret_key_required_exception.h"
#include "app/core/core_controller.h"
#include "app/core/core_launch_policy.h"
#include "app/core/core_method_exception.h"
#include "app/core/desktop/desktop_core_failure.h"
#include "app/core/desktop/helper_exception.h"
#include "app/core/desktop/process_start_exception.h"
#include "app/core/network_error_message.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/intl/intl.h"
#include "app/l10n/intl/messages_all.h"
#include "platform/secure_storage.h"

#include "app/l10n/tests/qstring_printer.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Starts every test from the same localisation state. The intl facility, the registry and the
// Smart App Control reader are shared by the tests in this program, and the tests below load
// locales and replace the reader. TearDown runs SetUp again, so neither a loaded locale nor a
// replaced reader stays behind for the next test, even when an ASSERT ends this one early.
class L10n : public ::testing::Test {
protected:
    void SetUp() override {
        intl::testing::resetFacility();
        intl::testing::resetRegistry();
        // smartAppControlStateReader() returns a reference to the reader in use, so assigning to
        // it swaps the function that later messages call.
        smartAppControlStateReader() = readSmartAppControlState;
    }
    void TearDown() override { SetUp(); }

    // The name must be one that getLocaleForString resolves, because its result is dereferenced at
    // once. Loading also changes the current locale for AppLocalizations objects made earlier,
    // which ErrorTextsAreLocalised depends on.
    static AppLocalizations loadName(const char* name) {
        return AppLocalizations::load(*getLocaleForString(QString::fromLatin1(name)));
    }
};

// Stores the exception under its static type E, so pass the concrete type and not a base
// reference, which would slice it. E need not be an exception class: error(42) holds a plain int.
template <typename E>
std::exception_ptr error(E e) {
    return std::make_exception_ptr(std::move(e));
}

// Checks the English sentence for one error per row. Where the expected text is written out, the
// row fixes the wording; where it is taken from l10n, the row fixes only which message is chosen
// and with which argument.
TEST_F(L10n, UserFacingErrorMessageForEachKindOfError) {
    const AppLocalizations l10n = loadName("en");
    // Holds the state at off for the whole table, so that blocked(1260) gives the policy tip
    // whatever the machine running the test is set to. With another state the same error can read
    // differently, as the checks after the loop show.
    smartAppControlStateReader() = [] { return SmartAppControlState::off; };
    // Puts the system error one level down, as the cause of a launch_failed failure, so the number
    // has to be found through the cause. 1260 then gives the policy tip, while 5 is no policy
    // refusal and gives the general sentence for a failed start.
    const auto blocked = [](int osError) {
        DesktopCoreFailure::Fields f;
        f.code = QStringLiteral("launch_failed");
        f.cause = error(ProcessStartException(QStringLiteral("VelquinCore.exe"),
                                              QStringLiteral("refused"), osError));
        return error(DesktopCoreFailure(f));
    };
    // Builds a failure whose cause has a telling text of its own, such as "pid 42 still alive".
    // The phase is the same in all the rows, so the code alone has to pick the sentence, and the
    // cause's text must not show in it.
    const auto lifecycle = [](const char* code, std::runtime_error cause) {
        DesktopCoreFailure::Fields f;
        f.code = QString::fromLatin1(code);
        f.phase = DesktopCorePhase::starting;
        f.cause = error(std::move(cause));
        return error(DesktopCoreFailure(f));
    };
    // Status and transport are absent unless given, so a row sets just what its type needs:
    // badResponse a status, connectionError a transport error, cancelled and unknown neither.
    const auto http = [](HttpClientException::Type type, std::optional<int> status = {},
                         std::optional<TransportError> transport = {}) {
        HttpClientException::Fields f;
        f.type = type;
        f.statusCode = status;
        f.transport = std::move(transport);
        return error(HttpClientException(f));
    };
    // Sets the message and leaves the other fields at their defaults. The message is expected back
    // word for word.
    const auto platformError = [](const QString& message) {
        PlatformApiException::Fields f;
        f.message = message;
        return error(PlatformApiException(f));
    };
    using Type = HttpClientException::Type;
    // An exception_ptr can hold any type, which lets unrelated errors share one table.
    struct Case {
        std::exception_ptr error;
        QString expected;
    };
    // The wording depends on more than the code. profile_invalid shows the core's own text,
    // request_error puts it after "Network request failed: ", and a reason of "dns" in the details
    // replaces it with the host lookup message. For request_bad_response the 404 comes out of the
    // text "404 Not Found". Two connectionError rows differ only in the transport's text, where
    // "Failed host lookup" selects the lookup message. A HelperException gives its system error
    // either in the text, as in "os error 225", or in the details, as in osError 577.
    const Case cases[] = {
        {error(CoreMethodException("rule_set_mixed", "mixed")),
         QStringLiteral("The rule set mixes domains and IP ranges, so its type cannot be told")},
        {error(CoreMethodException("rule_set_empty", "empty")),
         QStringLiteral("The rule set has no usable entries")},
        {error(CoreMethodException("rule_set_invalid", "bad")),
         QStringLiteral("This mrs file cannot be read")},
        {error(CoreMethodException("profile_invalid", "proxy 1: unknown type")),
         QStringLiteral("proxy 1: unknown type")},
        {error(CoreMethodException("request_error", "dial tcp: i/o timeout")),
         QStringLiteral("Network request failed: dial tcp: i/o timeout")},
        {error(CoreMethodException("request_error", "x", nlohmann::json{{"reason", "dns"}})),
         l10n.networkHostLookupError()},
        {error(CoreMethodException("request_bad_response", "404 Not Found")),
         l10n.networkNotFoundError(404)},
        {http(Type::badResponse, 407), l10n.networkAccessDeniedError(407)},
        {http(Type::badResponse, 451),
         QStringLiteral("The server rejected the request (HTTP 451)")},
        {http(Type::cancelled), QStringLiteral("The request was cancelled")},
        {http(Type::connectionError, std::nullopt,
              TransportError{TransportError::Kind::socket,
                             QStringLiteral("Failed host lookup: 'x.invalid'")}),
         l10n.networkHostLookupError()},
        {http(Type::connectionError, std::nullopt,
              TransportError{TransportError::Kind::socket, QStringLiteral("Connection refused")}),
         l10n.networkConnectionError()},
        {http(Type::unknown), QStringLiteral("Unknown network error")},
        {error(AgeSecretKeyRequiredException()),
         QStringLiteral("This profile is encrypted with age and needs an age secret key to "
                        "decrypt")},
        {error(ReleaseNotVerifiedException(QStringLiteral("digest mismatch"))),
         QStringLiteral("The downloaded update could not be verified.")},
        {error(UpdateDownloadException(QStringLiteral("disk full"))),
         QStringLiteral("The update could not be downloaded.")},
        {blocked(1260), l10n.coreBlockedByPolicyTip(1260)},
        {error(HelperException("processLaunchFailed", "start failed: os error 225")),
         l10n.coreBlockedByPolicyTip(225)},
        {error(HelperException("processLaunchFailed", "start failed",
                               nlohmann::json{{"osError", 577}})),
         l10n.coreBlockedByPolicyTip(577)},
        // A failure of the core's lifecycle shows a sentence; its record goes to the log.
        {blocked(5), l10n.coreStartFailed()},
        {lifecycle("start_failed", std::runtime_error("Core executable does not match manifest")),
         QStringLiteral("The proxy core could not start. Try connecting again; if it keeps "
                        "failing, reinstall Velquin VPN.")},
        {lifecycle("process_exit_unconfirmed", std::runtime_error("pid 42 still alive")),
         QStringLiteral("The proxy core stopped unexpectedly. Try connecting again.")},
        // Lost for not answering: the app's sentence, not the time-out's "Core method …".
        {lifecycle("not_responding", std::runtime_error("Core method traffic.current timed out")),
         QStringLiteral("The proxy core stopped answering and was stopped. Connect again to "
                        "start it anew.")},
        // The core's plain reason for a port another program holds, in the app's words, also
        // when it failed beside the configuration's setup.
        {error(
             CoreMethodException("port_in_use", "address in use", nlohmann::json{{"port", 7890}})),
         QStringLiteral("Port 7890 is in use by another program, so Velquin VPN could not "
                        "connect. Close that program or choose another port, then connect "
                        "again.")},
        {error(CoreSetupException(nullptr,
                                  error(CoreMethodException("port_in_use", "address in use",
                                                            nlohmann::json{{"port", 17890}})))),
         QStringLiteral("Port 17890 is in use by another program, so Velquin VPN could not "
                        "connect. Close that program or choose another port, then connect "
                        "again.")},
        {platformError(QStringLiteral("Unable to contact the platform. "
                                      "Please try again.")),
         QStringLiteral("Unable to contact the platform. Please try again.")},
        {error(std::runtime_error("plain failure")), QStringLiteral("plain failure")},
    };
    // The rows have no names, so a mismatch prints the error's own text to tell which one failed.
    // EXPECT lets the remaining rows run.
    for (const Case& c : cases) {
        EXPECT_EQ(userFacingErrorMessage(c.error, l10n), c.expected)
            << errorText(c.error).toStdString();
    }
    // The 1260 row compares the tip with itself as l10n words it, so this line checks that the
    // number really appears in the sentence.
    EXPECT_TRUE(l10n.coreBlockedByPolicyTip(1260).contains(u"(error 1260)"));

    // The same error 1260 now gives the Smart App Control tip, which shows that the reader's
    // answer and not the error number separates the two sentences.
    smartAppControlStateReader() = [] { return SmartAppControlState::evaluation; };
    EXPECT_EQ(userFacingErrorMessage(blocked(1260), l10n), l10n.coreBlockedBySmartAppControlTip());
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which does not convert to a reader. A state that cannot be read must not hide the launch
    // failure, so 577 still gives the policy tip.
    smartAppControlStateReader() = []() -> SmartAppControlState {
        throw std::runtime_error("registry unreadable");
    };
    EXPECT_EQ(userFacingErrorMessage(blocked(577), l10n), l10n.coreBlockedByPolicyTip(577));
    // An error that is no blocked launch gives nothing here, which leaves its wording to others.
    EXPECT_EQ(coreLaunchBlockedMessage(error(CoreMethodException("x", "y")), l10n), std::nullopt);
}

// Both messages come from the same l10n object, made for English. The second reads in French
// because texts are looked up in the locale current at the call, not in the one the object was
// loaded with.
TEST_F(L10n, ErrorTextsAreLocalised) {
    const AppLocalizations l10n = loadName("en");
    const QString english = userFacingErrorMessage(error(AgeSecretKeyRequiredException()), l10n);
    // The returned object is dropped on purpose; the load is wanted for its effect on the current
    // locale.
    loadName("fr");
    const QString french = userFacingErrorMessage(error(AgeSecretKeyRequiredException()), l10n);
    // The tip on the right is also looked up now, in French. Comparing it alone would pass if the
    // locale had never changed, so the next line also requires a text different from the English
    // one.
    EXPECT_EQ(french, l10n.ageSecretKeyRequiredTip());
    EXPECT_NE(french, english);
}

// Checks each error in two languages, so that a sentence left in English by mistake shows up in
// the Russian column.
TEST_F(L10n, CoreAndKeyringFailuresAndUnknownErrorsReadInTheUsersLanguage) {
    struct Case {
        std::exception_ptr error;
        QString english, russian;
    };
    // Both plain core_unavailable rows expect one sentence although their texts differ, so the
    // code decides and the core's text is dropped. With the reason "unresponsive" in the details
    // the same code gives another sentence. The keyring's 10 seconds are passed as a number beside
    // the text and reappear in both languages. The int 42 is no std::exception and has no text to
    // show, hence "Unknown error".
    const Case cases[] = {
        {error(CoreMethodException("core_unavailable", "The core is not running")),
         QStringLiteral("The core is not running"), QStringLiteral("Ядро не запущено")},
        {error(CoreMethodException("core_unavailable", "no core is attached")),
         QStringLiteral("The core is not running"), QStringLiteral("Ядро не запущено")},
        {error(CoreMethodException("core_unavailable", "The core did not answer x and was stopped",
                                   nlohmann::json{{"reason", "unresponsive"}, {"method", "x"}})),
         QStringLiteral("The proxy core stopped answering and was stopped. Connect again to "
                        "start it anew."),
         QStringLiteral("Ядро прокси перестало отвечать и было остановлено. Подключитесь снова, "
                        "чтобы запустить его заново.")},
        {error(platform::SecureStorageNoAnswer("the keyring did not answer within 10 s", 10)),
         QStringLiteral("The keyring did not answer within 10 s: unlock or restart it"),
         QStringLiteral("Связка ключей не ответила за 10 с: разблокируйте или перезапустите её")},
        {error(platform::SecureStorageUnavailable("no Secret Service on the session bus")),
         QStringLiteral("No keyring is running on this desktop: start one, then open Velquin VPN "
                        "again"),
         QStringLiteral("На этом рабочем столе не запущена связка ключей: запустите её и снова "
                        "откройте Velquin VPN")},
        {error(42), QStringLiteral("Unknown error"), QStringLiteral("Неизвестная ошибка")},
    };
    // The locale is the outer loop because loading one changes it for all lookups; the row's
    // errors are simply read again in the second pass.
    for (const char* locale : {"en", "ru"}) {
        const AppLocalizations l10n = loadName(locale);
        for (const Case& c : cases) {
            // The locale is made a std::string so that == compares characters and not the
            // addresses of two literals.
            EXPECT_EQ(userFacingErrorMessage(c.error, l10n),
                      std::string(locale) == "en" ? c.english : c.russian)
                << locale << " " << errorText(c.error).toStdString();
        }
    }
}

// Only what one of the steps words is known; anything else is shown through its own text.
TEST_F(L10n, KnownErrorMessagesLeaveOtherErrorsOut) {
    const AppLocalizations l10n = loadName("en");
    EXPECT_EQ(knownErrorMessage(error(AgeSecretKeyRequiredException()), l10n),
              l10n.ageSecretKeyRequiredTip());
    // This error has a text of its own, yet nothing is returned: knownErrorMessage does not fall
    // back to it. userFacingErrorMessage does, as the last check shows with the same error.
    EXPECT_EQ(knownErrorMessage(error(std::runtime_error("database is locked")), l10n),
              std::nullopt);
    EXPECT_EQ(knownErrorMessage(error(42), l10n), std::nullopt);
    // A null pointer holds no exception, and rethrowing it is undefined, so it has to be caught
    // before the error's type is examined.
    EXPECT_EQ(knownErrorMessage(nullptr, l10n), std::nullopt);
    EXPECT_EQ(userFacingErrorMessage(error(std::runtime_error("database is locked")), l10n),
              "database is locked");
}

// What stops start-up in the platform configuration step reads in the user's language; the
// English message stays the log's.
TEST_F(L10n, PlatformConfigurationFailuresReadInTheUsersLanguage) {
    // Runs the real argument parser, so the first two rows test what it throws and not a copy made
    // by hand. If it does not throw, the result is a null pointer, which the ASSERT in the loop
    // reports.
    auto thrown = [](std::vector<std::string> args) {
        try {
            platformConfigArgument(args);
        } catch (...) {
            return std::current_exception();
        }
        return std::exception_ptr();
    };
    using F = PlatformConfigFailure;
    struct Case {
        std::exception_ptr error;
        QString english, russian;
    };
    // In the second row the option appears once with a separate value and once with "=", and the
    // two forms together count as given twice. The later rows build the error directly; their
    // message differs from both expected texts, so the sentence has to come from the failure kind.
    const Case cases[] = {
        {thrown({"--platform-config"}),
         QStringLiteral("The --platform-config option needs the path of a configuration file."),
         QStringLiteral("Для параметра --platform-config нужен путь к файлу конфигурации.")},
        {thrown({"--platform-config", "a.json", "--platform-config=b.json"}),
         QStringLiteral("The --platform-config option was given more than once."),
         QStringLiteral("Параметр --platform-config указан несколько раз.")},
        {error(PlatformConfigLoadError(F::fileMissing,
                                       "Specified platform configuration is missing")),
         QStringLiteral("The platform configuration file given at start-up does not exist."),
         QStringLiteral("Файл конфигурации платформы, указанный при запуске, не существует.")},
        {error(PlatformConfigLoadError(F::fileInvalid,
                                       "Specified platform configuration is invalid")),
         QStringLiteral("The platform configuration file given at start-up is damaged or not "
                        "signed by a trusted key."),
         QStringLiteral("Файл конфигурации платформы, указанный при запуске, повреждён или не "
                        "подписан доверенным ключом.")},
        {error(PlatformConfigLoadError(F::untrusted, "No current trusted platform configuration")),
         QStringLiteral("No current, trusted platform configuration is available."),
         QStringLiteral("Нет актуальной доверенной конфигурации платформы.")},
        {error(PlatformConfigLoadError(F::rollback, "Platform configuration rollback rejected")),
         QStringLiteral("The platform configuration is older than one this device has already "
                        "used."),
         QStringLiteral("Конфигурация платформы старше той, что уже использовалась на этом "
                        "устройстве.")},
    };
    for (const char* locale : {"en", "ru"}) {
        const AppLocalizations l10n = loadName(locale);
        for (const Case& c : cases) {
            // Ends the test if the parser accepted bad arguments, before a null error is asked for
            // its message.
            ASSERT_TRUE(c.error);
            EXPECT_EQ(userFacingErrorMessage(c.error, l10n),
                      std::string(locale) == "en" ? c.english : c.russian)
                << locale << " " << errorText(c.error).toStdString();
        }
    }
}

}  // namespace
}  // namespace velquin
