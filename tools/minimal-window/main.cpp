// A minimal Qt Widgets window: appends "first-frame NANOSECONDS" (real-time clock) to the file
// named by VELQUIN_STARTUP_TRACE once its first frame is painted, then quits.

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

class Window final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor(0xf4, 0xf1, 0xec));
        if (painted_) {
            return;
        }
        painted_ = true;
        // After the painted frame has gone to the window.
        QTimer::singleShot(0, this, [] {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
            const char* file = std::getenv("VELQUIN_STARTUP_TRACE");
            if (FILE* f = file != nullptr ? std::fopen(file, "a") : nullptr) {
                std::fprintf(f, "first-frame %lld\n", static_cast<long long>(ns));
                std::fclose(f);
            }
            QApplication::quit();
        });
    }

private:
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Window window;
    window.resize(1280, 720);
    window.setWindowTitle(QStringLiteral("Minimal window"));
    window.show();
    return QApplication::exec();
}
