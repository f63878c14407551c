#include "app/ConnectionWaitWindow.h"
#include "app/ProgramSetup.h"
#include "app/QtPrompter.h"
#include "app/ProgramEnd.h"
#include "app/TFormMain.h"
#include "data/TDataModule1.h"
#include "data/WorkerPool.h"
#include "prompts/ErrorReport.h"
#include "platform/TolmError.h"

#include <QApplication>

#include <cstdlib>
#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    setUpApplication(app);
    ProgramEnd programEnd; // before the data module's first attach
    QtPrompter prompter;
    Prompter::setCurrent(&prompter);

    std::unique_ptr<TDataModule1> dataModule;
    try {
        dataModule = std::make_unique<TDataModule1>(TDataModule1::StartUp::Watch);
    } catch (const std::exception &error) {
        // Start-up cannot go on without the data module.
        QtPrompter::fatalError(errorText(error));
        return 1;
    }

    int status = 0;
    {
        // The main window opens once the configuration database's headings
        // are in; a server slow to answer is told by a small window meanwhile.
        std::unique_ptr<ConnectionWaitWindow> connectionWait;
        std::unique_ptr<TFormMain> formMain;
        const auto openMainWindow = [&] {
            guarded([&] { dataModule->throwStartUpError(); });
            formMain = std::make_unique<TFormMain>(*dataModule);
            if (formMain->quitRequested()) {
                QCoreApplication::exit(0);
                return;
            }
            formMain->show();
            // After the main window shows: the program never stands without
            // a window of its own.
            if (connectionWait)
                connectionWait->hide();
        };
        if (dataModule->configurationPending()) {
            connectionWait = std::make_unique<ConnectionWaitWindow>(*dataModule);
            QObject::connect(dataModule.get(), &TDataModule1::configurationLoaded, &app, openMainWindow);
            status = app.exec();
        } else {
            openMainWindow();
            if (!formMain->quitRequested())
                status = app.exec();
        }
    }
    guarded([&] { dataModule->close(); });
    dataModule.reset();
    Prompter::setCurrent(nullptr);
    // A read that was stopped, or a start-up read the program did not wait
    // for, may still wait on a server after the data module's second: the
    // program ends without it (there is nothing left to write), and without
    // the client library's exit-time shutdown under its call.
    if (WorkerPool::running() > 0)
        std::_Exit(status);
    return status;
}
