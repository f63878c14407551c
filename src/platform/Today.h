#pragma once

#include <QDate>
#include <QDateTime>

// The program's one clock: every read of the current date or moment comes
// here. Tests fix it: setNow() fixes the moment, setToday() only the date
// (the time of day still runs); an invalid value returns to the system
// clock.

// The current local moment.
QDateTime now();
void setNow(const QDateTime &moment);

// Today's local date: now()'s date.
QDate today();
void setToday(const QDate &date);
