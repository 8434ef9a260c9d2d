#pragma once
// The desktop portal's file chooser (org.freedesktop.portal.FileChooser) over D-Bus: the
// image picker and the save dialog of Linux desktops. Without a portal both fail with
// FileDialogUnavailable.

#include <memory>
#include <string>

#include "platform/file_dialogs.h"

namespace platform {

class DesktopPortalFileDialogs final : public ImagePicker, public SaveDialog {
public:
    // `busAddress` names the bus of the portal ("unix:path=…"); empty means the session bus.
    // Needs a QCoreApplication.
    explicit DesktopPortalFileDialogs(const std::string& busAddress = {});
    ~DesktopPortalFileDialogs() override;
    DesktopPortalFileDialogs(const DesktopPortalFileDialogs&) = delete;
    DesktopPortalFileDialogs& operator=(const DesktopPortalFileDialogs&) = delete;

    base::Task<std::optional<std::string>> pickImage() override;
    base::Task<std::optional<std::string>> chooseSaveLocation(std::string suggestedName,
                                                              std::string initialFolder) override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
