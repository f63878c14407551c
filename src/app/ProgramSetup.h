#pragma once

class QCoreApplication;
class QLocale;

// The application object as the program sets it up before any window:
// its name, its icon, and Qt's own translations for the user's language.
//
// No display name is set: Qt would append it to every window title.
void setUpApplication(QCoreApplication &app);

// Gives every window of the program its icon (resources/tolm-export.svg,
// rendered at the sizes Windows and the Linux desktops ask for).
void setProgramIcon();

// Installs Qt's translations (standard buttons, file dialogs) for locale's
// languages; false when none are installed for it.
bool loadQtTranslations(QCoreApplication &app, const QLocale &locale);
