/*
 * Keeps a fixed moment and a fixed date in function-local statics, each built on first use; now()
 * consults both, and today() takes now()'s date.
 */
#include "platform/Today.h"

namespace {

QDateTime &fixedMoment()
{
    static QDateTime moment;
    return moment;
}

QDate &fixedToday()
{
    static QDate date;
    return date;
}

} // namespace

QDateTime now()
{
    // A fixed moment wins over a fixed date: with both set, setToday() has no effect until the
    // moment is made invalid again.
    if (fixedMoment().isValid())
        return fixedMoment();
    QDateTime moment = QDateTime::currentDateTime();
    if (fixedToday().isValid())
        moment.setDate(fixedToday());
    return moment;
}

void setNow(const QDateTime &moment)
{
    fixedMoment() = moment;
}

QDate today()
{
    return now().date();
}

void setToday(const QDate &date)
{
    fixedToday() = date;
}
