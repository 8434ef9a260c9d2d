/*
 * Commands enter a name-sorted map during static initialisation, and runMain later looks one up
 * and runs it. Exit code 2 means a usage error and 1 an exception from the command; otherwise the
 * command's own result is returned.
 */
#include "tools/velquin-dev/command.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>

namespace velquin::dev {
namespace {

// Function-local so registration from other translation units' static initialisers is safe.
std::map<std::string, Command>& registry() {
    static std::map<std::string, Command> commands;
    return commands;
}

void printUsage(std::ostream& out) {
    out << "usage: velquin-dev [--home DIR] COMMAND [ARGS...]\n\ncommands:\n";
    for (const Command* c : commands()) {
        out << "  " << c->usage << "\n";
    }
}

}  // namespace

bool registerCommand(Command command) {
    auto [it, inserted] = registry().emplace(command.name, std::move(command));
    if (!inserted) {
        // The name is read from the map's key, since the argument may have been moved from.
        std::cerr << "velquin-dev: command registered twice: " << it->first << "\n";
        std::abort();
    }
    return true;
}

std::vector<const Command*> commands() {
    std::vector<const Command*> result;
    for (const auto& [name, command] : registry()) {
        // Map nodes do not move, so these pointers stay valid when more commands are registered.
        result.push_back(&command);
    }
    return result;
}

const Command* findCommand(const std::string& name) {
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : &it->second;
}

int runMain(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    DevContext ctx{std::nullopt, out, err};
    size_t i = 1;
    // Global options end at the first word without "--"; later ones belong to the command. A
    // repeated --home overrides the earlier one.
    while (i < argv.size() && argv[i].starts_with("--")) {
        const std::string& opt = argv[i];
        if (opt == "--home") {
            if (i + 1 >= argv.size()) {
                err << "velquin-dev: --home needs a folder\n";
                return 2;
            }
            ctx.home = std::filesystem::absolute(argv[i + 1]);
            i += 2;
        } else if (opt == "--help") {
            printUsage(out);
            return 0;
        } else {
            err << "velquin-dev: unknown option " << opt << "\n";
            printUsage(err);
            return 2;
        }
    }
    if (i >= argv.size()) {
        printUsage(err);
        return 2;
    }
    const Command* command = findCommand(argv[i]);
    if (command == nullptr) {
        err << "velquin-dev: unknown command " << argv[i] << "\n";
        printUsage(err);
        return 2;
    }
    // For {velquin-dev, --home, DIR, NAME, a}, i is 3 and the arguments start at index 4.
    std::vector<std::string> args(argv.begin() + static_cast<std::ptrdiff_t>(i) + 1, argv.end());
    try {
        return command->run(ctx, args);
    } catch (const std::exception& e) {
        err << "velquin-dev " << command->name << ": " << e.what() << "\n";
        return 1;
    }
}

}  // namespace velquin::dev
