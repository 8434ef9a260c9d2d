#pragma once
// The app library's entry point: the whole start-up under one error guard, the root view on
// success and the start-up error view on failure, and that view's exit action.

#include <QString>

#include <exception>
#include <string>
#include <vector>

#include "base/task.h"
#include "engine/views/framework.h"

namespace velquin {

// What the host program gives the app: the place of its view tree.
class AppHost {
public:
    virtual ~AppHost() = default;
    // Shows `root` as the window's view tree, in place of any earlier one.
    virtual void runApp(engine::ViewPtr root) = 0;
};

// The host calls it with every argument but the program path. Returns at once; start-up
// goes on on the UI thread, and no error escapes it.
void main(std::vector<std::string> args, AppHost& host);

// The start-up itself; done once the root view or the error view is started.
base::Task<void> runStartup(std::vector<std::string> args, AppHost& host);

// Asks the keyring for the settings' key ahead of `main`, so that it answers while the host
// sets the window up; `main` waits for it where the settings are first read. Needs the Qt
// application and the UI thread's executor; optional.
void prepareSettingsProtection();

// Reads the system's font list and looks up the fallback fonts of the app's default text
// faces, which Qt keeps for every thread: run on a worker while the window and the app are set
// up, the first frames' text finds them ready. Safe on any thread.
void prepareTextFonts();

// For a start that an instance already running did not take (it is stopped or stuck): the
// start-up error page with the app's sentence for it, in the system's language, and no Clear
// data (the data is the other instance's); it exits when closed. Returns at once.
void showInstanceNotAnswering(AppHost& host);

// Routes every error that nothing caught to one deferred warning, "exception: " + the error
// + " stack: " + the stack. Installed by start-up first.
void installErrorGuard();
QString uncaughtErrorText(const std::exception_ptr& error);

// The error view's exit: the platform's exit hook, then the process ends with 0.
base::Task<void> exitAfterInitFailure();

}  // namespace velquin
