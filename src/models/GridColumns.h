#pragma once

// How the invoice grid shows each column of the invoice table
// (InvoiceTable::Column): its title and its width in characters.
struct GridColumn
{
    const char *title;
    int width;
};

const GridColumn &gridColumn(int column);
