#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <utility>

// A helper program run to its end by a test: every test starts the commands
// it needs (a tool, a script, a server) through here, so that none can hang
// a test for ever.
struct ProcessRun
{
    ProcessRun(QString program_, QStringList arguments_, int timeoutMs_ = 60000)
        : program(std::move(program_)), arguments(std::move(arguments_)), timeoutMs(timeoutMs_)
    {
    }
    QString program;
    QStringList arguments;
    int timeoutMs = 60000;
    // Written to its standard input, which is then closed.
    QByteArray input;
    // Changes to the test's own environment: variables set, and removed
    // (an empty value).
    QList<std::pair<QString, QString>> environment;
    // Standard error in output too.
    bool mergeOutput = false;
};

struct ProcessResult
{
    bool started = false;
    bool finished = false; // within the time-out; killed otherwise
    int exitCode = -1;
    QByteArray output;
    QByteArray errorOutput;
    QString errorString;
    bool ok() const { return finished && exitCode == 0; }
};

inline ProcessResult runProcess(const ProcessRun &run)
{
    ProcessResult result;
    QProcess process;
    if (!run.environment.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto &[name, value] : run.environment) {
            if (value.isEmpty())
                environment.remove(name);
            else
                environment.insert(name, value);
        }
        process.setProcessEnvironment(environment);
    }
    if (run.mergeOutput)
        process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(run.program, run.arguments);
    result.started = process.waitForStarted();
    if (!result.started) {
        result.errorString = process.errorString();
        return result;
    }
    if (!run.input.isEmpty())
        process.write(run.input);
    process.closeWriteChannel();
    result.finished = process.waitForFinished(run.timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
        result.errorString = QStringLiteral("timed out after %1 ms").arg(run.timeoutMs);
    } else if (process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    result.output = process.readAllStandardOutput();
    result.errorOutput = process.readAllStandardError();
    return result;
}

// The usual case: program and arguments, true when it ended well in time.
inline bool runsOk(const QString &program, const QStringList &arguments, int timeoutMs = 60000)
{
    return runProcess({program, arguments, timeoutMs}).ok();
}
