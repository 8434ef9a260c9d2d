// Plain-text clipboard behind an interface, so text editing can be tested without a
// windowing system: the system one goes through QClipboard, tests install a fake.
#pragma once

#include <QString>

namespace engine {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;

    // The clipboard editing uses: the one installed by a ClipboardOverride, else the system's.
    static Clipboard& current();
};

class SystemClipboard final : public Clipboard {
public:
    QString text() const override;
    void setText(const QString& text) override;
};

class FakeClipboard final : public Clipboard {
public:
    QString text() const override { return text_; }
    void setText(const QString& text) override {
        text_ = text;
        ++writes;
    }
    int writes = 0;

private:
    QString text_;
};

// Installs `clipboard` as the current one for its lifetime.
class ClipboardOverride {
public:
    explicit ClipboardOverride(Clipboard& clipboard);
    ~ClipboardOverride();
    ClipboardOverride(const ClipboardOverride&) = delete;
    ClipboardOverride& operator=(const ClipboardOverride&) = delete;

private:
    Clipboard* previous_;
};

}  // namespace engine
