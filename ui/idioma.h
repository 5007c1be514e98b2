// The application speaks Brazilian Portuguese whatever the machine is set to: Qt's own dialogs and
// buttons, number and date formats, and the Tahoma metrics the screens are laid out for.
#pragma once

#include <QStringList>

class QCoreApplication;

namespace vantiro::ui {

// Folders searched for Qt's translation files ("qtbase_pt_BR.qm"): Qt's own translations folder
// first, then the Debian one.
QStringList pastasDeTraducao();
// Folders searched for a font with Tahoma's metrics (Wine's, from the Debian package fonts-wine).
QStringList pastasDaFonteTahoma();

// Makes a font with Tahoma's metrics available under the name "Tahoma" when the system has none
// (Wine's, from the folders above). True when a "Tahoma" is there afterwards. Needs the GUI
// application object.
bool registrarFonteTahoma();

struct Idioma {
    bool traducaoCarregada = false; // Qt's pt_BR translations were found and installed
    bool tahomaRegistrada = false;  // a Tahoma-metric font is available under the name "Tahoma"
};

// Sets the default locale to pt_BR, installs Qt's pt_BR translations into `app` and registers a
// Tahoma-metric font when the system has none. Call once, right after the application object is
// made.
Idioma usarPortugues(QCoreApplication &app);

} // namespace vantiro::ui
