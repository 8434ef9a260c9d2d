#pragma once
// Display information: the primary display, every display and the pointer position, all in
// logical (device-independent) pixels of the virtual desktop. Any query may throw when the
// system cannot answer it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct DisplayPoint {
    double x = 0;
    double y = 0;
    bool operator==(const DisplayPoint&) const = default;
};

struct DisplaySize {
    double width = 0;
    double height = 0;
    bool operator==(const DisplaySize&) const = default;
};

struct Display {
    std::string id;
    std::string name;
    DisplaySize size;
    // The work area (the display less task bars and docks) and its top-left corner.
    std::optional<DisplaySize> visibleSize;
    std::optional<DisplayPoint> visiblePosition;
    // Physical pixels per logical pixel.
    std::optional<double> scaleFactor;
    bool operator==(const Display&) const = default;
};

class DisplayInfo {
public:
    virtual ~DisplayInfo() = default;
    virtual Display primaryDisplay() = 0;
    virtual std::vector<Display> allDisplays() = 0;
    virtual DisplayPoint cursorScreenPoint() = 0;
};

// The screens of the running GUI application (a QGuiApplication must exist when it is asked).
std::shared_ptr<DisplayInfo> systemDisplayInfo();

// Answers with what the test sets; `failing` makes every query throw.
class FakeDisplayInfo final : public DisplayInfo {
public:
    Display primaryDisplay() override;
    std::vector<Display> allDisplays() override;
    DisplayPoint cursorScreenPoint() override;

    Display primary;
    std::vector<Display> displays;
    DisplayPoint cursor;
    bool failing = false;
    // The queries in the order they were made: "primary", "all", "cursor".
    std::vector<std::string> queries;
};

}  // namespace platform
