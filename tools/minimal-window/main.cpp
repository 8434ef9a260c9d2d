// A minimal Qt Widgets window: appends "first-frame NANOSECONDS" (real-time clock) to the file
// named by VELQUIN_STARTUP_TRACE once its first frame is painted, then quits (with --stay it
// stays open, for measuring its resident memory).

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

class Window final : public QWidget {
public:
    explicit Window(bool stay) : stay_(stay) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor(0xf4, 0xf1, 0xec));
        if (painted_) {
            return;
        }
        painted_ = true;
        // After the painted frame has gone to the window.
        QTimer::singleShot(0, this, [stay = stay_] {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
            const char* file = std::getenv("VELQUIN_STARTUP_TRACE");
            if (FILE* f = file != nullptr ? std::fopen(file, "a") : nullptr) {
                std::fprintf(f, "first-frame %lld\n", static_cast<long long>(ns));
                std::fclose(f);
            }
            if (!stay) {
                QApplication::quit();
            }
        });
    }

private:
    bool stay_;
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Window window(argc > 1 && std::string_view(argv[1]) == "--stay");
    window.resize(1280, 720);
    window.setWindowTitle(QStringLiteral("Minimal window"));
    window.show();
    return QApplication::exec();
}
