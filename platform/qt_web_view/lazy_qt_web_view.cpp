/*
 * Stands in for the web engine until the first createEnvironment call, which opens the module and
 * passes the work to the engine made inside it. Asking for the version opens nothing: it looks for
 * the module's file.
 */
#include "platform/qt_web_view/lazy_qt_web_view.h"

#include <dlfcn.h>

#include <QtWebEngineCore/qtwebenginecoreversion.h>
#include <QPointer>

#include "platform/qt_web_view/module.h"

namespace platform {

namespace {

class LazyQtEngine final : public WebEngine {
public:
    LazyQtEngine(QWindow* window, QtWebEngineOptions options, std::filesystem::path module)
        : window_(window), options_(std::move(options)), module_(std::move(module)) {}

    std::optional<QString> availableVersion() override {
        if (engine_)
            return engine_->availableVersion();
        std::error_code error;
        if (!std::filesystem::is_regular_file(module_, error))
            return std::nullopt;
        // The Qt version of this build; once the module is open, its engine answers instead.
        return QStringLiteral("Qt WebEngine " QTWEBENGINECORE_VERSION_STR);
    }

    base::Task<std::shared_ptr<WebEnvironment>> createEnvironment(std::filesystem::path folder,
                                                                  bool offTheRecord) override {
        std::shared_ptr<WebEngine> engine = open();
        co_return co_await engine->createEnvironment(std::move(folder), offTheRecord);
    }

private:
    // The engine is stored as the last step, so a failed open throws and the next call tries again
    // from the start.
    std::shared_ptr<WebEngine> open() {
        if (engine_)
            return engine_;
        // RTLD_NOW makes a missing symbol fail here, where it becomes an error, and not in a later
        // call.
        void* handle = ::dlopen(module_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            throw WebViewError("RuntimeUnavailable",
                               std::string("the web engine did not load: ") + ::dlerror());
        auto make = reinterpret_cast<MakeQtWebEngine>(::dlsym(handle, kMakeQtWebEngineSymbol));
        if (!make)
            throw WebViewError("RuntimeUnavailable", "the web engine module has no entry");
        // The C entry answers a shared_ptr allocated with new. The unique_ptr frees that outer
        // object after the engine has been moved out of it.
        std::unique_ptr<std::shared_ptr<WebEngine>> made(make(window_.data(), &options_));
        engine_ = std::move(*made);
        return engine_;
    }

    QPointer<QWindow> window_;
    QtWebEngineOptions options_;
    std::filesystem::path module_;
    std::shared_ptr<WebEngine> engine_;
};

}  // namespace

std::shared_ptr<WebEngine> makeLazyQtWebEngine(QWindow* window, QtWebEngineOptions options,
                                               std::filesystem::path module) {
    return std::make_shared<LazyQtEngine>(window, std::move(options), std::move(module));
}

}  // namespace platform
