// @vitest-environment node
// The script the main page loads before its first rows: the modules index.html starts and every
// module they import statically, as the build manifest of `npm run build` lists them.
import { existsSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { KEPT_IMPORTS } from '../scripts/preload-lists';

const UI = path.resolve(import.meta.dirname, '..');
const BUILD = path.join(UI, 'build');
const MANIFEST = path.join(UI, '.svelte-kit/output/client/.vite/manifest.json');
/** Decoded bytes of the script before the first rows (0.76 MB now): the pane's panels, the File and Raw Metadata panels, the Web Browser view, the settings window's page, the command bar, the folder picker and the new-item dialogs, the Edit Property popover, the saved-view flows, the Markdown parser and renderer, the preview documents, the Workspace value editors, the card views, the Details calculation row and the built-in previews load when first used or after the first rows; so do the held chrome (the tab bar, the path bar, the saved-views bar), the menus' host, the Navigator panel, the identity editors with their pickers, the archive, network, discovery and drop dialogs and the metadata values' sanitiser; the first screen's icon glyphs are a text file, not script; the hidden-file patterns' glob engine loads only for a pattern with glob syntax, and the dock tab bars' menu items with the first menu opened; the audio player is made on its first use, and the tutorial catalogue and the terminals' manager load after the start, the bulk rename flow with its first use; so do the file menus, the Details header's column menu, an empty group's actions and the drop and paste transfer; the dialogs', popovers' and tooltips' hosts load after the first rows or with the first one asked for, and the drags' drop bar after the first rows; the rows draw a cloud folder's icon without the folder identities of tabs and crumbs, and the thumbnail queue loads with its first use; the built-in commands register from their table and their code loads after the first rows; of the built-in themes' manifests only the defaults' come before the first rows; the Workspace repository, its writes and the Relation and Rollup flows load with the first Workspace Folder a pane meets, or after the first rows, and the Edit Property flow with its popover or the file menus; the tutorial engine is made after the first rows, the connect flow and the application chooser load when first opened, the file menus' "Open in…" rows with those menus, and the toasts' host after the first rows or with the first toast; the Web Browser's host and opener load with the browser's first use or after the first rows, the number, Relation and Rollup cell texts with the Workspace repository, the stopwatches with the first Time value or their list after the first rows, the Details calculation row's engine, samples and aggregates with that row, and the Terminal's settings page when the settings window shows it; the first screen's icon sets come with their fields in the text file of their glyphs; the built-in commands' table is data fetched beside the start, the updater is made after the first rows or with the Updates page, and the favourites' edits, a pane's Workspace writes and its saved views' edits load with their first use; the file drag's hit tests, hand-off and drop load with the first press on an item, and a pane's Workspace binding when a check finds a Workspace Folder, both or after the first rows; the following of other programs' renames loads after the first rows; the code that runs commands and the saved views' writes load with their first use or after the first rows, the commands' Bulk Rename wiring with its first use; the list drag's targeting, drop and ghost load with the first press on a list item, or after the first rows; the favourites' manager loads after the first rows, and a rename, move or removal that reaches the favourites sooner waits for it; the file drag and the list drag from their press on load with their code (a press before it is held with the events that follow it), the file drag's ghost after the first rows or with the first drag, and a drop's failure toast with the first drop that reports one; a pane's Workspace property list, its values read many at a time, its demand and its Page configuration come with its binding, and a list set sooner waits for it; the combobox's manager is made by its first user, and the saved searches' by the Navigator's section or the search panel; the image and audio metadata's extraction loads with the first such file read; help mode's manager and the spots' catalogue load after the first rows or with the first Alt, which waits for them; the file drag's window services past its press load with the drag's code, and a press before them is held; the commands' Open Page and Refresh Workspaces code loads with their first use, and the command bar's lists with the command bar; a paste's transfer loads with the first paste, and the start-up code's preload lists name only stylesheets and the chunks of the settings window's page and of a pane's Workspace binding; the folder's read ahead waits for its listing to say whether it placed the first rows before it asks their values. */
const FIRST_PAINT_SCRIPT_BUDGET = 760_300;

interface ManifestChunk {
	file: string;
	name?: string;
	src?: string;
	imports?: string[];
	dynamicImports?: string[];
}

/** The files a page loads before any dynamic import: its started modules and their static imports. */
function firstPaintScripts(indexHtml: string, manifest: Record<string, ManifestChunk>): string[] {
	const byFile = new Map(Object.entries(manifest).map(([key, chunk]) => [chunk.file, key]));
	const started = [...indexHtml.matchAll(/(?:href=|import\()"\.\/(_app\/[^"]+\.js)"/g)].map((m) => m[1]);
	const seen = new Set<string>();
	const walk = (key: string) => {
		if (seen.has(key)) return;
		seen.add(key);
		for (const next of manifest[key].imports ?? []) walk(next);
	};
	for (const file of started) {
		const key = byFile.get(file);
		if (key === undefined) throw new Error(`index.html loads ${file}, which the manifest does not list`);
		walk(key);
	}
	return [...seen].map((key) => manifest[key].file);
}

const PREVIEW_ORDER = '"quorex.steam-game","quorex.workspace-folder"';
const PICOMATCH_TEXT = 'Expected pattern to be a non-empty string';
const NETWORK_DRIVE_ICON = 'mdi:folder-network-outline';
const OPEN_WITH_ROW_TEXT = '<div class="open-with-row"></div>';
const CONNECT_FLOW_TEXT = 'Could not connect to server';
const TUTORIAL_TEXT = "An Explorer tab shows one folder's files.";
const WEB_BROWSER_HOST_TEXT = 'destroy_web_browser_webview_cmd';
const NUMBER_UNITS_TEXT = 'South Korean Won';
const STOPWATCH_TEXT = 'sourcePaneId:"time-stopwatch"';
const CALCULATION_TEXT = 'toPrecision(15)';
const WORKSPACE_VALUES_TEXT = '.timed("workspace-merge-tags"';
const ICON_FIELDS_TEXT = '{"fields":{"prefix":"brenmoor-mono"';
const COMBOBOX_TEXT = 'open() called without `onchange`';
const SAVED_SEARCHES_TEXT = 'Saved search name is required';
const HELP_SPOTS_TEXT = 'Steps through viewable files in the originating folder';
const COMMAND_BAR_LISTS_TEXT = 'category:"Recent"';
const chunkHolds = (chunk: ManifestChunk, text: string) => existsSync(path.join(BUILD, chunk.file)) && readFileSync(path.join(BUILD, chunk.file), 'utf8').includes(text);

// Each library loaded when its preview first opens: how its chunks are known, and, as a library bundled into a
// first-paint chunk leaves no chunk of its own, a text of its code looked for in the first-paint files.
const LOADED_ON_DEMAND: [string, (chunk: ManifestChunk) => boolean, string?][] = [
	['exceljs', (c) => c.name === 'exceljs.min' || !!c.src?.includes('node_modules/exceljs/')],
	['papaparse', (c) => c.name === 'papaparse.min' || !!c.src?.includes('node_modules/papaparse/')],
	['@e965/xlsx', (c) => !!c.src?.includes('node_modules/@e965/xlsx/')],
	// The formula calculator and its functions load with the first workbook edit; the calculator's chunk names
	// no source, so the recalculation that loads it stands for it beside the text of its code.
	['xlsx-calc', (c) => !!c.src?.includes('node_modules/xlsx-calc/') || c.name === 'spreadsheet-recalc', 'ref is an error after formula eval'],
	['@formulajs/formulajs', (c) => !!c.src?.includes('node_modules/@formulajs/'), 'imperial hundredweight'],
	["shiki's tokenizer", (c) => !!c.src && /node_modules\/(shiki\/dist\/core|shiki\/dist\/engine-javascript|@shikijs\/core\/)/.test(c.src)],
	['mermaid', (c) => !!c.src?.includes('node_modules/mermaid/'), 'sequenceDiagram'],
	['marked', (c) => !!c.src?.includes('node_modules/marked/')],
	// The sanitiser of metadata values and Markdown; a re-export from a first-paint module would bring it back.
	['dompurify', (c) => !!c.src?.includes('node_modules/dompurify/'), 'SAFE_FOR_TEMPLATES'],
	// The hidden-file patterns' glob engine, loaded only for a pattern with glob syntax; its chunk names no
	// source, so it is known by the text of its code.
	['picomatch', (c) => !!c.src?.includes('node_modules/picomatch/') || chunkHolds(c, PICOMATCH_TEXT), PICOMATCH_TEXT],
	['pdfjs-dist', (c) => !!c.src?.includes('node_modules/pdfjs-dist/'), 'PasswordException'],
	['docx-preview', (c) => !!c.src?.includes('node_modules/docx-preview/'), 'docx-wrapper'],
	['pptx-preview', (c) => !!c.src?.includes('node_modules/pptx-preview/'), 'pptx-preview-wrapper'],
	// fflate shares the chunk of the package reader that imports it.
	['fflate', (c) => !!c.src?.includes('node_modules/fflate/') || c.name === 'office-package', 'invalid zip data'],
	['three', (c) => !!c.src?.includes('node_modules/three/'), 'THREE.WebGLRenderer'],
	// The node-graph library shares the chunk of the formula graph canvas.
	['@xyflow/svelte', (c) => !!c.src?.includes('node_modules/@xyflow/') || c.name === 'FormulaGraphEditor', 'svelte-flow__pane'],
	// The built-in previews' registrations load after the first rows: their chunk names no source, so it is
	// known by the order they register in, which is also the text looked for.
	['the built-in previews', (c) => c.name === 'index' && chunkHolds(c, PREVIEW_ORDER), PREVIEW_ORDER],
	// The audio player is made on its first use, and the tutorials' catalogue loads beside the start.
	['the audio player', (c) => !!c.src?.endsWith('src/lib/audio/audio-setup.ts'), 'widgetExpanded'],
	['the tutorial catalogue', (c) => !!c.src?.endsWith('tutorials/load-tutorials.ts'), TUTORIAL_TEXT],
	['the bulk rename flow', (c) => !!c.src?.endsWith('bulk-rename/open-bulk-rename.ts'), 'core.file.bulkRename.undo.toast'],
	// The built-in commands' code; its descriptions are not in their table.
	["the built-in commands' code", (c) => !!c.src?.endsWith('plugins/builtin/commands/providers.ts'), 'Switch to the next tab'],
	// The file menus, the Details header's column menu, an empty group's actions and the drop and paste
	// transfer load with their first use.
	// Their chunks may name no source (shared with lazily drawn views, or only gathering others' exports),
	// so they go by their names too.
	['the file context menus', (c) => c.name === 'file-context-menu' || !!c.src?.endsWith('explorer/browser/file-context-menu.ts'), 'Looking for applications…'],
	["the Details header's column menu", (c) => c.name === 'details-column-menu' || !!c.src?.endsWith('views/details/details-column-menu.ts'), 'Wrap column'],
	["an empty group's actions", (c) => !!c.src?.endsWith('layout/view/CenterEmptyGroup.svelte'), 'center-empty-group__text'],
	['the drop and paste transfer', (c) => !!c.src?.endsWith('drag-drop/drop-execution.ts')],
	// The rows draw a cloud folder's icon without the tabs' and crumbs' folder identities, whose drive
	// icons come with them; a dock tab's middle click closes it without the Navigator's menus.
	["the tabs' and crumbs' folder identities", (c) => chunkHolds(c, NETWORK_DRIVE_ICON), NETWORK_DRIVE_ICON],
	["the Navigator's menus", (c) => chunkHolds(c, 'Move to Group'), 'Move to Group'],
	// The window's dialog, popover and tooltip hosts load after the first rows, or with the first one asked for.
	["the dialogs', popovers' and tooltips' hosts", (c) => !!c.src && /overlay\/(Modal|Popover|Tooltip)Overlay\.svelte$/.test(c.src)],
	// The thumbnail queue loads with the first thumbnail or icon asked for, or the first folder left.
	['the thumbnail queue', (c) => c.name === 'thumbnail-service' || !!c.src?.endsWith('preview/services/thumbnail-service.ts'), 'Thumbnail generation aborted'],
	// Only the default themes' manifests come with the first paint; the others load when the themes are listed.
	["the built-in themes' manifests", (c) => !!c.src?.endsWith('theme/builtin-theme-manifests.ts'), 'Dracula by Zeno Rocha'],
	// What only a Workspace Folder runs loads with the first one a pane meets, or after the first rows: the
	// repository of its members and values, its writes, and the Relation and Rollup flows with the field and
	// Add Property menus they fill in.
	['the Workspace repository', (c) => !!c.src?.endsWith('workspace/interface/workspace-repository.svelte.ts'), 'Workspace Folder property value was not returned'],
	["the Workspace's writes", (c) => !!c.src?.endsWith('workspace/interface/workspace-mutations.ts'), 'Open a Workspace Folder before adding a property.'],
	// The Edit Property flow and its value rules load with its popover or the file menus; their chunk goes by
	// its name, and the start of its bulk failure message stands for them.
	['the Edit Property flow', (c) => c.name === 'value-rules' || !!c.src?.endsWith('workspace/interface/values/edit-property-flow.svelte.ts'), 'Could not update '],
	// The flows' chunk names no source (it is shared with the Relation cells), so it goes by its name too.
	['the Relation and Rollup flows', (c) => c.name === 'relation-property-flows' || !!c.src?.endsWith('workspace/interface/relations/relation-property-flows.ts'), 'Relation settings'],
	// The tutorial engine is made after the first rows; help mode hears Alt from the start.
	['the tutorial engine', (c) => !!c.src?.endsWith('onboarding/tutorial-manager.svelte.ts')],
	// "Connect to Server" and the application chooser load when first opened.
	['the connect flow', (c) => chunkHolds(c, CONNECT_FLOW_TEXT), CONNECT_FLOW_TEXT],
	['the application chooser', (c) => !!c.src?.endsWith('open-with/OpenWithApplicationModal.svelte')],
	// The file menus' "Open in…" rows come with those menus; start-up and opening use the handlers' own module.
	['the "Open in…" rows', (c) => chunkHolds(c, OPEN_WITH_ROW_TEXT), OPEN_WITH_ROW_TEXT],
	// The toasts' host loads after the first rows, or with the first toast.
	["the toasts' host", (c) => !!c.src?.endsWith('overlay/ToastOverlay.svelte')],
	// The Web Browser's host and opener load with the browser's first use, or when a closed one's view ends.
	["the Web Browser's host", (c) => chunkHolds(c, WEB_BROWSER_HOST_TEXT), WEB_BROWSER_HOST_TEXT],
	// The texts of number, Relation and Rollup cells come with the Workspace repository that gives their values.
	['the number, Relation and Rollup cell texts', (c) => chunkHolds(c, NUMBER_UNITS_TEXT), NUMBER_UNITS_TEXT],
	// The stopwatches load with the first Time value drawn; their list after the first rows.
	['the stopwatches', (c) => !!c.src?.endsWith('workspace/time/StopwatchList.svelte') || chunkHolds(c, STOPWATCH_TEXT), STOPWATCH_TEXT],
	// The Details calculation row's engine, with one file's sample and the aggregates, comes with that row.
	["the calculation row's engine", (c) => !!c.src?.endsWith('view-model/calculation-engine.svelte.ts') || chunkHolds(c, CALCULATION_TEXT), CALCULATION_TEXT],
	// The Terminal plug-in's settings page loads when the settings window first shows it.
	["the Terminal's settings page", (c) => !!c.src?.endsWith('terminal/TerminalPluginSettings.svelte'), 'get_system_fonts_cmd'],
	// The first screen's icon sets, their fields and extras with their glyphs, are the text file the page
	// fetches as it starts: the file stands for them, known by its name and the start of the fields.
	["the first-paint icon sets' fields", (c) => c.file.includes('/first-paint-glyphs.') && chunkHolds(c, ICON_FIELDS_TEXT), ICON_FIELDS_TEXT],
	// The updater is made after the first rows, or when the Updates page asks for it first.
	['the updater', (c) => !!c.src?.endsWith('app/updater.svelte.ts'), 'download_and_install'],
	// The favourites' edits load after the first rows, with their section drawn, or with the first edit.
	["the favourites' edits", (c) => !!c.src?.endsWith('favorites/favorites-edits.ts')],
	// The built-in commands' table is data the page fetches as it starts, not script: its file stands for it.
	// A pane's Workspace writes (schema, identity, members, page configuration, notes) and its saved views'
	// edits load with the first one.
	["the Workspace manager's writes", (c) => !!c.src?.endsWith('workspace/interface/workspace-manager-edits.ts'), 'update_workspace_page_config_cmd'],
	["the saved views' edits", (c) => !!c.src?.endsWith('layout/views/saved-view-edits.svelte.ts')],
	["the built-in commands' table", (c) => c.file.endsWith('.json') && !!c.src?.endsWith('builtin/commands/command-table.json') && chunkHolds(c, 'Move to New Group'), 'Move to New Group'],
	// The file drag's hit tests, hand-off and drop load with the first press on an item, or after the first rows.
	["the file drag's code", (c) => !!c.src?.endsWith('drag-drop/drag-drop-flow.ts'), 'get_drag_icon_path_cmd'],
	// So does the drag from its press on (the threshold, the moves, the marks, the release and its cancel): a
	// press before that is held with the mouse events that follow it.
	["the file drag past its press", (c) => !!c.src?.endsWith('drag-drop/drag-drop-flow.ts'), 'file-drag-active'],
	// The file drag's ghost, drawn once the drag's code is in, loads after the first rows or with that drag.
	["the file drag's ghost", (c) => !!c.src?.endsWith('drag-drop/FileDragGhost.svelte'), 'data-file-drag-ghost'],
	// The failure toast of a drop loads with the first drop from another program, or with the drop and paste transfer.
	["the drop's failure toast", (c) => !!c.src?.endsWith('drag-drop/drop-messages.ts'), 'Copy completed with errors'],
	// A pane's binding to a Workspace Folder loads when a check finds one, or after the first rows.
	["the Workspace binding", (c) => !!c.src?.endsWith('workspace/interface/workspace-manager-binding.ts')],
	// A pane's Workspace property list, its values read many at a time, its demand and its Page configuration
	// come with the binding: the timed merge of the tag catalog into the list stands for them.
	["the Workspace manager's values and Page configuration", (c) => chunkHolds(c, WORKSPACE_VALUES_TEXT), WORKSPACE_VALUES_TEXT],
	['the Page configuration\'s rules', (c) => c.name === 'page-config' || !!c.src?.endsWith('page-presentation/page-config.ts')],
	// The list drag's targeting and drop load with the first press on a list item, or after the first rows;
	// its ghost is drawn from that press.
	["the list drag's targeting and drop", (c) => !!c.src?.endsWith('brenmoor-ui/src/dnd/dnd-engine.ts'), '[data-dnd-into]'],
	["the list drag's ghost", (c) => !!c.src?.endsWith('brenmoor-ui/src/dnd/DndGhost.svelte'), 'dnd-ghost--chip'],
	// So does the list drag from its press on (the threshold, the marks, Escape and the release): a press before
	// that is held with the page's events that follow it.
	["the list drag past its press", (c) => !!c.src?.endsWith('brenmoor-ui/src/dnd/dnd-engine.ts'), 'dnd-dragging--dim'],
	// What runs a command (its checks, action, toast and failure) loads with the first run, or after the first rows.
	['the code that runs commands', (c) => !!c.src?.endsWith('app/commands/command-running.ts'), 'Command toast failed for'],
	// The saved views' writes over the core's commands load with the first one, or after the first rows.
	["the saved views' writes", (c) => !!c.src?.endsWith('layout/views/saved-view-writes.ts'), 'Reorder must include every saved view id'],
	// The commands' Bulk Rename wiring (the shown pane and the dialog's services) loads with its first use.
	["the commands' Bulk Rename wiring", (c) => !!c.src?.endsWith('app/bulk-rename-host.ts')],
	// The favourites' manager loads after the first rows; its chunk may name no source, so it goes by its name too.
	["the favourites' manager", (c) => c.name === 'favorites-setup' || !!c.src?.endsWith('favorites/favorites-setup.ts'), 'Could not save Favorites'],
	// The combobox's manager is made by its first user (an editor or a view loaded later); its code may share their chunk.
	["the combobox's manager", (c) => !!c.src?.endsWith('brenmoor-ui/src/menu/combobox.svelte.ts') || chunkHolds(c, COMBOBOX_TEXT), COMBOBOX_TEXT],
	// The saved searches' manager is made by the Navigator's section or the search panel; the Navigator's menu asks the store.
	["the saved searches' manager", (c) => !!c.src?.endsWith('search/saved-searches-manager.svelte.ts') || chunkHolds(c, SAVED_SEARCHES_TEXT), SAVED_SEARCHES_TEXT],
	// The image and audio metadata plug-ins register at once; their extraction loads with the first file read.
	["the image metadata's extraction", (c) => !!c.src?.endsWith('metadata/image/image-extract.ts'), 'UserComment'],
	["the audio metadata's extraction", (c) => !!c.src?.endsWith('metadata/audio/audio-extract.ts'), 'kbps (overall)'],
	// Help mode's manager and the spots' catalogue load after the first rows or with the first Alt; the first
	// screen keeps the keys and spots that come sooner.
	["help mode's manager", (c) => !!c.src?.endsWith('help/help-manager.svelte.ts') || chunkHolds(c, 'data-help-spot'), 'data-help-spot'],
	["the help spots' catalogue", (c) => !!c.src?.endsWith('help/load-help-spots.ts') || chunkHolds(c, HELP_SPOTS_TEXT), HELP_SPOTS_TEXT],
	// The file drag's window services past its press (dialogs, toasts, the shell's drag-out) load with the drag's code.
	["the file drag's window services", (c) => !!c.src?.endsWith('app/drag-drop-host.ts'), 'start_drag'],
	// What "Open Page" and "Refresh Workspaces" run, with the Workspace actions' preparation, loads with their first use.
	["the commands' Workspace actions", (c) => !!c.src?.endsWith('workspace/lifecycle/workspace-command-actions.ts'), 'Could not resolve a folder for'],
	// The command bar's lists (its rows by category and query, the recent commands first) load with the command
	// bar; their chunk may name no source, so it is known by the text of their code.
	["the command bar's lists", (c) => !!c.src?.endsWith('menu/command-bar-sections.ts') || chunkHolds(c, COMMAND_BAR_LISTS_TEXT), COMMAND_BAR_LISTS_TEXT],
	// A paste's transfer into a folder loads with the first paste, which waits for it.
	["a paste's transfer", (c) => !!c.src?.endsWith('explorer/clipboard/clipboard-paste.ts'), 'Skipped (file exists)']
];


/** The file names a chunk's preload lists name, as paths under the build. */
function preloadList(file: string): string[] {
	const code = readFileSync(path.join(BUILD, file), 'utf8');
	const list = /^const __vite__mapDeps=\(i,m=__vite__mapDeps,d=\(m\.f\|\|\(m\.f=(\[.*?\])\)\)\)=>/.exec(code)?.[1];
	return list ? (JSON.parse(list) as string[]).map((name) => path.posix.join(path.posix.dirname(file), name)) : [];
}

const built = existsSync(MANIFEST) && existsSync(path.join(BUILD, 'index.html'));

describe.skipIf(!built)('the first-paint bundle (after npm run build)', () => {
	// A skipped suite's body still runs to collect its tests.
	if (!built) return;
	const manifest = JSON.parse(readFileSync(MANIFEST, 'utf8')) as Record<string, ManifestChunk>;
	const files = firstPaintScripts(readFileSync(path.join(BUILD, 'index.html'), 'utf8'), manifest);
	const sizes = files.map((file) => [file, statSync(path.join(BUILD, file)).size] as const).sort((a, b) => b[1] - a[1]);
	const total = sizes.reduce((n, [, size]) => n + size, 0);

	it('stays within its budget', () => {
		const largest = sizes.slice(0, 5).map(([file, size]) => `${file} ${(size / 1e3).toFixed(0)} kB`);
		expect(total, `main page script before its first rows: ${(total / 1e6).toFixed(2)} MB; largest: ${largest.join(', ')}`).toBeLessThanOrEqual(
			FIRST_PAINT_SCRIPT_BUDGET
		);
	});

	// The lists name every dependency of each dynamic import, hundreds of names and numbers; a script a
	// lazy import needs loads with it, level by level, unless the import is one a person waits on at a start.
	it("preloads from the start-up code only the stylesheets and the kept imports' scripts", () => {
		const reach = (keys: string[], seen = new Set<string>()): Set<string> => {
			for (const key of keys) if (!seen.has(key)) (seen.add(key), reach(manifest[key].imports ?? [], seen));
			return seen;
		};
		const keys = KEPT_IMPORTS.map((source) => Object.keys(manifest).find((key) => key.endsWith(source)));
		expect(keys, 'every kept import has a chunk').not.toContain(undefined);
		const kept = new Set([...reach(keys as string[])].map((key) => manifest[key].file));
		const listed = files.flatMap((file) => preloadList(file).filter((name) => name.endsWith('.js')));
		expect(listed.length, 'the kept imports are still preloaded').toBeGreaterThan(0);
		expect(listed.filter((name) => !kept.has(name) || files.includes(name))).toEqual([]);
		expect(files.flatMap(preloadList).filter((name) => name.endsWith('.css')).length, 'stylesheets stay in the lists').toBeGreaterThan(0);
	});

	it.each(LOADED_ON_DEMAND)('loads %s only on demand', (_, holds, marker) => {
		const chunks = Object.values(manifest).filter(holds);
		expect(chunks.length, 'the library has a chunk of its own').toBeGreaterThan(0);
		const eager = chunks.filter((chunk) => files.includes(chunk.file)).map((chunk) => chunk.file);
		expect(eager).toEqual([]);
		if (marker) expect(files.filter((file) => readFileSync(path.join(BUILD, file), 'utf8').includes(marker))).toEqual([]);
	});
});
