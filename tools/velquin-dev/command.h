#pragma once
// The subcommand registry of velquin-dev. A module adds a subcommand by defining it in a
// source registered through velquin_dev_command() in CMake:
//
//   VELQUIN_DEV_COMMAND(vercmp, "vercmp A B   compare two versions") {
//       ctx.out << ...;
//       return 0;
//   }
//
// Inside the body, `ctx` is the DevContext and `args` the arguments after the name.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace velquin::dev {

struct DevContext {
    // Set by the global option --home DIR; every subcommand uses it instead of the app's own.
    std::optional<std::filesystem::path> home;
    std::ostream& out;
    std::ostream& err;
};

using CommandFn = std::function<int(DevContext& ctx, const std::vector<std::string>& args)>;

struct Command {
    std::string name;
    std::string usage;
    CommandFn run;
};

// Registers a command; a second command of the same name is a programming error (aborts).
bool registerCommand(Command command);

// Commands sorted by name.
std::vector<const Command*> commands();
const Command* findCommand(const std::string& name);

// Parses the global options and runs the subcommand; returns the process exit code.
int runMain(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err);

}  // namespace velquin::dev

#define VELQUIN_DEV_CONCAT_INNER(a, b) a##b
#define VELQUIN_DEV_CONCAT(a, b) VELQUIN_DEV_CONCAT_INNER(a, b)

#define VELQUIN_DEV_COMMAND(ident, usage_text)                                               \
    static int VELQUIN_DEV_CONCAT(devCommand_, ident)(::velquin::dev::DevContext & ctx,      \
                                                      const std::vector<std::string>& args); \
    [[maybe_unused]] static const bool VELQUIN_DEV_CONCAT(devCommandRegistered_, ident) =    \
        ::velquin::dev::registerCommand(                                                     \
            {#ident, usage_text, &VELQUIN_DEV_CONCAT(devCommand_, ident)});                  \
    static int VELQUIN_DEV_CONCAT(devCommand_, ident)(                                       \
        [[maybe_unused]] ::velquin::dev::DevContext & ctx,                                   \
        [[maybe_unused]] const std::vector<std::string>& args)

// For command names that are not identifiers ("db-init"): VELQUIN_DEV_COMMAND_NAMED(db_init,
// "db-init", ...)
#define VELQUIN_DEV_COMMAND_NAMED(ident, name_text, usage_text)                              \
    static int VELQUIN_DEV_CONCAT(devCommand_, ident)(::velquin::dev::DevContext & ctx,      \
                                                      const std::vector<std::string>& args); \
    [[maybe_unused]] static const bool VELQUIN_DEV_CONCAT(devCommandRegistered_, ident) =    \
        ::velquin::dev::registerCommand(                                                     \
            {name_text, usage_text, &VELQUIN_DEV_CONCAT(devCommand_, ident)});               \
    static int VELQUIN_DEV_CONCAT(devCommand_, ident)(                                       \
        [[maybe_unused]] ::velquin::dev::DevContext & ctx,                                   \
        [[maybe_unused]] const std::vector<std::string>& args)
