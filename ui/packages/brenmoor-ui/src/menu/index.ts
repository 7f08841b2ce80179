export * from './types';
export { navigableKeys, moveActive, rootMenuPosition, childMenuPosition } from './menu-navigation';
export { ContextMenuManager, contextMenu, provideContextMenu, useContextMenuAPI } from './context-menu.svelte';
export { default as ContextMenuHost } from './ContextMenuHost.svelte';
export * from './combobox.svelte';
export { default as ComboboxHost } from './ComboboxHost.svelte';
export * from './command-bar.svelte';
export { default as CommandBar } from './CommandBar.svelte';
