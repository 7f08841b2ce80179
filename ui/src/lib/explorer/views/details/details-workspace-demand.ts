// Which Workspace cells the Details view asks for: the mounted rows' property cells, the cells
// that sorting, filtering and grouping need, and those of the calculation row. A torn-down
// attachment clears its demand a microtask later unless a newer one took over meanwhile.
import { isParentEntry, type FileEntry } from '../../file-entry';
import { propertyIdOfColumn } from '../../view-model/columns';
import type { WorkspaceFields } from '../../view-model/workspace-fields';

export const SEMANTIC_CELLS_OWNER = 'details:semantic';
export const CALCULATION_CELLS_OWNER = 'details:calculations';
// A property column's menu opened: its values are fetched before "Sort Ascending" or "Sort
// Descending" is chosen.
export const SORT_INTENT_CELLS_OWNER = 'details:sort-intent';

/** What a Workspace offers for cell demand. */
export interface WorkspaceCellDemand {
	requestPresentationCells(visibleFileIds: string[], overscanFileIds: string[], propertyIds: string[]): void;
	requestSemanticCells(fileIds: string[], propertyIds: string[], owner: string): void;
}

export function cellDemandOf(workspace: WorkspaceFields): (WorkspaceFields & WorkspaceCellDemand) | null {
	const w = workspace as Partial<WorkspaceCellDemand> & WorkspaceFields;
	return w.isInWorkspace && typeof w.requestPresentationCells === 'function' && typeof w.requestSemanticCells === 'function'
		? (w as WorkspaceFields & WorkspaceCellDemand)
		: null;
}

export interface WorkspaceDemandInputs {
	semanticFileIds: string[];
	semanticPropertyIds: string[];
	calculationFileIds: string[];
	calculationPropertyIds: string[];
}

export class DetailsWorkspaceDemand {
	readonly #target: () => WorkspaceCellDemand | null;
	#generation = 0;
	#presentationSent = false;
	#sent = new Set<string>();

	constructor(target: () => WorkspaceCellDemand | null) {
		this.#target = target;
	}

	/**
	 * Places the semantic and calculation demand in a task of its own, after the frame's drawing (a
	 * sort's new order is drawn without waiting on the demand of every member); the answer tears it down.
	 */
	attach(inputs: WorkspaceDemandInputs): () => void {
		const generation = ++this.#generation;
		const placing = setTimeout(() => {
			if (generation !== this.#generation) return;
			this.#semantic(SEMANTIC_CELLS_OWNER, inputs.semanticFileIds, inputs.semanticPropertyIds);
			this.#semantic(CALCULATION_CELLS_OWNER, inputs.calculationFileIds, inputs.calculationPropertyIds);
		}, 0);
		return () =>
			queueMicrotask(() => {
				if (generation !== this.#generation) return;
				clearTimeout(placing);
				this.presentation([], [], []);
				for (const owner of [SEMANTIC_CELLS_OWNER, CALCULATION_CELLS_OWNER, SORT_INTENT_CELLS_OWNER]) this.#semantic(owner, [], []);
			});
	}

	/** Every member's value of a property a sort is about to be asked by; the next one replaces it. */
	sortIntent(fileIds: string[], propertyId: string): void {
		this.#semantic(SORT_INTENT_CELLS_OWNER, fileIds, [propertyId]);
	}

	/** The mounted rows' cells of the visible property columns. */
	presentation(visibleFileIds: string[], overscanFileIds: string[], propertyIds: string[]): void {
		const target = this.#target();
		if (!target) return;
		const empty = propertyIds.length === 0;
		if (empty && !this.#presentationSent) return;
		target.requestPresentationCells(empty ? [] : visibleFileIds, empty ? [] : overscanFileIds, propertyIds);
		this.#presentationSent = !empty;
	}

	#semantic(owner: string, fileIds: string[], propertyIds: string[]): void {
		const target = this.#target();
		if (!target) return;
		const empty = propertyIds.length === 0;
		// An owner that asked for nothing has nothing to let go.
		if (empty && !this.#sent.has(owner)) return;
		target.requestSemanticCells(empty ? [] : fileIds, propertyIds, owner);
		if (empty) this.#sent.delete(owner);
		else this.#sent.add(owner);
	}
}

/** Listed files, recursive files and search hits, once each by path, without ".." and odd entries. */
export function semanticMembers(...lists: readonly (readonly FileEntry[] | null | undefined)[]): FileEntry[] {
	const byPath = new Map<string, FileEntry>();
	for (const list of lists) for (const f of list ?? []) if ((f.is_file || f.is_dir) && !isParentEntry(f)) byPath.set(f.path, f);
	return [...byPath.values()];
}

/** The Workspace properties among field ids ("prop_" column ids or bare property ids), once each. */
export function workspacePropertyIds(workspace: WorkspaceFields, fieldIds: readonly (string | null | undefined)[]): string[] {
	const out = new Set<string>();
	for (const id of fieldIds) {
		if (!id) continue;
		const propertyId = propertyIdOfColumn(id) ?? id;
		if (workspace.getProperty(propertyId)) out.add(propertyId);
	}
	return [...out];
}

export function fileIdsOf(workspace: WorkspaceFields, files: readonly FileEntry[]): string[] {
	const ids: string[] = [];
	for (const f of files) {
		const id = workspace.fileIdForPath(f.path);
		if (id !== undefined) ids.push(id);
	}
	return ids;
}
