export { default as Icon } from './Icon.svelte';
export { iconRegistry, splitIconId, type IconSetData } from './registry.svelte';
export { renderIcon } from './render';
export {
	brenmoorMonoCollection,
	brenmoorColoredCollection,
	registerBrenmoorMono,
	registerBrenmoorColored,
	registerBrenmoorIcons
} from './collections';
export {
	DEFERRED_ICON_SETS,
	PICKER_ICON_SETS,
	IconSetLoading,
	loadFirstPaintIconCollections,
	loadDeferredIconCollections,
	setDeferredIconLoadGate,
	type IconLoadGate,
	getIconCollections,
	preloadAllIcons,
	preloadPluginIcons
} from './icon-sets';
export { QrxIcons, SystemIcons, PropertyIcons } from './system-icons';
export { fileIcon, getFolderIcon, extensionIcons, specialFileIcons } from './file-icons';
export {
	IconData,
	iconData,
	collectionIsColored,
	getCollectionCategories,
	filterIconsByCategory,
	initialIconPickerState,
	type CollectionMeta,
	type CategoryMeta,
	type IconMeta
} from './icon-data';
export { iconGridWindow, type IconGridWindow } from './icon-grid';
export { placeTriggerPanel, placeBelowOrAbove, type TriggerPlacement } from './floating';
export {
	MarkdownInlineIconPicker,
	markdownInlineIconPicker,
	markdownInlineIconHooks,
	type InlineIconRequest
} from './inline-icon-picker.svelte';
export {
	MemoryColorLibrary,
	setColorLibrary,
	getColorLibrary,
	type ColorLibrary,
	type ColorLibraryPreset
} from './color-library.svelte';
export { default as IconGrid } from './IconGrid.svelte';
export { default as IconPicker } from './IconPicker.svelte';
export { default as IconPickerTrigger } from './IconPickerTrigger.svelte';
export { default as ColorPickerTrigger } from './ColorPickerTrigger.svelte';
export { default as IdentityEditor } from './IdentityEditor.svelte';
export { default as MarkdownInlineIconPickerHost } from './MarkdownInlineIconPickerHost.svelte';
