// Own code where Qt's is a double: QLocale writes a currency amount from a
// double, which cannot hold ten-thousandths, nor sums past 2^53, exactly;
// and its parsers are strict, where a journal saved by a spreadsheet may mix
// separators and euro signs that no one locale reads.
#include "platform/Money.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// At most this many digits and separators in an amount read from text.
constexpr int kAmountChars = 40;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Divides the 128 bits high:low by divisor (below 2^32) in place, 32 bits at
// a time; returns the remainder.
quint64 divide(quint64 &high, quint64 &low, quint64 divisor)
{
    quint64 rest = 0;
    for (quint64 *half : {&high, &low}) {
        const quint64 upper = rest << 32 | *half >> 32;
        const quint64 lower = (upper % divisor) << 32 | (*half & 0xFFFFFFFFu);
        *half = (upper / divisor) << 32 | lower / divisor;
        rest = lower % divisor;
    }
    return rest;
}

// The decimal digits of the 128 bits high:low.
QByteArray digitsOf(quint64 high, quint64 low)
{
    // Nine digits at a time, the least significant first: 2^128 has 39.
    constexpr quint64 kNineDigits = 1000000000;
    std::array<quint64, 5> chunks{};
    int count = 0;
    do {
        chunks[size_t(count++)] = divide(high, low, kNineDigits);
    } while (high != 0 || low != 0);
    QByteArray text = QByteArray::number(chunks[size_t(count - 1)]);
    for (int i = count - 2; i >= 0; --i)
        text += QByteArray::number(chunks[size_t(i)]).rightJustified(9, '0');
    return text;
}

// The digits and separators of an amount into kept, its sign apart; blanks,
// no-break spaces, euro signs and a plus sign are passed over. False at any
// other character, a second minus sign or too many characters.
bool keepDigits(QByteArrayView text, char (&kept)[kAmountChars], int &count, bool &negative)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (isBlank(char(c)) || c == '+' || c == 0xA0 || c == 0x80) // blanks, 1252's no-break space and euro
            continue;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0) {
            ++i; // UTF-8 no-break space
            continue;
        }
        if (c == 0xE2 && text.sliced(i).startsWith("\xE2\x82\xAC")) {
            i += 2; // UTF-8 euro
            continue;
        }
        if (c == '-') {
            if (negative)
                return false;
            negative = true;
            continue;
        }
        if ((c < '0' || c > '9') && c != '.' && c != ',')
            return false;
        if (count == kAmountChars)
            return false;
        kept[count++] = char(c);
    }
    return true;
}

// Where the decimal separator stands among the digits: the later of the two
// kinds, or the only one where it stands once; -1 where there is none. False
// when it stands again among the thousands.
bool findPoint(QByteArrayView digits, qsizetype &point)
{
    const qsizetype lastDot = digits.lastIndexOf('.');
    const qsizetype lastComma = digits.lastIndexOf(',');
    point = -1;
    if (lastDot >= 0 && lastComma >= 0)
        point = std::max(lastDot, lastComma);
    else if (lastDot >= 0 && digits.count('.') == 1)
        point = lastDot;
    else if (lastComma >= 0 && digits.count(',') == 1)
        point = lastComma;
    return point < 0 || !digits.sliced(0, point).contains(digits[point]);
}

// The digits, the thousands' separators passed over, as ten-thousandths: at
// most 15 whole digits and four decimals, at least one digit.
bool toTenThousandths(QByteArrayView digits, qsizetype point, quint64 &magnitude)
{
    quint64 units = 0;
    int wholeDigits = 0;
    for (qsizetype i = 0; i < (point >= 0 ? point : digits.size()); ++i) {
        if (digits[i] == '.' || digits[i] == ',')
            continue;
        if (++wholeDigits > 15)
            return false;
        units = units * 10 + quint64(digits[i] - '0');
    }
    quint64 fraction = 0;
    int places = 0;
    if (point >= 0) {
        for (qsizetype i = point + 1; i < digits.size(); ++i) {
            if (digits[i] < '0' || digits[i] > '9' || ++places > kMoneyDecimals)
                return false;
            fraction = fraction * 10 + quint64(digits[i] - '0');
        }
    }
    if (wholeDigits + places == 0)
        return false;
    // Fifteen digits and four decimals stay below 2^64.
    magnitude = units * quint64(kMoneyScale) + fraction * quint64(kMoneyPerStep[size_t(places)]);
    return true;
}

} // namespace

qint64 shiftDecimal(qint64 value, int shift)
{
    if (shift >= 0)
        return shift <= 18 ? value * kPowersOfTen[size_t(shift)] : 0;
    if (shift < -18)
        return 0;
    const qint64 divisor = kPowersOfTen[size_t(-shift)];
    qint64 quotient = value / divisor;
    const qint64 remainder = value % divisor;
    if ((remainder < 0 ? -remainder : remainder) * 2 >= divisor)
        quotient += value < 0 ? -1 : 1;
    return quotient;
}

bool moneyFromOtherScale(qint64 value, int scale, qint64 &amount)
{
    const int shift = scale + kMoneyDecimals;
    if (shift > 0)
        return shift <= 18 && !__builtin_mul_overflow(value, kPowersOfTen[size_t(shift)], &amount);
    amount = shiftDecimal(value, shift);
    return true;
}

bool moneyFromDouble(double value, qint64 &amount)
{
    const double scaled = value * double(kMoneyScale);
    // 2^63: the first value that no qint64 holds.
    if (!(scaled > -9223372036854775808.0 && scaled < 9223372036854775808.0))
        return false;
    amount = std::llround(scaled);
    return true;
}

qint64 nearestWholeUnits(qint64 amount)
{
    const qint64 whole = amount / kMoneyScale; // towards zero
    const qint64 rest = amount % kMoneyScale;  // same sign as amount
    const qint64 half = kMoneyScale / 2;
    if (rest > half || (rest == half && (whole & 1)))
        return whole + 1;
    if (rest < -half || (rest == -half && (whole & 1)))
        return whole - 1;
    return whole;
}

bool parseAmount(QByteArrayView text, qint64 &value)
{
    char kept[kAmountChars];
    int count = 0;
    bool negative = false;
    if (!keepDigits(text, kept, count, negative))
        return false;
    const QByteArrayView digits(kept, count);
    qsizetype point = -1;
    quint64 magnitude = 0;
    // The amounts the table holds are within qint64.
    if (!findPoint(digits, point) || !toTenThousandths(digits, point, magnitude)
        || magnitude > quint64(std::numeric_limits<qint64>::max()))
        return false;
    value = negative ? -qint64(magnitude) : qint64(magnitude);
    return true;
}

QString formatAmount(qint64 amount, const QLocale &locale)
{
    const QByteArray point = locale.decimalPoint().toUtf8();
    QByteArray text(kAmountDigitsBound + point.size(), Qt::Uninitialized);
    const char *const end = putAmount(text.data(), amount, point);
    return QString::fromUtf8(text.constData(), end - text.constData());
}

void AmountSum::add(qint64 amount)
{
    const quint64 low = m_low + quint64(amount);
    const quint64 carry = low < m_low ? 1 : 0;
    // The amount's own upper half: all ones for a negative amount.
    const quint64 high = amount < 0 ? ~quint64(0) : 0;
    m_low = low;
    m_high += high + carry;
}

AmountParts AmountSum::parts() const
{
    AmountParts parts;
    parts.negative = (m_high >> 63) != 0;
    quint64 low = m_low;
    quint64 high = m_high;
    if (parts.negative) {
        // The magnitude: -2^127 too stands as an unsigned 2^127.
        low = ~low + 1;
        high = ~high + (low == 0 ? 1 : 0);
    }
    parts.fraction = int(divide(high, low, quint64(kMoneyScale)));
    parts.unitsHigh = high;
    parts.unitsLow = low;
    return parts;
}

QString exactAmountText(const AmountSum &sum)
{
    const AmountParts parts = sum.parts();
    QByteArray text = digitsOf(parts.unitsHigh, parts.unitsLow) + ','
                      + QByteArray::number(parts.fraction).rightJustified(kMoneyDecimals, '0');
    if (parts.negative)
        text.prepend('-');
    return QString::fromLatin1(text);
}

CurrencyFormat::CurrencyFormat(const QLocale &locale)
    : m_locale(locale)
{
    for (int digit = 0; digit < 10; ++digit)
        m_digits[size_t(digit)] = locale.toString(digit);
    // One unit is exact in a double, so the locale's own text of it shows
    // the format undisturbed.
    m_positive = patternOf(locale.toCurrencyString(1.0));
    m_negative = patternOf(locale.toCurrencyString(-1.0));
}

CurrencyFormat::Pattern CurrencyFormat::patternOf(const QString &oneUnit)
{
    const qsizetype at = oneUnit.indexOf(m_digits[1]);
    if (at < 0)
        return {};
    // The one, and the decimal separator with the zeros of the decimals.
    qsizetype end = at + m_digits[1].size();
    const QString point = m_locale.decimalPoint();
    int decimals = 0;
    if (QStringView(oneUnit).sliced(end).startsWith(point)) {
        qsizetype next = end + point.size();
        while (QStringView(oneUnit).sliced(next).startsWith(m_digits[0])) {
            ++decimals;
            next += m_digits[0].size();
        }
        if (decimals > 0)
            end = next;
    }
    m_decimals = decimals;
    return {oneUnit.left(at), oneUnit.mid(end)};
}

QString CurrencyFormat::text(const AmountSum &sum) const
{
    AmountParts parts = sum.parts();
    const int shown = std::min(m_decimals, kMoneyDecimals);
    const qint64 step = kMoneyPerStep[size_t(shown)];
    qint64 kept = (parts.fraction + step / 2) / step;
    if (kept * step == kMoneyScale) {
        kept = 0;
        if (++parts.unitsLow == 0)
            ++parts.unitsHigh;
    }
    QString number = wholeText(parts.unitsHigh, parts.unitsLow);
    if (m_decimals > 0) {
        char fraction[kIntegerBound];
        const char *end = putDigits(fraction, quint64(kept));
        number += m_locale.decimalPoint() + m_digits[0].repeated(shown - (end - fraction))
                  + localDigits(QByteArrayView(fraction, end)) + m_digits[0].repeated(m_decimals - shown);
    }
    const bool negative = parts.negative && (parts.unitsHigh != 0 || parts.unitsLow != 0 || kept != 0);
    const Pattern &pattern = negative ? m_negative : m_positive;
    return pattern.prefix + number + pattern.suffix;
}

QString CurrencyFormat::wholeText(quint64 high, quint64 low) const
{
    if (high == 0)
        return m_locale.toString(qulonglong(low));
    // Past 64 bits, which QLocale does not write: grouped by three.
    const QByteArray digits = digitsOf(high, low);
    const bool grouped = !(m_locale.numberOptions() & QLocale::OmitGroupSeparator);
    QString text;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (grouped && i > 0 && (digits.size() - i) % 3 == 0)
            text += m_locale.groupSeparator();
        text += localDigits(QByteArrayView(digits).sliced(i, 1));
    }
    return text;
}

QString CurrencyFormat::localDigits(QByteArrayView digits) const
{
    QString text;
    for (const char c : digits)
        text += m_digits[size_t(c - '0')];
    return text;
}
