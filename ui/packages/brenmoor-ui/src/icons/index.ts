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
	loadDeferredIconCollections,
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
