/*
 * Hands the process arguments and standard streams to runMain.
 */
#include <iostream>

#include "tools/velquin-dev/command.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    return velquin::dev::runMain(args, std::cout, std::cerr);
}
