#include "app/core/core_launch_policy.h"

#include "app/core/desktop/desktop_core_failure.h"
#include "app/core/desktop/helper_exception.h"
#include "app/core/desktop/process_start_exception.h"

#include <QRegularExpression>

namespace velquin {

std::optional<int> launchOsError(const std::exception_ptr& error) {
    if (!error) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(error);
    } catch (const DesktopCoreFailure& failure) {
        return launchOsError(failure.cause());
    } catch (const ProcessStartException& e) {
        return e.errorCode() != 0 ? std::optional<int>(e.errorCode()) : std::nullopt;
    } catch (const HelperException& e) {
        if (e.code() != u"processLaunchFailed") {
            return std::nullopt;
        }
        if (e.details() && e.details()->is_object()) {
            const auto it = e.details()->find("osError");
            if (it != e.details()->end() && it->is_number_integer()) {
                return it->get<int>();
            }
        }
        static const QRegularExpression osError(QStringLiteral("os error (\\d+)"));
        const auto match = osError.match(e.message());
        if (match.hasMatch()) {
            bool ok = false;
            const int number = match.captured(1).toInt(&ok);
            if (ok) {
                return number;
            }
        }
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

bool isPolicyBlockedLaunch(const std::exception_ptr& error) {
    const auto number = launchOsError(error);
    return number && isPolicyBlockedOsError(*number);
}

}  // namespace velquin
