export * from './table-model';
export * from './virtual-window';
export { createTable, TableModel, type TableOptions, type SelectModifiers } from './table.svelte';
export { createVirtualList, VirtualList, type VirtualListOptions, type VirtualViewport } from './virtual-list.svelte';
export * from './cell-editing';
export { default as DataTable } from './DataTable.svelte';
export { default as DataTableCell } from './DataTableCell.svelte';
