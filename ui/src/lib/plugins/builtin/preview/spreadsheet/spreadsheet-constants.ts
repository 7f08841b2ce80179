// Which files the spreadsheet preview takes, and which it only shows.
export const SPREADSHEET_EXTENSIONS = ['csv', 'tsv', 'xlsx', 'xls', 'ods'];
export const WORKBOOK_EXTENSIONS = ['xlsx', 'xls', 'ods'];
export const READ_ONLY_EXTENSIONS = ['xls', 'ods'];

export const SPREADSHEET_THUMBNAIL_SIZE_CAP = 2 * 1024 * 1024;
export const SPREADSHEET_THUMBNAIL_ROWS = 10;
export const SPREADSHEET_THUMBNAIL_COLS = 4;
export const SPREADSHEET_THUMBNAIL_LAYOUT = '4x10-portrait-v1';
export const SPREADSHEET_ROW_PAGE = 100;

/** The tooltip of a formula cell whose result may be out of date after an edit. */
export const STALE_FORMULA_TITLE = 'Not recalculated: this formula may depend on the edit, and Quorex cannot work it out';
