/*
 * Writes dates as ASCII into caller buffers, returning the end pointer; the QString forms fill a
 * stack buffer and take the written bytes as Latin-1.
 */
#include "records/DateText.h"

#include <QByteArray>

#include <cstring>

namespace {

const QString kDayFormat = QStringLiteral("dd/MM/yyyy");

// value must lie in 0 to 99: 7 gives "07".
char *putTwoDigits(char *out, int value)
{
    out[0] = char('0' + value / 10);
    out[1] = char('0' + value % 10);
    return out + 2;
}

} // namespace

char *putDatacorta(char *out, const QDate &date)
{
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (!date.isValid())
        return out;
    out = putTwoDigits(out, day);
    out = putTwoDigits(out, month);
    // The year's last two digits, also before the year 1.
    return putTwoDigits(out, (year < 0 ? -year : year) % 100);
}

QString datacorta(const QDate &date)
{
    char text[kDatacortaSize];
    // The end pointer minus the buffer start is the count written: 6, or 0 for an invalid date.
    return QString::fromLatin1(text, putDatacorta(text, date) - text);
}

char *putDayText(char *out, const QDate &day)
{
    int year = 0, month = 0, dayOfMonth = 0;
    day.getDate(&year, &month, &dayOfMonth);
    if (!day.isValid())
        return out;
    if (year < 1 || year > 9999) { // a sign or a fifth digit: as Qt writes it
        // left() keeps the text within kDayTextBound, the size of the callers' buffers.
        const QByteArray text = day.toString(kDayFormat).toLatin1().left(kDayTextBound);
        std::memcpy(out, text.constData(), size_t(text.size()));
        return out + text.size();
    }
    out = putTwoDigits(out, dayOfMonth);
    *out++ = '/';
    out = putTwoDigits(out, month);
    *out++ = '/';
    // Four year digits as two pairs: 2025 gives 20 then 25, and 987 gives 09 then 87.
    out = putTwoDigits(out, year / 100);
    return putTwoDigits(out, year % 100);
}

QString dayText(const QDate &day)
{
    char text[kDayTextBound];
    return QString::fromLatin1(text, putDayText(text, day) - text);
}

QString momentText(const QDateTime &moment)
{
    // Qt writes the whole text here, so every year follows Qt's own format.
    return moment.toString(kDayFormat + QStringLiteral(" hh:mm:ss"));
}
