// How single values become the text of the export file: the field
// separator.
#include "export/ExportText.h"

void aggiungicampo(QByteArray &line, const QByteArray &value)
{
    const qsizetype start = line.size();
    line.append(value);
    mendField(line.data() + start, value.size());
    line.append(';');
}
