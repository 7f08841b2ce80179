import { makeFileEntry, type FileEntry } from '../file-entry';
import type { PropertyDef, PropertyValue, WorkspaceFields } from './workspace-fields';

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
