// Profile links from QR images the tests draw, and saving bytes where the dialog says.

#include "app/common/shell/picker.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/common/util/message_exception.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/locale.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"
#include "platform/qr_codes.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

// Tests the Picker with scripted dialogs but real QR images and real files. The fake image picker
// returns a preset path or throws, and the fake save dialog returns a preset location and records
// what it was asked. The fixture draws QR codes to PNG files, so a text makes the full trip
// through encoding, reading and link selection. The last tests call the link rules directly,
// without images.
class FakeImagePicker final : public platform::ImagePicker {
public:
    std::optional<std::string> path;
    bool unavailable = false;
    base::Task<std::optional<std::string>> pickImage() override {
        // The function is a coroutine, so the exception travels through the task to whoever awaits
        // it.
        if (unavailable)
            throw platform::FileDialogUnavailable("no file chooser is available");
        co_return path;
    }
};

class FakeSaveDialog final : public platform::SaveDialog {
public:
    std::optional<std::string> location;
    std::vector<std::pair<std::string, std::string>> asked;  // name, folder
    base::Task<std::optional<std::string>> chooseSaveLocation(std::string name,
                                                              std::string folder) override {
        asked.emplace_back(name, folder);
        co_return location;
    }
};

class PickerTest : public ::testing::Test {
protected:
    void SetUp() override { AppLocalizations::load(*getLocaleForString(QStringLiteral("en"))); }

    // An image with one code per text, side by side.
    std::string image(const std::vector<std::string>& texts) {
        // The counter gives each image its own name, so one test can draw several.
        const std::string file = (dir_ / ("codes" + std::to_string(++images_) + ".png")).string();
        platform::writeQrCodesPng(texts, file, 240);
        return file;
    }
    // An empty path stands for a user who closed the dialog without choosing.
    std::optional<QString> pickFrom(std::optional<std::string> path) {
        images->path = std::move(path);
        return loop.run(picker.pickerConfigQRCode());
    }

    // Members are built in this order: dir_ needs temp_, and picker comes last because it takes
    // the fakes and refers to dir_ through its lambda.
    base::VirtualLoop loop;
    base::ScopedTempDir temp_{"velquin-picker"};
    const fs::path dir_ = temp_.path();
    int images_ = 0;
    std::shared_ptr<FakeImagePicker> images = std::make_shared<FakeImagePicker>();
    std::shared_ptr<FakeSaveDialog> saves = std::make_shared<FakeSaveDialog>();
    Picker picker{{images, saves, &platform::readQrCodes,
                   [this]() -> base::Task<std::string> { co_return (dir_ / "Downloads").string(); },
                   &base::RealFileOps::instance()}};
};

TEST_F(PickerTest, ALinkIsTakenFromTheCodesOfAPickedImage) {
    EXPECT_EQ(pickFrom(image({"plain text", "https://sub.example.com/s?token=1"})),
              QStringLiteral("https://sub.example.com/s?token=1"));
    // An install link yields the decoded address it carries, while the share link below is
    // returned whole, with its query and fragment.
    EXPECT_EQ(pickFrom(image({"velquin://install-config?url=https%3A%2F%2Fa.example%2Fp"})),
              QStringLiteral("https://a.example/p"));
    EXPECT_EQ(pickFrom(image({"vless://id@host:443?type=ws#Tokyo"})),
              QStringLiteral("vless://id@host:443?type=ws#Tokyo"));
    EXPECT_EQ(pickFrom(std::nullopt), std::nullopt);  // nothing picked
}

TEST_F(PickerTest, AnImageWithoutAUsableLinkFailsWithTheMessage) {
    // The first image has codes but no usable one: an install link may not wrap a vless link. The
    // second has no codes at all. Both end in the same message.
    for (const auto& texts : std::vector<std::vector<std::string>>{
             {"plain text", "velquin://install-config?url=vless%3A%2F%2Fx"}, {}}) {
        try {
            pickFrom(image(texts));
            FAIL() << "a link from " << texts.size() << " codes";
        } catch (const MessageException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Please upload a valid QR code"));
        }
    }
    // Failures of the picker and of reading the image reach the caller as they are.
    std::ofstream(dir_ / "text.png") << "not an image";
    // The reader's own error type must survive, and not be turned into the message for images
    // without a link.
    EXPECT_THROW(pickFrom((dir_ / "text.png").string()), platform::QrImageError);
    images->unavailable = true;
    EXPECT_THROW(pickFrom(std::nullopt), platform::FileDialogUnavailable);
}

TEST_F(PickerTest, SavingWritesTheBytesWhereTheDialogSays) {
    // Neither folder exists yet, so saving has to create both. The spaces also check that the file
    // URI is decoded back to a path.
    const fs::path target = dir_ / "new folder" / "deeper" / "qr code.png";
    saves->location = platform::fileUriFromPath(target.string());
    // The length is given because the ninth byte is NUL; without it the array would end after
    // eight bytes.
    const QByteArray bytes("\x89PNG\r\n\x1a\n\0\xff", 10);
    EXPECT_EQ(loop.run(picker.saveFile(QStringLiteral("qr.png"), bytes)),
              QString::fromStdString(*saves->location));
    ASSERT_EQ(saves->asked.size(), 1u);
    // The dialog gets the suggested name and the folder from the picker's Downloads function.
    EXPECT_EQ(saves->asked[0],
              std::make_pair(std::string("qr.png"), (dir_ / "Downloads").string()));
    auto read = [&] {
        std::ifstream in(target, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read(), std::string(bytes.constData(), 10));

    // A second save replaces the content.
    loop.run(picker.saveFile(QStringLiteral("qr.png"), QByteArray("short")));
    EXPECT_EQ(read(), "short");
}

TEST_F(PickerTest, ACancelledOrRemoteSaveWritesNothing) {
    saves->location = std::nullopt;
    EXPECT_EQ(loop.run(picker.saveFile(QStringLiteral("poster.png"), QByteArray("x"))),
              std::nullopt);
    // A location that is not a local file is returned unchanged, and no bytes are written for it.
    saves->location = "sftp://host/poster.png";
    EXPECT_EQ(loop.run(picker.saveFile(QStringLiteral("poster.png"), QByteArray("x"))),
              QStringLiteral("sftp://host/poster.png"));
    std::vector<fs::path> written;
    // The walk covers the whole temporary folder, so even an empty Downloads folder would be
    // noticed.
    for (const auto& entry : fs::recursive_directory_iterator(dir_))
        written.push_back(entry.path());
    EXPECT_TRUE(written.empty());
}

TEST(ProfileUrlTest, WhichDecodedTextIsALink) {
    struct Case {
        std::vector<std::optional<QString>> texts;
        std::optional<QString> link;
    };
    const Case cases[] = {
        {{std::nullopt, QString(), QStringLiteral("  "), QStringLiteral(" https://a.example/x \n")},
         QStringLiteral("https://a.example/x")},
        {{QStringLiteral("ftp://files.example/p.yaml")},
         QStringLiteral("ftp://files.example/p.yaml")},
        {{QStringLiteral("https://")}, std::nullopt},  // no host
        {{QStringLiteral("VLESS://x@h:1")}, QStringLiteral("VLESS://x@h:1")},
        {{QStringLiteral("vless://x@h:1\n#second line")}, std::nullopt},
        {{QStringLiteral("clash://install-config?url=https://a.example/c")},
         QStringLiteral("https://a.example/c")},
        {{QStringLiteral("CLASHMETA://install-config?url=%20https://a.example/m%20")},
         QStringLiteral("https://a.example/m")},
        {{QStringLiteral("velquin://install-config?url=%20%20")}, std::nullopt},
        {{QStringLiteral("velquin://import?url=https://a.example/c")}, std::nullopt},
        {{QStringLiteral("mailto://install-config?url=https://a.example/c")}, std::nullopt},
        // The first usable text wins.
        {{QStringLiteral("ss://one"), QStringLiteral("https://two.example")},
         QStringLiteral("ss://one")},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        QString shown;
        for (const auto& t : c.texts)
            shown += (t ? *t : QStringLiteral("<none>")) + QStringLiteral(" | ");
        EXPECT_EQ(profileUrlFromQrCodes(c.texts), c.link) << shown.toStdString();
    }
}

TEST(ProfileUrlTest, ShareLinks) {
    // A share link needs a known scheme, then ://, then at least one character. The whole scheme
    // is compared, so ssh does not pass for ss.
    const std::pair<const char*, bool> cases[] = {
        {"ss://YWVz@host:1", true}, {"SS://a", true},        {"hy2+realm://a", true},
        {"mierus://a", true},       {"socks5h://a:1", true}, {"ss://", false},
        {"://ss", false},           {"ss:/a", false},        {"http://a", false},
        {"ss://a\nb", false},       {"ssh://a", false},      {"", false},
    };
    for (const auto& [text, share] : cases)
        EXPECT_EQ(isShareLink(QString::fromUtf8(text)), share) << text;
}

}  // namespace
}  // namespace velquin
