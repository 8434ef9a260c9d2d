// The shot command as a developer runs it from the build tree: the real root starts its core
// (the stand-in beside velquin-dev), so no picture carries a core error a user would not see.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Finished {
    int status = -1;
    std::string output;
};

Finished run(const std::string& command) {
    Finished r;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        return r;
    }
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        r.output.append(buffer, n);
    }
    r.status = ::pclose(pipe);
    return r;
}

TEST(VelquinDevShot, TheHomeShotStartsTheStandInCore) {
    const fs::path dir = fs::path(VELQUIN_BINARY_DIR) / "tools" / "velquin-dev";
    if (!fs::exists(dir / "VelquinCore")) {
        GTEST_SKIP() << "not a build on the embedded default: no stand-in core beside velquin-dev";
    }
    const fs::path png = fs::temp_directory_path() / "velquin-dev-shot-test.png";
    const Finished r =
        run((dir / "velquin-dev").string() + " shot home --state signed-in --png " + png.string());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::exists(png)) << r.output;
    // The core answers: neither its absence nor missing geo data reaches the screen.
    EXPECT_EQ(r.output.find("core_unavailable"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Failed to initialize geo data"), std::string::npos) << r.output;
    fs::remove(png);
}

}  // namespace
