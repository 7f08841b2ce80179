export { DndManager, getDndManager, type DndEnvironment } from './dnd-manager.svelte';
export { dndList, dndItem } from './attachments';
export { default as DndGhost } from './DndGhost.svelte';
export { default as DndIndicator } from './DndIndicator.svelte';
export { indexAfterReorder, ownedDndItems } from './dnd-logic';
export type { DndAxis, DndPreview, DndItemData, DndListOptions, DndListConfig, DndItemOptions } from './types';
