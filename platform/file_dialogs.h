#pragma once
// The system's file dialogs: picking an image to open and choosing where to save a file.
// Linux: the desktop portal's file chooser over D-Bus; Windows: the common item dialogs.
// Both are started and answered on the UI thread.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/task.h"

namespace platform {

// No file dialog is available on this system (no desktop portal, no dialog service).
class FileDialogUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The dialog could not be shown or failed while open.
class FileDialogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ImagePicker {
public:
    virtual ~ImagePicker() = default;
    // The local path of the image the user chose; nothing when the user cancelled.
    virtual base::Task<std::optional<std::string>> pickImage() = 0;
};

class SaveDialog {
public:
    virtual ~SaveDialog() = default;
    // The location the user chose, as a URI ("file:///home/me/qr.png"); nothing when the user
    // cancelled. The dialog only chooses: nothing is written.
    virtual base::Task<std::optional<std::string>> chooseSaveLocation(
        std::string suggestedName, std::string initialFolder) = 0;
};

// This system's dialogs (one per process, made on first use on the UI thread).
std::shared_ptr<ImagePicker> systemImagePicker();
std::shared_ptr<SaveDialog> systemSaveDialog();

// "file:///a%20b/c.png" for "/a b/c.png"; the path must be absolute.
std::string fileUriFromPath(const std::string& absolutePath);
// The local path of a "file" URI ("file:///a%20b/c.png" gives "/a b/c.png"); nothing for any
// other scheme, a remote host or a malformed escape.
std::optional<std::string> pathFromFileUri(const std::string& uri);

}  // namespace platform
