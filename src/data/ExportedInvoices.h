#pragma once

#include "records/ExportHistory.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// What the last export wrote, for whoever makes a record of it: the file,
// when, for which heading and period, and what the export journal said of
// the invoices before this export. The invoices themselves, their order and
// their checks stay in the data module's invoice table.
struct ExportedInvoices
{
    QString file;      // native separators
    QDateTime moment;  // on the local clock, as the journal has it
    QString heading;   // the heading's description, as the heading selector shows it
    QString sezionale;
    QDate from;        // the period of the extraction exported
    QDate to;
    ExportHistory earlier;
};
