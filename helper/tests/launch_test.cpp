// The Linux start of the managed core: what runs is the image that was hashed, whatever
// happens to the file on disk after the check.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "helper/src/service/os.h"
#include "helper/src/service/peer.h"
#include "helper/tests/service_fixture.h"

namespace velquin::helper::testing {
namespace {

namespace fs = std::filesystem;

// The core's standard error up to its second line (it writes two and then waits), or up to
// the end of the stream.
std::string firstLines(os::PipeReader& reader) {
    std::string text;
    char buffer[512];
    while (std::count(text.begin(), text.end(), '\n') < 2) {
        std::ptrdiff_t n = reader.read(buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

TEST(LaunchTest, WhatRunsIsTheImageThatWasHashed) {
    struct Case {
        const char* name;
        bool inPlace;  // written over the same file, or a new file renamed over it
    };
    for (Case c : {Case{"rewritten in place", true}, Case{"replaced", false}}) {
        HelperFolder folder;
        auto image = os::openCoreImage(folder.core());
        ASSERT_EQ(digestCoreImage(*image), sha256File(folder.core())) << c.name;

        const std::string swapped = "#!/bin/sh\necho swapped >&2\n";
        if (c.inPlace) {
            std::ofstream(folder.core(), std::ios::binary | std::ios::trunc) << swapped;
        } else {
            fs::path other = folder.path() / "other";
            std::ofstream(other, std::ios::binary) << swapped;
            fs::rename(other, folder.core());
        }
        fs::permissions(folder.core(), fs::perms::owner_all);

        os::LaunchedCore launched = os::launchCore(*image, folder.core(), folder.path(), kAddress);
        pid_t pid = static_cast<pid_t>(launched.process->pid());
        EXPECT_EQ(firstLines(*launched.errorOutput),
                  "core started with 1 argument(s): " + kAddress +
                      "\ncore inherited 0 extra descriptor(s)\n")
            << c.name;
        launched.process.reset();
        EXPECT_FALSE(processAlive(pid)) << c.name;
    }
}

TEST(LaunchTest, AnImageNotReadToItsEndIsNotStarted) {
    HelperFolder folder;
    auto image = os::openCoreImage(folder.core());
    char buffer[16];
    ASSERT_GT(image->read(buffer, sizeof buffer), 0u);
    try {
        os::launchCore(*image, folder.core(), folder.path(), kAddress);
        ADD_FAILURE() << "a partly read image was started";
    } catch (const Failure& f) {
        EXPECT_EQ(f.message(), "core image was not read to its end");
    }
}

}  // namespace
}  // namespace velquin::helper::testing
