// The card views and their configuration rows: one module, loaded with the first card view or configuration panel.
export { gridConfigurationItems as grid } from './grid/grid-settings';
export { masonryConfigurationItems as masonry } from './masonry/masonry-settings';
export { galleryConfigurationItems as gallery } from './gallery/gallery-settings';
export { boardsConfigurationItems as boards } from './boards/boards-settings';
export { default as GridView } from './grid/GridView.svelte';
export { default as MasonryView } from './masonry/MasonryView.svelte';
export { default as GalleryView } from './gallery/GalleryView.svelte';
export { default as BoardsView } from './boards/BoardsView.svelte';
