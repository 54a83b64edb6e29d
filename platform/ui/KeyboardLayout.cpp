/*
 * Keeps the layout identifier in memory: activation just records it, and the first query without
 * one derives it from the input method's language.
 */
#include "ui/KeyboardLayout.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>

namespace ui {

namespace {

class RecordedLayout final : public KeyboardLayout {
public:
    QString Current() override
    {
        // An empty value means nothing is recorded yet. Once filled, it no longer follows changes
        // of the input language.
        if (current_.isEmpty()) {
            const QInputMethod* im = QGuiApplication::inputMethod();
            current_ = LayoutIdForLanguage(im != nullptr && im->locale().language() == QLocale::Russian);
        }
        return current_;
    }
    bool Activate(const QString& id) override
    {
        current_ = id;
        return true;
    }

private:
    QString current_;
};

}  // namespace

QString LayoutIdForLanguage(bool russian) { return russian ? QStringLiteral("00000419") : QStringLiteral("00000409"); }

std::unique_ptr<KeyboardLayout> MakeKeyboardLayout() { return std::make_unique<RecordedLayout>(); }

}  // namespace ui
