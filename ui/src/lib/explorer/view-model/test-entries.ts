import { SortJobRunner, type SortJob } from './sort-job';
import { makeFileEntry, type FileEntry } from '../file-entry';
import type { ListingColumns } from '../directory-runtime/listing-encoding';
import type { ViewManagerPane } from './view-manager.svelte';
import { NO_METADATA, NO_WORKSPACE, type PropertyDef, type PropertyValue, type WorkspaceFields } from './workspace-fields';

/** A listed entry for tests: a file under /t unless `is_dir` is given. */
export const entry = (name: string, fields: Partial<FileEntry> = {}): FileEntry => makeFileEntry(name, `/t/${name}`, fields);

/** A Workspace with one property whose values are keyed by entry name. */
export function workspaceWith(property: PropertyDef, values: Record<string, PropertyValue>, status?: string): WorkspaceFields {
	return {
		isInWorkspace: true,
		properties: [property],
		getProperty: (id) => (id === property.id ? property : undefined),
		fileIdForPath: (path) => path,
		getPropertyValueByFileId: (id) => values[id.slice('/t/'.length)],
		getPropertyValue: () => undefined,
		getPropertyValueStateByFileId: () => (status ? { status } : undefined)
	};
}

/** A view manager's pane that lists `files()` under "/t" and ignores everything else. */
export function quietPane(files: () => FileEntry[]): ViewManagerPane {
	return {
		id: 'pane-1',
		pickerMode: false,
		currentPath: () => '/t',
		shallowListing: files,
		recursiveListing: () => null,
		search: () => ({ active: false, hits: [], basePath: '' }),
		workspace: () => NO_WORKSPACE,
		metadata: () => NO_METADATA,
		metadataColumns: () => [],
		allMetadataFields: () => [],
		preferences: () => ({}),
		applyColumnFactoryForMode: () => {},
		closeSortFilterPanel: () => {},
		requestActiveViewSemanticDemand: () => {},
		saveAutomaticState: () => {},
		setLastSelectedPath: () => {},
		calendarDefaultDateSource: () => 'modified',
		openFileTab: () => {}
	};
}

/** Resolves once the first rows are drawn, when a listing goes to the sort worker. */
export const afterFirstPaint = () => new Promise((r) => requestAnimationFrame(() => setTimeout(() => setTimeout(r, 0), 0)));

/** A worker that answers in the same thread when the test says so. */
export class HeldWorker {
	static all: HeldWorker[] = [];
	onmessage: ((e: MessageEvent) => void) | null = null;
	onerror = null;
	onmessageerror = null;
	inbox: { id: number; job: SortJob }[] = [];
	runner = new SortJobRunner();
	constructor() {
		HeldWorker.all.push(this);
	}
	postMessage(message: { id: number; job: SortJob }) {
		this.inbox.push(structuredClone(message));
	}
	answer() {
		const { id, job } = this.inbox.shift()!;
		this.onmessage?.({ data: { id, order: this.runner.run(job) } } as MessageEvent);
	}
	terminate() {}
}

/** A listing's columns of `count` files named by `nameOf`, no sizes or dates. */
export function fileColumns(count: number, nameOf: (i: number) => string = (i) => `f${i}`): ListingColumns {
	return {
		count,
		names: Array.from({ length: count }, (_, i) => nameOf(i)).join('/'),
		flags: new Array(count).fill(1),
		size: new Array(count).fill(0),
		created: new Array(count).fill(null),
		modified: new Array(count).fill(null),
		paths: [],
		symlinkTargets: [],
		exif: []
	};
}
