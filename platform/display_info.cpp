#include "platform/display_info.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <stdexcept>

namespace platform {
namespace {

Display displayOf(const QScreen& screen) {
    Display d;
    d.id = screen.name().toStdString();
    // Trimming drops the joining space when the manufacturer or the model is empty; with both
    // empty the name is empty.
    d.name = (screen.manufacturer() + QLatin1Char(' ') + screen.model()).trimmed().toStdString();
    QRect full = screen.geometry();
    QRect work = screen.availableGeometry();
    d.size = {static_cast<double>(full.width()), static_cast<double>(full.height())};
    d.visibleSize =
        DisplaySize{static_cast<double>(work.width()), static_cast<double>(work.height())};
    d.visiblePosition = DisplayPoint{static_cast<double>(work.x()), static_cast<double>(work.y())};
    // With a ratio of 2, a size.width of 1920 stands for 3840 physical pixels.
    d.scaleFactor = screen.devicePixelRatio();
    return d;
}

void requireGui() {
    // The cast gives null both when there is no application object and when it is a plain
    // QCoreApplication.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        throw std::runtime_error("display information needs a GUI application");
    }
}

class QtDisplayInfo final : public DisplayInfo {
public:
    Display primaryDisplay() override {
        requireGui();
        QScreen* screen = QGuiApplication::primaryScreen();
        if (screen == nullptr) {
            throw std::runtime_error("no primary display");
        }
        return displayOf(*screen);
    }
    std::vector<Display> allDisplays() override {
        requireGui();
        std::vector<Display> out;
        // With no screens this returns an empty list, whereas primaryDisplay() throws.
        for (QScreen* screen : QGuiApplication::screens()) {
            out.push_back(displayOf(*screen));
        }
        return out;
    }
    DisplayPoint cursorScreenPoint() override {
        requireGui();
        QPoint p = QCursor::pos();
        return {static_cast<double>(p.x()), static_cast<double>(p.y())};
    }
};

}  // namespace

std::shared_ptr<DisplayInfo> systemDisplayInfo() {
    static auto info = std::make_shared<QtDisplayInfo>();
    return info;
}

Display FakeDisplayInfo::primaryDisplay() {
    // Recorded before the failure check, so a query that throws is logged too.
    queries.push_back("primary");
    if (failing) {
        throw std::runtime_error("display query failed");
    }
    return primary;
}

std::vector<Display> FakeDisplayInfo::allDisplays() {
    queries.push_back("all");
    if (failing) {
        throw std::runtime_error("display query failed");
    }
    return displays;
}

DisplayPoint FakeDisplayInfo::cursorScreenPoint() {
    queries.push_back("cursor");
    if (failing) {
        throw std::runtime_error("display query failed");
    }
    return cursor;
}

}  // namespace platform
