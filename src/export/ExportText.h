#pragma once

// The rules by which single values become bytes of the export file: the
// field separator, and the inline piece it shares with RowWriter, which calls
// it for every field. Amounts are written, and rounded for the stamp duty, by
// platform/Money.h.

#include "platform/Money.h"
#include "records/InvoiceRecord.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QtGlobal>

// Appends one value and its ";" to a line being built. A ";" in the value is
// written as "," and a CR or LF as a blank, so no value can shift the
// columns or break the line.
void aggiungicampo(QByteArray &line, const QByteArray &value);

// A value as aggiungicampo writes it: ";" becomes ",", CR and LF a blank, so
// no value can shift the columns or break the line.
inline void mendField(char *p, qsizetype size)
{
    for (char *end = p + size; p != end; ++p) {
        const char c = *p;
        if (c == ';')
            *p = ',';
        else if (c == '\r' || c == '\n')
            *p = ' ';
    }
}
