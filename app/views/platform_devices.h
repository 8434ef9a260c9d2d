#pragma once
// The devices page: the account's device quota and signed-in devices, the removal of another
// device after a destructive confirmation, and the way to sign a desktop in by scanning its
// code. The list, its loads and removals belong to PlatformDevices; the page owns the layout,
// the question and the result message.

#include <QString>
#include <functional>
#include <optional>

#include "app/common/platform_account_records.h"
#include "app/l10n/app_localizations.h"
#include "engine/views/framework.h"

namespace velquin {

class PlatformDevicesPage final : public engine::StatefulView {
public:
    explicit PlatformDevicesPage(engine::KeyPtr key = nullptr) : StatefulView(std::move(key)) {}
    std::shared_ptr<engine::StateBase> createState() const override;

    // Side by side from this width on, stacked below it.
    static constexpr double kWideWidth = 760;
};

// "Computer" for a desktop, else "Phone".
QString platformDeviceTypeLabel(const PlatformDevice& device, const AppLocalizations& l10n);
// The model, or the type label when the model is empty.
QString platformDeviceName(const PlatformDevice& device, const AppLocalizations& l10n);
// The type label, the OS version and "v" with the app version, the empty ones left out.
QString platformDeviceOsLine(const PlatformDevice& device, const AppLocalizations& l10n);
// "—" without a summary, "Unlimited", else "used / limit".
QString platformDeviceQuotaValue(const std::optional<PlatformDeviceSummary>& summary,
                                 const AppLocalizations& l10n);
// The number the quota line starts with: the value, or the devices in use when unlimited.
QString platformDeviceQuotaFigure(const std::optional<PlatformDeviceSummary>& summary,
                                  const AppLocalizations& l10n);
// What stands between a number and the label after it: nothing where the label begins with a
// counter word of a script written without spaces, else a space.
QString numberLabelSeparator(const QString& label);
// The bar's share, clamped to 0..1; none when no bar is drawn (no summary, unlimited, limit 0).
std::optional<double> platformDeviceQuotaShare(const std::optional<PlatformDeviceSummary>& summary);

}  // namespace velquin
