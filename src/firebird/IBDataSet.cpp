/*
 * Turns the SQL text's :name parameters into "?" markers, prepares the statement through the
 * client library, and converts column values on the slower paths. setSQL() records the positional
 * text and names. Prepare() allocates the statement handle; describeOutput() then lays out one row
 * buffer that every fetch writes into, and describeInput() makes one Param per marker, each
 * starting null. The setParam* methods point the input descriptor's slots at their Param storage.
 * Open() and ExecSQL() run the statement with that descriptor, and Next() refills the row buffer.
 * Signals from the connection and the transaction call Unprepare() and Close() before their
 * handles go away.
 */
#include "firebird/IBDataSet.h"

#include "firebird/FbClient.h"
#include "firebird/IBDatabase.h"
#include "firebird/IBTransaction.h"
#include "platform/TolmError.h"

#include <QTime>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// The value dsql_fetch returns when the cursor has no more rows; Next() tests it before looking at
// the status array.
constexpr ISC_STATUS kEndOfCursor = 100;

// Characters that may follow a ':' to make a parameter name. Digits count too, so ":1" is taken as
// a parameter named "1".
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Raising count to at least 1 gives a statement with no columns or parameters a usable descriptor.
// calloc zeroes every sqlvar, and FreeDeleter releases the block with std::free to match.
XSQLDA *allocateSqlda(int count)
{
    count = std::max(count, 1);
    auto *sqlda = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(count)));
    if (!sqlda)
        throw std::bad_alloc();
    sqlda->version = SQLDA_VERSION1;
    sqlda->sqln = short(count);
    return sqlda;
}

// Rounds offset up to a multiple of alignment: (13 + 7) / 8 * 8 = 16, while 16 stays 16. alignment
// must not be zero.
size_t alignUp(size_t offset, size_t alignment)
{
    return (offset + alignment - 1) / alignment * alignment;
}

} // namespace

// Copies quoted spans and comments unchanged, so a colon inside them is not a parameter. For "a=:x
// and b=':y' -- :z" it gives "a=? and b=':y' -- :z" with names ["x"]. An unclosed quote or comment
// runs to the end of the text.
QString IBDataSet::toPositional(const QString &sql, QStringList *names)
{
    names->clear();
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quoted span runs to the next same quote; a doubled quote
            // closes and reopens it, which comes to the same.
            const qsizetype end = sql.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end + 1;
            out += QStringView(sql).mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? n : end + 1;
            out += QStringView(sql).mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out += QStringView(sql).mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameChar(sql.at(i + 1))) {
            qsizetype end = i + 1;
            while (end < n && isNameChar(sql.at(end)))
                ++end;
            // Names keep the case they are written in; slotsOf() matches them case-insensitively.
            names->append(sql.mid(i + 1, end - i - 1));
            out += QLatin1Char('?');
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

IBDataSet::IBDataSet(IBDatabase *database)
    : m_client(&FbClient::instance())
{
    setDatabase(database);
}

IBDataSet::~IBDataSet()
{
    // Frees the server statement handle; the descriptors and the row buffer are held by smart
    // pointers.
    Unprepare();
}

IBDatabase *IBDataSet::Database() const
{
    return m_database.data();
}

IBTransaction *IBDataSet::Transaction() const
{
    return m_transaction.data();
}

void IBDataSet::setDatabase(IBDatabase *database)
{
    if (database == m_database)
        return;
    // The statement handle belongs to the old connection, so it is dropped before the connection
    // is swapped.
    Unprepare();
    if (m_database)
        disconnect(m_database, nullptr, this, nullptr);
    m_database = database;
    if (!database)
        return;
    // A direct connection drops the statement while the connection is still open.
    connect(database, &IBDatabase::aboutToDisconnect, this, &IBDataSet::Unprepare, Qt::DirectConnection);
    if (!m_transaction || m_transaction->DefaultDatabase() != database)
        setTransaction(database->DefaultTransaction());
}

void IBDataSet::setTransaction(IBTransaction *transaction)
{
    if (transaction == m_transaction)
        return;
    // An open cursor belongs to the old transaction, so it is closed first; the statement stays
    // prepared.
    Close();
    if (m_transaction)
        disconnect(m_transaction, nullptr, this, nullptr);
    m_transaction = transaction;
    if (transaction)
        connect(transaction, &IBTransaction::aboutToEnd, this, &IBDataSet::Close, Qt::DirectConnection);
}

void IBDataSet::setSQL(const QString &sql)
{
    // Identical text keeps the preparation. New text unprepares, because the descriptors were made
    // for the old markers. The names are known at once, before any Prepare().
    if (sql == m_sql)
        return;
    Unprepare();
    m_sql = sql;
    m_positionalSql = toPositional(sql, &m_paramNames);
}

IBTransaction *IBDataSet::effectiveTransaction() const
{
    IBTransaction *transaction = m_transaction.data();
    // Throws when no transaction is bound or when it runs on another connection. Otherwise it
    // starts the transaction lazily.
    if (!transaction)
        throw TolmError(QStringLiteral("Dataset has no transaction"));
    if (transaction->DefaultDatabase() != m_database)
        throw TolmError(QStringLiteral("The dataset's transaction runs on another database"));
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    return transaction;
}

void IBDataSet::Prepare()
{
    if (Prepared())
        return;
    if (!m_database)
        throw TolmError(QStringLiteral("Dataset has no database"));
    if (!m_database->Connected())
        throw TolmError(QStringLiteral("Database not open"));
    if (!m_transaction && m_database->DefaultTransaction())
        setTransaction(m_database->DefaultTransaction());
    if (m_sql.trimmed().isEmpty())
        throw TolmError(QStringLiteral("SQL text is empty"));
    const QByteArray sql = m_database->encodeText(m_positionalSql);
    // dsql_prepare takes the length as unsigned short, measured in bytes of the connection's
    // character set.
    if (sql.size() > USHRT_MAX)
        throw TolmError(QStringLiteral("SQL text too long"));
    IBTransaction *transaction = effectiveTransaction();

    ISC_STATUS_ARRAY status;
    isc_db_handle database = m_database->handle();
    isc_stmt_handle statement = 0;
    m_client->dsql_allocate_statement(status, &database, &statement);
    m_client->check(status);
    // The handle is stored at once so that the catch below can free it through Unprepare().
    m_statement = statement;
    try {
        // 32 output slots to begin with; describeOutput() reallocates when the statement has more
        // columns.
        m_out.reset(allocateSqlda(32));
        isc_tr_handle transactionHandle = transaction->handle();
        m_client->dsql_prepare(status, &transactionHandle, &m_statement, (unsigned short)(sql.size()),
                               sql.constData(), (unsigned short)(m_database->SQLDialect()), m_out.get());
        m_client->check(status);
        describeOutput();
        describeInput();
    } catch (...) {
        Unprepare();
        throw;
    }
}

void IBDataSet::describeOutput()
{
    ISC_STATUS_ARRAY status;
    // Prepare reports the true column count in sqld. When it exceeds sqln, the columns are
    // described again into a descriptor that is big enough.
    if (m_out->sqld > m_out->sqln) {
        m_out.reset(allocateSqlda(m_out->sqld));
        m_client->dsql_describe(status, &m_statement, SQLDA_VERSION1, m_out.get());
        m_client->check(status);
    }
    const int count = m_out->sqld;

    // One block for every column: data areas aligned to 8, then indicators.
    std::vector<size_t> offsets(static_cast<size_t>(count));
    size_t size = 0;
    for (int i = 0; i < count; ++i) {
        const XSQLVAR &var = m_out->sqlvar[i];
        // VARYING needs 2 more bytes for its length prefix. A negative sqllen counts as 0, and
        // every area takes at least 1 byte. Example: a LONG (4) and a VARCHAR(10): offsets 0 and
        // 8, size 20, indicators at 24, total 28.
        const size_t length = size_t(std::max<short>(var.sqllen, 0)) + ((var.sqltype & ~1) == SQL_VARYING ? 2 : 0);
        size = alignUp(size, 8);
        offsets[size_t(i)] = size;
        size += std::max<size_t>(length, 1);
    }
    size = alignUp(size, 8);
    const size_t indicators = size;
    size += sizeof(short) * size_t(std::max(count, 1));
    // Zero-filled. Columns keep pointers into this block, so it must stay in place while they are
    // read.
    m_row.reset(new char[size]());

    m_columns.clear();
    m_columns.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        XSQLVAR &var = m_out->sqlvar[i];
        var.sqldata = m_row.get() + offsets[size_t(i)];
        var.sqlind = reinterpret_cast<short *>(m_row.get() + indicators) + i;
        // Columns copy the type with the null flag removed, so reads compare against plain SQL_*
        // values.
        var.sqltype = short(var.sqltype | 1); // always report nulls
        Column column{short(var.sqltype & ~1), var.sqlscale, var.sqllen, var.sqldata, var.sqlind,
                      QString::fromLatin1(var.aliasname, var.aliasname_length), {}};
        m_columns.push_back(std::move(column));
    }
}

void IBDataSet::describeInput()
{
    ISC_STATUS_ARRAY status;
    // Starts with one slot per name in the text. It is described again when the server reports
    // more markers.
    m_in.reset(allocateSqlda(int(m_paramNames.size())));
    m_client->dsql_describe_bind(status, &m_statement, SQLDA_VERSION1, m_in.get());
    m_client->check(status);
    if (m_in->sqld > m_in->sqln) {
        m_in.reset(allocateSqlda(m_in->sqld));
        m_client->dsql_describe_bind(status, &m_statement, SQLDA_VERSION1, m_in.get());
        m_client->check(status);
    }
    // sqln is set to the described count so that execute passes exactly that many values.
    m_in->sqln = m_in->sqld;
    m_params.assign(size_t(m_in->sqld), Param{});
    for (int i = 0; i < m_in->sqld; ++i) {
        const XSQLVAR &var = m_in->sqlvar[i];
        m_params[size_t(i)].describedType = short(var.sqltype & ~1);
        m_params[size_t(i)].describedSubtype = var.sqlsubtype;
        // Every slot starts null, so a parameter that is never set is sent as null. describedType
        // is kept because binding overwrites sqltype.
        bindNull(i);
    }
}

void IBDataSet::Unprepare()
{
    // The cursor is closed before the statement is dropped. The status is ignored, so this works
    // from the destructor and from Prepare()'s catch. m_paramNames is kept, since it comes from
    // the text.
    Close();
    if (m_statement) {
        ISC_STATUS_ARRAY status;
        m_client->dsql_free_statement(status, &m_statement, DSQL_drop);
        m_statement = 0;
    }
    m_columns.clear();
    m_params.clear();
    m_in.reset();
    m_out.reset();
    m_row.reset();
}

void IBDataSet::ensurePrepared()
{
    if (!Prepared())
        Prepare();
}

std::vector<int> IBDataSet::slotsOf(const QString &name)
{
    // Preparing on demand lets parameters be set before Prepare(). A name used twice yields both
    // slots; a name not found throws.
    ensurePrepared();
    std::vector<int> found;
    const qsizetype count = std::min<qsizetype>(m_paramNames.size(), qsizetype(m_params.size()));
    for (qsizetype i = 0; i < count; ++i)
        if (m_paramNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
            found.push_back(int(i));
    if (found.empty())
        throw TolmError(QStringLiteral("Parameter %1 not found").arg(name));
    return found;
}

void IBDataSet::bindNull(int slot)
{
    Param &p = m_params[size_t(slot)];
    XSQLVAR &var = m_in->sqlvar[slot];
    p.indicator = -1;
    p.value.integer = 0;
    var.sqltype = SQL_LONG | 1;
    var.sqlscale = 0;
    var.sqlsubtype = 0;
    var.sqllen = sizeof(ISC_LONG);
    // sqldata points into m_params. That vector is sized once in describeInput(), so the pointer
    // stays valid until Unprepare().
    var.sqldata = reinterpret_cast<char *>(&p.value);
    var.sqlind = &p.indicator;
}

void IBDataSet::setParamNull(const QString &name)
{
    for (int slot : slotsOf(name))
        bindNull(slot);
}

void IBDataSet::setParamDate(const QString &name, QDate value, DayMoment moment)
{
    // ISC_TIME counts ten-thousandths of a second.
    constexpr ISC_TIME kLastMoment = ISC_TIME(24 * 60 * 60) * 10000 - 1;
    for (int slot : slotsOf(name)) {
        // An invalid QDate binds the slot as null.
        if (!value.isValid()) {
            bindNull(slot);
            continue;
        }
        Param &p = m_params[size_t(slot)];
        XSQLVAR &var = m_in->sqlvar[slot];
        const auto days = ISC_DATE(value.toJulianDay() - kIscDateEpoch);
        // DATE when described as DATE, or in dialect 3 or above unless described as TIMESTAMP.
        // Otherwise TIMESTAMP. kLastMoment is 86400 × 10000 − 1 = 863999999.
        const bool asDate = p.describedType == SQL_TYPE_DATE
            || (p.describedType != SQL_TIMESTAMP && m_database->SQLDialect() >= 3);
        if (asDate) {
            p.value.date = days;
            var.sqltype = SQL_TYPE_DATE | 1;
            var.sqllen = sizeof(ISC_DATE);
        } else {
            p.value.timestamp = ISC_TIMESTAMP{days, moment == DayMoment::LastMoment ? kLastMoment : 0};
            var.sqltype = SQL_TIMESTAMP | 1;
            var.sqllen = sizeof(ISC_TIMESTAMP);
        }
        var.sqlscale = 0;
        var.sqlsubtype = 0;
        var.sqldata = reinterpret_cast<char *>(&p.value);
        p.indicator = 0;
    }
}

void IBDataSet::setParamText(const QString &name, const QString &value)
{
    const std::vector<int> targets = slotsOf(name);
    // Encoded once and shared by every slot of the name. The limit is SHRT_MAX because sqllen is a
    // short.
    const QByteArray bytes = m_database->encodeText(value);
    if (bytes.size() > SHRT_MAX)
        throw TolmError(QStringLiteral("Parameter %1 too long").arg(name));
    for (int slot : targets) {
        Param &p = m_params[size_t(slot)];
        XSQLVAR &var = m_in->sqlvar[slot];
        p.text = bytes;
        var.sqltype = SQL_TEXT | 1;
        var.sqlscale = 0;
        // The described character-set subtype is kept only for text columns; other types get 0.
        var.sqlsubtype = (p.describedType == SQL_TEXT || p.describedType == SQL_VARYING) ? p.describedSubtype : 0;
        var.sqllen = short(bytes.size());
        // Points at this Param's own copy, which stays valid until the parameter is set again.
        var.sqldata = p.text.data();
        p.indicator = 0;
    }
}

void IBDataSet::setParamInteger(const QString &name, qint64 value)
{
    for (int slot : slotsOf(name)) {
        Param &p = m_params[size_t(slot)];
        XSQLVAR &var = m_in->sqlvar[slot];
        // Values that fit 32 bits go as LONG; 3000000000 exceeds INT_MAX and goes as INT64.
        if (value >= INT_MIN && value <= INT_MAX) {
            p.value.int32 = ISC_LONG(value);
            var.sqltype = SQL_LONG | 1;
            var.sqllen = sizeof(ISC_LONG);
        } else {
            p.value.integer = value;
            var.sqltype = SQL_INT64 | 1;
            var.sqllen = sizeof(ISC_INT64);
        }
        var.sqlscale = 0;
        var.sqlsubtype = 0;
        var.sqldata = reinterpret_cast<char *>(&p.value);
        p.indicator = 0;
    }
}

void IBDataSet::execute()
{
    IBTransaction *transaction = effectiveTransaction();
    isc_tr_handle transactionHandle = transaction->handle();
    ISC_STATUS_ARRAY status;
    m_client->dsql_execute(status, &transactionHandle, &m_statement, SQLDA_VERSION1,
                           m_in && m_in->sqld > 0 ? m_in.get() : nullptr);
    m_client->check(status);
}

void IBDataSet::Open()
{
    if (m_active)
        return;
    ensurePrepared();
    // Only a statement with output columns has rows to read; others go through ExecSQL().
    if (m_columns.empty())
        throw TolmError(QStringLiteral("The statement returns no rows"));
    execute();
    m_cursorOpen = true;
    m_active = true;
    // m_eof is cleared first so that Next() actually fetches the first row.
    m_eof = false;
    try {
        Next();
    } catch (...) {
        // If the first fetch throws, the cursor is freed so that the dataset is not left active.
        Close();
        throw;
    }
}

bool IBDataSet::Next()
{
    if (!m_active || m_eof)
        return false;
    ISC_STATUS_ARRAY status;
    const ISC_STATUS result = m_client->dsql_fetch(status, &m_statement, SQLDA_VERSION1, m_out.get());
    // Each fetch overwrites the previous row's values in m_row.
    if (result == kEndOfCursor) {
        m_eof = true;
        return false;
    }
    if (FbClient::failed(status)) {
        // Eof is set before throwing, so later Next() calls return false without fetching.
        m_eof = true;
        m_client->throwError(status);
    }
    return true;
}

void IBDataSet::ExecSQL()
{
    // Closes a cursor left by an earlier Open() before running the statement again.
    Close();
    ensurePrepared();
    execute();
    // A statement with output columns opens a cursor when executed, so it is marked open and
    // closed at once.
    if (!m_columns.empty()) {
        m_cursorOpen = true;
        closeCursor();
    }
}

void IBDataSet::closeCursor() noexcept
{
    if (!m_cursorOpen)
        return;
    // The flag is cleared first, so repeated calls do nothing. DSQL_close keeps the statement
    // prepared.
    m_cursorOpen = false;
    ISC_STATUS_ARRAY status;
    m_client->dsql_free_statement(status, &m_statement, DSQL_close);
}

void IBDataSet::Close()
{
    closeCursor();
    m_active = false;
    m_eof = true;
}

int IBDataSet::findField(const QString &name) const
{
    // A linear, case-insensitive search; with duplicate aliases the first column wins.
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int IBDataSet::fieldIndex(const QString &name) const
{
    const int index = findField(name);
    if (index < 0)
        throw TolmError(QStringLiteral("Field %1 not found").arg(name));
    return index;
}

void IBDataSet::conversionError(int index, const char *target) const
{
    throw TolmError(QStringLiteral("Field %1 cannot be read as %2")
                        .arg(m_columns[size_t(index)].name, QString::fromLatin1(target)));
}

QByteArrayView IBDataSet::formatted(int index) const
{
    // The text goes into the column's scratch, so the view lasts until the next call for the same
    // column.
    const Column &c = m_columns[size_t(index)];
    auto decimal = [&](qint64 raw) {
        if (c.scale >= 0)
            return QByteArray::number(shiftDecimal(raw, c.scale));
        // The divisor index is capped at 18. Example: raw −5 at scale −2 gives divisor 100,
        // fraction "05" and whole "0"; "-" is prepended because raw/divisor is 0, giving "-0.05".
        const qint64 divisor = kPowersOfTen[size_t(std::min(-c.scale, 18))];
        QByteArray fraction = QByteArray::number(raw < 0 ? -(raw % divisor) : raw % divisor);
        fraction = fraction.rightJustified(-c.scale, '0');
        QByteArray whole = QByteArray::number(raw / divisor);
        if (raw < 0 && raw / divisor == 0)
            whole.prepend('-');
        return whole + '.' + fraction;
    };
    switch (c.type) {
    case SQL_SHORT:
        c.scratch = decimal(load<ISC_SHORT>(c.data));
        break;
    case SQL_LONG:
        c.scratch = decimal(load<ISC_LONG>(c.data));
        break;
    case SQL_INT64:
        c.scratch = decimal(load<ISC_INT64>(c.data));
        break;
    case SQL_FLOAT:
        c.scratch = QByteArray::number(double(load<float>(c.data)), 'g', 7);
        break;
    case SQL_DOUBLE:
        c.scratch = QByteArray::number(load<double>(c.data), 'g', 15);
        break;
    case SQL_TYPE_DATE:
        c.scratch = asDate(index).toString(Qt::ISODate).toLatin1();
        break;
    case SQL_TIMESTAMP: {
        const auto ts = load<ISC_TIMESTAMP>(c.data);
        // timestamp_time counts ten-thousandths, so /10 gives milliseconds. 863999999 becomes
        // 86399999 ms, which prints as 23:59:59.
        c.scratch = (asDate(index).toString(Qt::ISODate) + QLatin1Char(' ')
                     + QTime::fromMSecsSinceStartOfDay(int(ts.timestamp_time / 10)).toString(Qt::ISODate))
                        .toLatin1();
        break;
    }
    case SQL_TYPE_TIME:
        c.scratch = QTime::fromMSecsSinceStartOfDay(int(load<ISC_TIME>(c.data) / 10)).toString(Qt::ISODate).toLatin1();
        break;
    case SQL_BOOLEAN:
        c.scratch = *c.data ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
        break;
    default:
        // Every other type, blobs among them, throws.
        conversionError(index, "text");
    }
    return c.scratch;
}

QString IBDataSet::asString(int index) const
{
    const Column &c = m_columns[size_t(index)];
    const QByteArrayView bytes = asBytes(index);
    // Only text columns are decoded with the connection's character set. Formatted values are
    // plain ASCII, and Latin-1 serves for them.
    if (c.type == SQL_TEXT || c.type == SQL_VARYING)
        return m_database ? m_database->decodeText(bytes.data(), bytes.size())
                          : QString::fromLatin1(bytes.data(), bytes.size());
    return QString::fromLatin1(bytes.data(), bytes.size());
}

// asInteger() of the types it does not read in line.
qint64 IBDataSet::integerOf(int index) const
{
    // Scaled integers go through shiftDecimal, and floats round half away from zero with llround.
    // Text is trimmed first, so CHAR padding such as " 42  " still reads as 42.
    const Column &c = m_columns[size_t(index)];
    if (*c.indicator < 0)
        return 0;
    switch (c.type) {
    case SQL_SHORT:
        return shiftDecimal(load<ISC_SHORT>(c.data), c.scale);
    case SQL_LONG:
        return shiftDecimal(load<ISC_LONG>(c.data), c.scale);
    case SQL_INT64:
        return shiftDecimal(load<ISC_INT64>(c.data), c.scale);
    case SQL_FLOAT:
        return std::llround(double(load<float>(c.data)));
    case SQL_DOUBLE:
        return std::llround(load<double>(c.data));
    case SQL_BOOLEAN:
        return *c.data ? 1 : 0;
    case SQL_TEXT:
    case SQL_VARYING: {
        bool ok = false;
        const qint64 value = asBytes(index).trimmed().toLongLong(&ok);
        if (ok)
            return value;
        break;
    }
    default:
        break;
    }
    // Reached for text that does not parse and for types with no integer form.
    conversionError(index, "integer");
}

// asMoney() of the types and scales it does not read in line, and of the
// values that do not fit there.
qint64 IBDataSet::moneyOf(int index) const
{
    const Column &c = m_columns[size_t(index)];
    if (*c.indicator < 0)
        return 0;
    // Each branch sets fits. An overflow throws AmountOutOfRange carrying the value as formatted()
    // writes it.
    qint64 money = 0;
    bool fits = true;
    switch (c.type) {
    case SQL_SHORT:
        fits = moneyFromScaled(load<ISC_SHORT>(c.data), c.scale, money);
        break;
    case SQL_LONG:
        fits = moneyFromScaled(load<ISC_LONG>(c.data), c.scale, money);
        break;
    case SQL_INT64:
        fits = moneyFromScaled(load<ISC_INT64>(c.data), c.scale, money);
        break;
    case SQL_FLOAT:
        fits = moneyFromDouble(double(load<float>(c.data)), money);
        break;
    case SQL_DOUBLE:
        fits = moneyFromDouble(load<double>(c.data), money);
        break;
    default:
        conversionError(index, "money");
    }
    if (!fits)
        throw AmountOutOfRange(c.name, QString::fromLatin1(formatted(index)));
    return money;
}
