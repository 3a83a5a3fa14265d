#pragma once

#include <span>

// The constant rows of the in-memory choice tables, UTF-8 texts. A table with a caption
// gets it as its first row (kind 2) when the rows are turned into TTabWyboruRec.
struct TCodeTableRow {
    const char* Code;
    const char* Description;
};
struct TCodeTableData {
    int Number;
    const char* Caption;  // nullptr: no caption row
    std::span<const TCodeTableRow> Rows;
};

std::span<const TCodeTableData> CodeTableData();
