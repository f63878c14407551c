// Own parsers where QLocale's are strict: a journal saved by a spreadsheet
// may hold shortened dates that no one format reads. Amounts are read by
// parseAmount (platform/Money.h).
#include "export/JournalParsers.h"

#include <QDate>


namespace {

// Up to maxDigits digits (at least one) at p.
bool readNumber(const char *&p, const char *end, int maxDigits, int &value, int &digits)
{
    value = 0;
    digits = 0;
    while (p != end && *p >= '0' && *p <= '9' && digits < maxDigits) {
        value = value * 10 + (*p++ - '0');
        ++digits;
    }
    return digits > 0;
}

bool isDateSeparator(char c)
{
    return c == '/' || c == '-' || c == '.';
}

struct Moment
{
    int year = 0, month = 0, day = 0;
    int hours = 0, minutes = 0, seconds = 0;
};

// The day at p: day, month and a year of two or four digits, or a year of
// four digits, month and day; "/", "-" or "." between them.
bool readDay(const char *&p, const char *end, Moment &m)
{
    int first, second, third, firstDigits, thirdDigits, digits;
    if (!readNumber(p, end, 4, first, firstDigits) || p == end || !isDateSeparator(*p++)
        || !readNumber(p, end, 2, second, digits) || p == end || !isDateSeparator(*p++)
        || !readNumber(p, end, 4, third, thirdDigits))
        return false;
    m.month = second;
    if (firstDigits == 4) {
        m.year = first;
        m.day = third;
        return thirdDigits <= 2;
    }
    if (firstDigits > 2 || (thirdDigits != 2 && thirdDigits != 4))
        return false;
    m.day = first;
    m.year = thirdDigits == 2 ? 2000 + third : third;
    return true;
}

// The time at p: hours and minutes, then seconds with a fraction that is
// passed over.
bool readTime(const char *&p, const char *end, Moment &m)
{
    int digits;
    if (!readNumber(p, end, 2, m.hours, digits) || p == end || *p++ != ':'
        || !readNumber(p, end, 2, m.minutes, digits) || digits != 2)
        return false;
    if (p == end || *p != ':')
        return true;
    ++p;
    if (!readNumber(p, end, 2, m.seconds, digits) || digits != 2)
        return false;
    if (p != end && (*p == '.' || *p == ',')) { // a fraction of a second
        ++p;
        while (p != end && *p >= '0' && *p <= '9')
            ++p;
    }
    return true;
}

} // namespace

bool parseInteger(QByteArrayView text, qint64 min, qint64 max, qint64 &value)
{
    text = withoutBlanks(text);
    bool negative = false;
    if (!text.isEmpty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text = text.sliced(1);
    }
    if (text.isEmpty() || text.size() > 18)
        return false;
    qint64 magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + (c - '0');
    }
    value = negative ? -magnitude : magnitude;
    return value >= min && value <= max;
}

bool parseMoment(QByteArrayView text, qint64 &day, int &seconds)
{
    text = withoutBlanks(text);
    const char *p = text.data();
    const char *const end = p + text.size();
    Moment m;
    if (!readDay(p, end, m) || p == end || (!isBlank(*p) && *p != 'T'))
        return false;
    while (p != end && (isBlank(*p) || *p == 'T'))
        ++p;
    if (!readTime(p, end, m) || p != end || !QDate::isValid(m.year, m.month, m.day) || m.hours > 23
        || m.minutes > 59 || m.seconds > 59)
        return false;
    day = QDate(m.year, m.month, m.day).toJulianDay();
    seconds = (m.hours * 60 + m.minutes) * 60 + m.seconds;
    return true;
}
