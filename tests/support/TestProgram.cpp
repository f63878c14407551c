/*
 * Starts the program for a test: writes Tolm.ini, starts the data module, and optionally opens the
 * main window with a grid model tester.
 */
#include "support/TestProgram.h"

#include <QTableView>

void TestProgram::start(const QByteArray &ini)
{
    // A null ini leaves the folder without Tolm.ini, while an empty but non-null one writes an
    // empty file.
    if (!ini.isNull())
        folder.writeIni(ini);
    dm = startDataModule();
}

void TestProgram::openWindow()
{
    window = std::make_unique<TFormMain>(*dm);
    gridTester = std::make_unique<QAbstractItemModelTester>(window->DBGrid1->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
}
