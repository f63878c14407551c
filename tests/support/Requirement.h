#pragma once

#include <QTest>
#include <QtGlobal>

// What a test needs from the machine (a Firebird server, xvfb-run, chattr,
// a tmpfs): where it is missing, the test is skipped with the reason on a
// developer's machine and fails with it under CI (CI=true), where every
// test must really run.
inline bool underCi()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

#define TOLM_REQUIRE(condition, reason)                                   \
    do {                                                                  \
        if (!(condition)) {                                               \
            if (underCi())                                                \
                QFAIL(qPrintable(QStringLiteral("cannot run under CI: ")  \
                                 + QStringLiteral(reason)));              \
            QSKIP(reason);                                                \
        }                                                                 \
    } while (false)
