// The rest of brenmoor-mono: glyphs of the published outline set of @tabler/icons (MIT, as
// `@iconify-json/tabler` publishes it), each under its own name, by category. Drawn like the first
// glyphs (24 × 24, 2-pixel round strokes). `npm run icons:brenmoor` writes data/brenmoor-mono-more.json
// from this table; the set takes them in once the first screen is drawn.

/** brenmoor-mono: category → glyph names taken from tabler under the same name. */
export const BRENMOOR_MONO_FILL = {
	Arrows: [
		'arrow-autofit-content', 'arrow-autofit-down', 'arrow-autofit-height', 'arrow-autofit-left',
		'arrow-autofit-right', 'arrow-autofit-up', 'arrow-autofit-width', 'arrow-back-up-double',
		'arrow-badge-down', 'arrow-badge-left', 'arrow-badge-right', 'arrow-badge-up', 'arrow-bar-both',
		'arrow-bar-down', 'arrow-bar-left', 'arrow-bar-right', 'arrow-bar-to-down', 'arrow-bar-to-down-dashed',
		'arrow-bar-to-left', 'arrow-bar-to-left-dashed', 'arrow-bar-to-right', 'arrow-bar-to-right-dashed',
		'arrow-bar-to-up', 'arrow-bar-to-up-dashed', 'arrow-bar-up', 'arrow-bear-left', 'arrow-bear-left-2',
		'arrow-bear-right', 'arrow-bear-right-2', 'arrow-big-down', 'arrow-big-down-line', 'arrow-big-down-lines',
		'arrow-big-left', 'arrow-big-left-line', 'arrow-big-left-lines', 'arrow-big-right', 'arrow-big-right-line',
		'arrow-big-right-lines', 'arrow-big-up', 'arrow-big-up-line', 'arrow-big-up-lines', 'arrow-bottom-circle',
		'arrow-bounce', 'arrow-capsule', 'arrow-curve-left', 'arrow-curve-right', 'arrow-down-bar',
		'arrow-down-circle', 'arrow-down-dashed', 'arrow-down-from-arc', 'arrow-down-left',
		'arrow-down-left-circle', 'arrow-down-rhombus', 'arrow-down-right', 'arrow-down-right-circle'
	],
	Files: [
		'file-3d', 'file-ai', 'file-analytics', 'file-arrow-left', 'file-arrow-right', 'file-barcode',
		'file-bitcoin', 'file-broken', 'file-certificate', 'file-chart', 'file-check', 'file-code-2', 'file-cv',
		'file-database', 'file-delta', 'file-diff', 'file-digit', 'file-dislike', 'file-dollar', 'file-dots',
		'file-download', 'file-euro', 'file-excel', 'file-export', 'file-function', 'file-horizontal',
		'file-import', 'file-infinity', 'file-info', 'file-invoice', 'file-isr', 'file-lambda', 'file-like',
		'file-lock', 'file-minus', 'file-music', 'file-neutral', 'file-off', 'file-orientation', 'file-percent',
		'file-phone', 'file-plus', 'file-power', 'file-report', 'file-rss', 'file-sad', 'file-scissors',
		'file-shredder', 'file-signal', 'file-smile', 'file-spark', 'file-spreadsheet', 'file-stack', 'file-star',
		'file-symlink', 'file-text-ai', 'file-text-bolt', 'file-text-cancel', 'file-text-check', 'file-text-code',
		'file-text-cog', 'file-text-dollar', 'file-text-down', 'file-text-exclamation', 'file-text-heart',
		'file-text-minus', 'file-text-pause', 'file-text-pin', 'file-text-plus', 'file-text-question',
		'file-text-search', 'file-text-share', 'file-text-shield', 'file-text-spark', 'file-text-star'
	],
	Places: [
		'building', 'building-airport', 'building-arch', 'building-bank', 'building-bolt', 'building-bridge',
		'building-bridge-2', 'building-broadcast-tower', 'building-burj-al-arab', 'building-cancel',
		'building-carousel', 'building-castle', 'building-check', 'building-church', 'building-circus',
		'building-code', 'building-cog', 'building-community', 'building-cottage', 'building-dollar',
		'building-down', 'building-eiffel-tower', 'building-estate', 'building-exclamation', 'building-factory',
		'building-factory-2', 'building-fortress', 'building-heart', 'building-hospital', 'building-lighthouse',
		'building-minus', 'building-monument', 'building-mosque', 'building-off', 'building-pause',
		'building-pavilion', 'building-pin', 'building-plus', 'building-question', 'building-search',
		'building-share', 'building-skyscraper', 'building-stadium', 'building-star', 'building-store'
	],
	Views: [
		'box-align-bottom-left', 'box-align-bottom-right', 'box-align-left', 'box-align-right', 'box-align-top',
		'box-align-top-left', 'box-align-top-right', 'box-margin', 'box-model-2', 'box-model-2-off',
		'box-model-off', 'box-multiple-0', 'box-multiple-2', 'box-multiple-3', 'box-multiple-4', 'box-multiple-5',
		'box-multiple-6', 'box-multiple-7', 'box-multiple-8', 'box-multiple-9', 'box-off', 'box-padding',
		'box-seam', 'columns-1', 'columns-2', 'columns-off', 'grid-3x3', 'grid-4x4', 'grid-dots',
		'grid-goldenratio', 'grid-pattern', 'grid-scan', 'layers-difference', 'layers-intersect',
		'layers-intersect-2', 'layers-linked', 'layers-off', 'layers-selected', 'layers-selected-bottom',
		'layers-subtract', 'layers-union', 'layout-2', 'layout-align-bottom', 'layout-align-center',
		'layout-align-left'
	],
	Actions: [
		'adjustments-bolt', 'adjustments-cancel', 'adjustments-check', 'adjustments-code', 'adjustments-cog',
		'adjustments-dollar', 'adjustments-down', 'adjustments-exclamation', 'adjustments-flame',
		'adjustments-heart', 'adjustments-key', 'adjustments-minus', 'adjustments-off', 'adjustments-pause',
		'adjustments-pin', 'adjustments-plus', 'adjustments-question', 'adjustments-search', 'adjustments-share',
		'adjustments-spark', 'adjustments-star', 'adjustments-up', 'adjustments-x', 'backspace', 'clipboard-check',
		'clipboard-copy', 'clipboard-data', 'clipboard-heart', 'clipboard-list', 'clipboard-off', 'clipboard-plus',
		'clipboard-search', 'clipboard-smile', 'clipboard-text', 'clipboard-typography', 'clipboard-x',
		'copy-check', 'copy-minus', 'copy-off', 'copy-x', 'copyleft', 'copyleft-off', 'copyright', 'copyright-off',
		'download-off', 'edit-bulk', 'edit-circle', 'edit-circle-off', 'edit-off', 'filter-2', 'filter-2-bolt',
		'filter-2-cancel', 'filter-2-check', 'filter-2-code', 'filter-2-cog', 'filter-2-discount',
		'filter-2-dollar', 'filter-2-down', 'filter-2-edit', 'filter-2-exclamation'
	],
	Media: [
		'camera-ai', 'camera-bitcoin', 'camera-bolt', 'camera-cancel', 'camera-check', 'camera-code', 'camera-cog',
		'camera-dollar', 'camera-down', 'camera-exclamation', 'camera-flame', 'camera-heart', 'camera-key',
		'camera-minus', 'camera-moon', 'camera-off', 'camera-pause', 'camera-plus', 'camera-question',
		'camera-rotate', 'camera-search', 'camera-selfie', 'camera-share', 'camera-spark', 'camera-star',
		'camera-up', 'camera-x', 'headphones', 'headphones-off', 'microphone', 'microphone-2', 'microphone-2-off',
		'microphone-off', 'movie-off', 'music-bolt', 'music-cancel', 'music-check', 'music-code', 'music-cog',
		'music-discount', 'music-dollar', 'music-down', 'music-exclamation', 'music-flame', 'music-heart',
		'music-key', 'music-minus', 'music-off', 'music-pause', 'music-pin'
	],
	Status: [
		'alert-circle', 'alert-circle-off', 'alert-hexagon', 'alert-hexagon-off', 'alert-octagon', 'alert-small',
		'alert-small-off', 'alert-square', 'alert-square-rounded', 'alert-square-rounded-off',
		'alert-triangle-off', 'bell', 'bell-bolt', 'bell-cancel', 'bell-check', 'bell-code', 'bell-cog',
		'bell-dollar', 'bell-down', 'bell-exclamation', 'bell-flame', 'bell-heart', 'bell-key', 'bell-minus',
		'bell-off', 'bell-pause', 'bell-pin', 'bell-plus', 'bell-question', 'bell-ringing', 'bell-ringing-2',
		'bell-school', 'bell-search', 'bell-share', 'bell-spark', 'bell-star', 'bell-up', 'bell-x', 'bell-z',
		'circle-dot'
	],
	Text: [
		'align-box-bottom-center', 'align-box-bottom-left', 'align-box-bottom-right', 'align-box-center-bottom',
		'align-box-center-middle', 'align-box-center-stretch', 'align-box-center-top', 'align-box-left-bottom',
		'align-box-left-middle', 'align-box-left-stretch', 'align-box-left-top', 'align-box-right-bottom',
		'align-box-right-middle', 'align-box-right-stretch', 'align-box-right-top', 'align-box-top-center',
		'align-box-top-left', 'align-box-top-right', 'align-center', 'align-center-justified', 'align-justified',
		'align-left-2', 'align-left-justified', 'align-right', 'align-right-2', 'align-right-justified',
		'bold-off', 'braces', 'braces-off', 'brackets-angle'
	]
};
