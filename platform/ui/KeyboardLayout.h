#pragma once
// The keyboard layout as the guide sees it: the identifier of the active layout (eight
// hexadecimal digits, "00000409" US English, "00000419" Russian) and its activation.
// No portable way to switch the system's layout exists, and the key events the guide
// sends do not depend on it, so the program's layout keeps the identifier activated last;
// at first it is taken from the input method's language.

#include <QString>

#include <memory>

namespace ui {

class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;
    virtual QString Current() = 0;
    // True when the layout is active afterwards.
    virtual bool Activate(const QString& id) = 0;
};

std::unique_ptr<KeyboardLayout> MakeKeyboardLayout();

// "00000419" for a Russian input language, "00000409" for any other.
QString LayoutIdForLanguage(bool russian);

}  // namespace ui
