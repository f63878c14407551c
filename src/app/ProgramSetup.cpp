/*
 * Prepares the application object before any window: its name from programTitle(), an icon built
 * from bundled PNGs at eight sizes, and Qt's own translations for the default locale.
 */
#include "app/ProgramSetup.h"

#include "app/QtPrompter.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void setUpApplication(QCoreApplication &app)
{
    QCoreApplication::setApplicationName(programTitle());
    setProgramIcon();
    loadQtTranslations(app, QLocale());
}

bool loadQtTranslations(QCoreApplication &app, const QLocale &locale)
{
    auto *translator = new QTranslator(&app);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // A translator that failed to load is freed at once rather than left parented to app until
        // exit.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

void setProgramIcon()
{
    QIcon icon;
    for (int size : {16, 20, 24, 32, 40, 48, 64, 256})
        icon.addFile(QStringLiteral(":/icons/tolm-export-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
}
