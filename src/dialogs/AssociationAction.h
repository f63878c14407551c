#pragma once

class QWidget;
class TDataModule1;

// The association of headings with sezionali, as the settings dialog starts
// it: shows the association dialog on the data module's association table;
// after OK writes the table to [AssSezionale]; then reloads the table, after
// OK and Cancel alike. Where another program saved [AssSezionale] since the
// table was loaded, its changes to headings not edited here stay; a heading
// both changed keeps the sezionale chosen here, and a message names it. A
// failed write propagates to the caller and leaves the table as the user
// edited it.
void runAssociationDialog(QWidget *parent, TDataModule1 &dm);
