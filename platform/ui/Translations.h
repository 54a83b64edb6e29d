#pragma once
// Qt's own texts (the standard file, folder, colour and input dialogs, button captions,
// context menus) in Russian, whatever the system's locale.

namespace ui {

// Installs Qt's Russian translation into the running application once; later calls do
// nothing. False when the translation is not installed on this system (Qt's texts then stay
// English).
bool InstallQtTranslations();

}  // namespace ui
