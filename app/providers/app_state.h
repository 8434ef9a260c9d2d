/*
 * Gathers the run-time values in one plain record that can be copied and compared. Its member
 * defaults describe the state before anything has been measured, loaded or connected, so start-up
 * has to set only what differs.
 */
#pragma once
// The run-time values that start-up seeds the state container with.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/enum/enum.h"
#include "app/models/core_payload.h"
#include "app/models/core_records.h"
#include "app/models/fixed_list.h"
#include "app/models/proxy_selection.h"
#include "app/state.h"
#include "orlith_ui/color_scheme.h"

namespace velquin {

struct ViewSize {
    double width = 0;
    double height = 0;
    // Compares the doubles exactly: widths 800.0 and 800.1 differ, and a NaN makes a size unequal
    // even to itself.
    bool operator==(const ViewSize&) const = default;
};
std::string toString(const ViewSize& size);

struct AppState {
    bool isInit = false;
    PageLabel pageLabel = PageLabel::dashboard;
    int64_t sortNum = 0;
    ViewSize viewSize{};
    double sideWidth = 0;
    DelayMap delayMap{};
    std::vector<Group> groups{};
    orlith::Brightness brightness = orlith::Brightness::dark;
    std::optional<int64_t> runTime{};
    std::vector<ExternalProvider> providers{};
    std::optional<std::string> localIp{};
    FixedList<TrackerInfo> requests{2000};
    int64_t version = 0;
    FixedList<Log> logs{5000};
    FixedList<Traffic> traffics{30};
    Traffic totalTraffic{};
    TunAuthorizationState tunAuthorization = TunAuthorizationState::none;
    CoreStatus coreStatus = CoreStatus::connecting;

    // A new field joins this comparison by itself, but its type needs its own operator==, or this
    // one becomes deleted.
    bool operator==(const AppState&) const = default;
};

// The start-up record: fresh bounded lists, the platform brightness and the Windows version.
AppState startupAppState(orlith::Brightness brightness, int64_t windowsVersion);

}  // namespace velquin
