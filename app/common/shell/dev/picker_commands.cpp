// velquin-dev commands of the QR import: draw codes into an image, read the profile link a
// picked image holds, and tell share links apart.

#include <QString>
#include <memory>
#include <ostream>

#include "app/common/shell/picker.h"
#include "app/common/util/message_exception.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/locale.h"
#include "base/virtual_loop.h"
#include "platform/qr_codes.h"
#include "tools/velquin-dev/command.h"

namespace {

using namespace velquin;

// Picks the file given on the command line.
class FileImagePicker final : public platform::ImagePicker {
public:
    // The path is taken as typed and never checked here, so a missing file first shows up when the
    // image is read.
    explicit FileImagePicker(std::string path) : path_(std::move(path)) {}
    base::Task<std::optional<std::string>> pickImage() override { co_return path_; }

private:
    std::string path_;
};

// Saving is not part of these commands.
class NoSaveDialog final : public platform::SaveDialog {
public:
    base::Task<std::optional<std::string>> chooseSaveLocation(std::string, std::string) override {
        co_return std::nullopt;
    }
};

// Draws the texts in the order they were given. Exit codes are 2 for wrong usage, 1 when the image
// could not be made and 0 on success; only QrImageError is turned into a message, and other
// exceptions leave the command.
VELQUIN_DEV_COMMAND_NAMED(qr_make, "qr-make",
                          "qr-make --png FILE TEXT...   draw one QR code per text, side by side, "
                          "into a PNG") {
    // Three arguments are the least that make sense: the flag, the file and one text.
    if (args.size() < 3 || args[0] != "--png") {
        ctx.err << "usage: qr-make --png FILE TEXT...\n";
        return 2;
    }
    // Texts start at the third argument: "--png out.png A B" gives A and B, and the line printed
    // at the end says "2 codes".
    const std::vector<std::string> texts(args.begin() + 2, args.end());
    try {
        platform::writeQrCodesPng(texts, args[1]);
    } catch (const platform::QrImageError& e) {
        ctx.err << "qr-make: " << e.what() << "\n";
        return 1;
    }
    ctx.out << args[1] << ": " << texts.size() << (texts.size() == 1 ? " code" : " codes") << "\n";
    return 0;
}

VELQUIN_DEV_COMMAND_NAMED(qr_import, "qr-import",
                          "qr-import FILE   the profile link that the QR codes of an image hold") {
    if (args.size() != 1) {
        ctx.err << "usage: qr-import FILE\n";
        return 2;
    }
    // Loaded before the picker runs, because the text of a MessageException is printed as it
    // stands further down.
    AppLocalizations::load(*getLocaleForString(QStringLiteral("en")));
    base::VirtualLoop loop;
    Picker picker({std::make_shared<FileImagePicker>(args[0]), std::make_shared<NoSaveDialog>(),
                   &platform::readQrCodes, []() -> base::Task<std::string> { co_return ""; },
                   &base::RealFileOps::instance()});
    try {
        // The loop drives the picker's task to its end on this thread, so what the task throws
        // arrives in the handlers below.
        const std::optional<QString> link = loop.run(picker.pickerConfigQRCode());
        // No link is not a failure: it prints an empty line and exits with 0, so a script has to
        // test the output as well as the exit code.
        ctx.out << (link ? link->toStdString() : std::string()) << "\n";
        return 0;
    } catch (const MessageException& e) {
        ctx.err << e.message().toStdString() << "\n";
    } catch (const std::exception& e) {
        ctx.err << "qr-import: " << e.what() << "\n";
    }
    // Both handlers end up here, after printing their message.
    return 1;
}

VELQUIN_DEV_COMMAND_NAMED(share_link, "share-link",
                          "share-link TEXT   yes when the text is a single-proxy share link") {
    if (args.size() != 1) {
        ctx.err << "usage: share-link TEXT\n";
        return 2;
    }
    // The answer is only in the printed word; "no" also exits with 0.
    ctx.out << (isShareLink(QString::fromStdString(args[0])) ? "yes" : "no") << "\n";
    return 0;
}

}  // namespace
