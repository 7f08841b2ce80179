// The Details header's column menu, with a property column's Workspace items: loaded with the first one opened.
export { columnMenuItems } from './details-menus';
export { buildFieldFooterItems, buildFieldMenuItems } from '$lib/workspace/interface/properties/field-menu';
