// One spreadsheet file as its preview edits it: the active sheet's grid, the sheets shown so far
// and their grids as first read, and the save that writes the file's own format over the revision
// it read. Stores stay for the rest of the run, so showing the file again keeps unsaved edits.
import type { PreviewSession, PreviewToolbarEditorState } from '$lib/plugins/types';
import type { PluginBinaryWriteResult } from '$lib/shared/binary-ipc';
import { RelocationSignal, sendAcrossRename } from '$lib/preview/save-across-rename';
import { errorMessage } from '../text-file/text-file-format';
import { openSpreadsheet, spreadsheetFormat, type SpreadsheetBook } from './spreadsheet-codec';
import { READ_ONLY_EXTENSIONS, WORKBOOK_EXTENSIONS } from './spreadsheet-constants';
import * as grids from './spreadsheet-grid';
import type { SheetGrid, SpreadsheetRow } from './spreadsheet-grid';

const RECALCULATION_PAUSE_MS = 150;

export const SPREADSHEET_CONFLICT_MESSAGE = 'The file changed outside Quorex. Revert to reload it before saving.';

export interface SpreadsheetFile {
	path: string;
	name: string;
}

export interface SpreadsheetHost {
	readBytes(path: string): Promise<{ content: Uint8Array; revision: string }>;
	writeBytes(path: string, bytes: Uint8Array, options: { expectedRevision: string | null; overwrite: boolean }): Promise<PluginBinaryWriteResult>;
	/** Asked before a workbook is first written; false keeps the file as it is. */
	confirmWorkbookRewrite(): Promise<boolean>;
	emitSaved(path: string): void;
}

const extension = (file: SpreadsheetFile) => spreadsheetFormat(file.name || file.path) ?? '';

export class SpreadsheetStore implements PreviewSession {
	data = $state.raw<SpreadsheetRow[]>([]);
	columns = $state.raw<string[]>([]);
	sheetNames = $state.raw<string[]>([]);
	activeSheetName = $state<string | null>(null);
	isLoading = $state(false);
	isSwitchingSheet = $state(false);
	isSaving = $state(false);
	error = $state<string | null>(null);
	/** A save found the file changed since it was read; the edits are kept. */
	conflict = $state(false);
	/** Bumped when a grid is shown, so the surface can reset its scroll position. */
	shownGeneration = $state(0);

	#file = $state.raw<SpreadsheetFile | null>(null);
	#book: SpreadsheetBook | null = null;
	#revision: string | null = null;
	#cache = $state.raw(new Map<string, SheetGrid>());
	#baseline = $state.raw(new Map<string, { grid: SheetGrid; snapshot: string }>());
	#confirmedRewrite = false;
	#generation = 0;
	#relocations = new RelocationSignal();
	/** Counts recalculations: only the latest one's results are shown. */
	#recalculation = 0;
	#recalculationTimer: ReturnType<typeof setTimeout> | null = null;

	constructor(private readonly host: SpreadsheetHost) {}

	get file(): SpreadsheetFile | null {
		return this.#file;
	}

	readonly isWorkbook = $derived(this.#file !== null && WORKBOOK_EXTENSIONS.includes(extension(this.#file)));
	readonly readOnly = $derived(this.#file !== null && READ_ONLY_EXTENSIONS.includes(extension(this.#file)));
	readonly showSheetTabs = $derived(this.isWorkbook && this.sheetNames.length > 1);
	/** A grid has been read; save failures then show over it rather than in its place. */
	readonly hasGrid = $derived(this.activeSheetName !== null);

	readonly isDirty = $derived.by(() => {
		const active = this.activeSheetName;
		for (const [name, base] of this.#baseline) {
			const grid = name === active ? { columns: this.columns, data: this.data } : this.#cache.get(name);
			if (grid && grids.gridSnapshot(grid) !== base.snapshot) return true;
		}
		return false;
	});

	readonly editor: PreviewToolbarEditorState | undefined = $derived(
		this.readOnly
			? undefined
			: { isDirty: this.isDirty, saving: this.isSaving, onSave: () => this.saveFile(), onRevert: () => this.revert(), showDirtyIndicator: false }
	);

	retainOnRelease(): boolean {
		return this.isDirty || this.isSaving;
	}

	dispose(): void {
		this.#cancelRecalculation();
		++this.#generation;
	}

	/** A conflict found under the old name, before the rename was heard, is checked again under the new one. */
	relocate(oldPath: string, newPath: string): void {
		const file = this.#file;
		if (!file || file.path !== oldPath) return;
		this.#file = { path: newPath, name: newPath.slice(newPath.lastIndexOf('/') + 1) };
		this.#relocations.heard();
		if (this.conflict && !this.isSaving) void this.#recheckConflict(newPath);
	}

	async #recheckConflict(path: string): Promise<void> {
		const generation = this.#generation;
		const revision = this.#revision;
		const read = await this.host.readBytes(path).catch(() => null);
		if (read && generation === this.#generation && this.#file?.path === path && read.revision === revision) {
			this.conflict = false;
			this.error = null;
		}
	}

	async loadFile(file: SpreadsheetFile): Promise<void> {
		this.#cancelRecalculation();
		const generation = ++this.#generation;
		this.isLoading = true;
		this.error = null;
		this.conflict = false;
		this.#file = file;
		this.#book = null;
		this.#revision = null;
		this.#cache = new Map();
		this.#baseline = new Map();
		this.sheetNames = [];
		this.activeSheetName = null;
		this.#show({ columns: [], data: [] });
		try {
			const format = spreadsheetFormat(file.name || file.path);
			if (!format) throw new Error(`Not a spreadsheet: ${file.name}`);
			const { content, revision } = await this.host.readBytes(file.path);
			if (generation !== this.#generation) return;
			const book = await openSpreadsheet(format, content);
			if (generation !== this.#generation) return;
			this.#book = book;
			this.#revision = revision;
			this.sheetNames = book.sheetNames;
			const first = book.sheetNames[0];
			if (first !== undefined) this.#readSheet(first);
		} catch (error) {
			if (generation === this.#generation) this.error = errorMessage(error, 'Failed to load spreadsheet');
		} finally {
			if (generation === this.#generation) this.isLoading = false;
		}
	}

	selectSheet(name: string): void {
		const book = this.#book;
		if (!this.isWorkbook || !book || name === this.activeSheetName || !book.sheetNames.includes(name)) return;
		this.isSwitchingSheet = true;
		this.error = null;
		try {
			this.#stashActive();
			const cached = this.#cache.get(name);
			if (cached) {
				this.activeSheetName = name;
				this.#show(cached);
			} else this.#readSheet(name);
		} catch (error) {
			this.error = errorMessage(error, 'Failed to load sheet');
		} finally {
			this.isSwitchingSheet = false;
		}
	}

	updateCell(rowIndex: number, column: number, text: string): void {
		if (this.readOnly) return;
		if (this.#edit(grids.updateCell(this.#active(), rowIndex, column, text))) this.#recalculateSoon();
	}

	updateHeader(column: number, text: string): void {
		if (this.readOnly) return;
		if (this.#edit(grids.updateHeader(this.#active(), column, text))) this.#recalculateSoon();
	}

	/** Shows the results of the formulas that depend on what was typed; settles when they show. */
	async recalculate(): Promise<void> {
		this.#cancelRecalculation();
		const book = this.#book;
		if (!book?.recalculate) return;
		const run = ++this.#recalculation;
		const generation = this.#generation;
		try {
			const results = await book.recalculate(this.#edited());
			if (run !== this.#recalculation || generation !== this.#generation) return;
			const cache = new Map<string, SheetGrid>();
			for (const [name, grid] of this.#cache) cache.set(name, grids.withFormulaResults(grid, results.get(name)));
			this.#cache = cache;
			const active = this.activeSheetName;
			if (active !== null) this.#edit(grids.withFormulaResults(this.#active(), results.get(active)));
		} catch (error) {
			if (run === this.#recalculation && generation === this.#generation) this.error = errorMessage(error, 'Failed to recalculate the formulas');
		}
	}

	addRow(): void {
		if (this.readOnly) return;
		this.#edit(grids.addRow(this.#active()));
	}

	addColumn(): void {
		if (this.readOnly) return;
		this.#edit(grids.addColumn(this.#active()));
	}

	revert(): Promise<void> {
		return this.#file ? this.loadFile(this.#file) : Promise.resolve();
	}

	/** Writes over the revision read last; a file changed by another program is never overwritten. */
	saveFile(): Promise<void> {
		return this.#save(false);
	}

	/** After a conflict: writes the edits over whatever the file now holds. */
	overwrite(): Promise<void> {
		return this.#save(true);
	}

	async #save(overwrite: boolean): Promise<void> {
		const file = this.#file;
		const book = this.#book;
		if (!file || !book || this.isSaving || this.readOnly) return;
		if (book.format === 'xlsx' && !this.#confirmedRewrite) {
			if (!(await this.host.confirmWorkbookRewrite())) return;
			this.#confirmedRewrite = true;
		}
		const generation = this.#generation;
		this.isSaving = true;
		this.error = null;
		try {
			// The grid shows the results the file is saved with.
			await this.recalculate();
			this.#stashActive();
			const sheets = new Map<string, { baseline: SheetGrid; current: SheetGrid }>();
			for (const [name, base] of this.#baseline) {
				const current = this.#cache.get(name);
				if (current) sheets.set(name, { baseline: base.grid, current });
			}
			const bytes = await book.write(sheets);
			const { value: result, path } = await sendAcrossRename({
				// Another file loaded meanwhile is never written with these sheets.
				path: () => (generation === this.#generation ? (this.#file?.path ?? null) : null),
				send: (at) => this.host.writeBytes(at, bytes, { expectedRevision: this.#revision, overwrite }),
				vanished: (outcome) => outcome.ok && outcome.value.status === 'conflict' && outcome.value.actual_revision === null,
				relocations: this.#relocations
			});
			if (generation !== this.#generation) return;
			if (result.status === 'conflict') {
				this.conflict = true;
				this.error = SPREADSHEET_CONFLICT_MESSAGE;
				return;
			}
			this.#revision = result.revision;
			this.conflict = false;
			const baseline = new Map<string, { grid: SheetGrid; snapshot: string }>();
			for (const [name, grid] of this.#cache) baseline.set(name, { grid, snapshot: grids.gridSnapshot(grid) });
			this.#baseline = baseline;
			this.host.emitSaved(path);
		} catch (error) {
			if (generation === this.#generation) this.error = errorMessage(error, 'Failed to save spreadsheet');
		} finally {
			this.isSaving = false;
		}
	}

	#active(): SheetGrid {
		return { columns: this.columns, data: this.data };
	}

	// Each run works out the whole workbook: typing runs it once the keys pause, not at every key.
	#recalculateSoon(): void {
		if (!this.#book?.recalculate) return;
		this.#cancelRecalculation();
		this.#recalculationTimer = setTimeout(() => void this.recalculate(), RECALCULATION_PAUSE_MS);
	}

	#cancelRecalculation(): void {
		if (this.#recalculationTimer !== null) clearTimeout(this.#recalculationTimer);
		this.#recalculationTimer = null;
	}

	/** Every loaded sheet as read and as it is now, the active one as shown. */
	#edited(): Map<string, { baseline: SheetGrid; current: SheetGrid }> {
		const sheets = new Map<string, { baseline: SheetGrid; current: SheetGrid }>();
		for (const [name, base] of this.#baseline) {
			const current = name === this.activeSheetName ? this.#active() : this.#cache.get(name);
			if (current) sheets.set(name, { baseline: base.grid, current });
		}
		return sheets;
	}

	#edit(next: SheetGrid): boolean {
		if (next.columns === this.columns && next.data === this.data) return false;
		this.columns = next.columns;
		this.data = next.data;
		return true;
	}

	#show(grid: SheetGrid): void {
		this.columns = grid.columns;
		this.data = grid.data;
		this.shownGeneration++;
	}

	#stashActive(): void {
		const name = this.activeSheetName;
		if (name === null) return;
		const cache = new Map(this.#cache);
		cache.set(name, this.#active());
		this.#cache = cache;
	}

	#readSheet(name: string): void {
		const grid = grids.sheetToGrid(this.#book!.readSheet(name));
		this.activeSheetName = name;
		this.#show(grid);
		const cache = new Map(this.#cache);
		cache.set(name, grid);
		this.#cache = cache;
		if (!this.#baseline.has(name)) {
			const baseline = new Map(this.#baseline);
			baseline.set(name, { grid, snapshot: grids.gridSnapshot(grid) });
			this.#baseline = baseline;
		}
	}
}

/** A store of its own for one viewer's session, asked to load (without waiting). Sessions are
 * shared and kept while unsaved by the preview sessions; a store is never reused for a path. */
export function openSpreadsheetStore(file: SpreadsheetFile, host: SpreadsheetHost): SpreadsheetStore {
	const store = new SpreadsheetStore(host);
	void store.loadFile(file);
	return store;
}
