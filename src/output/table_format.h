#pragma once

// How scans are written: as spec text, or as tables for spreadsheets
// (--csv: comma-separated with RFC 4180 quoting; --tsv: tab-separated).
enum class TableFormat { None, Csv, Tsv };
