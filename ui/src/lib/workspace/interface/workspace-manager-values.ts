// A bound Workspace Folder's property list, its values read many at a time, the cells its views
// demand and its Page configuration. It comes with the binding's code: before that no record is
// bound, and the manager answers as for a plain folder.
import type { PropertyDef, PropertyOption, PropertyValue } from '../model/workspace-fields';
import type { WorkspaceCellDemand, WorkspaceCellKey } from '../model/workspace-types';
import { normalizeWorkspacePageConfig, type WorkspacePageConfig } from '$lib/page-presentation/page-config';
import type { WorkspaceBindingHost } from './workspace-manager.svelte';

export const ownerOf = (h: WorkspaceBindingHost, role: string) => `${h.pane.id}:${role}`;

export function cells(fileIds: readonly string[], propertyIds: readonly string[]): WorkspaceCellKey[] {
	const out: WorkspaceCellKey[] = [];
	for (const fileId of fileIds) for (const propertyId of propertyIds) out.push({ fileId, propertyId });
	return out;
}

/** Sets the pane's property list, tags merged with the profile's catalog, and writes it into the record. */
export function setPropertyList(h: WorkspaceBindingHost, properties: readonly PropertyDef[]): void {
	const merged = h.timed('workspace-merge-tags', () => withTagCatalog(properties, h.manager.env.globalTags?.()?.tags));
	h.state.propertyList = merged;
	// The record is shared by every pane on the folder: a list it already holds is not written
	// again, so a pane binding to it (a Page) redraws none of the others.
	const record = h.state.record;
	if (record && record.snapshot.properties !== merged) record.snapshot = { ...record.snapshot, properties: merged };
	h.timed('workspace-sync-columns', () => h.pane.propertiesChanged?.());
}

/** A committed schema change: the list is set, and every other pane and window showing the workspace hears of it. */
export function commitPropertyList(h: WorkspaceBindingHost, properties: readonly PropertyDef[]): void {
	setPropertyList(h, properties);
	const record = h.state.record;
	if (!record) return;
	record.announceProperties(h.pane.id);
	h.manager.env.announcePropertyChange?.(record.workspaceId, h.pane.id);
}

/**
 * The tags property named "tags" and given the profile's tag catalog as its options. A list that
 * already reads so comes back as it is (the same array), so nothing that follows it is told of a change.
 */
export function withTagCatalog(properties: readonly PropertyDef[], catalog: readonly PropertyOption[] | undefined): PropertyDef[] {
	let changed = false;
	const merged = properties.map((p) => {
		if (p.type !== 'tags' && p.id !== 'tags') return p;
		const name = p.name || 'Tags';
		const options = catalog ?? p.options;
		if (p.id === 'tags' && p.name === name && sameItems(p.options ?? [], options ?? [])) return p;
		changed = true;
		return { ...p, id: 'tags', name, ...(catalog ? { options: [...catalog] } : {}) };
	});
	return changed ? merged : (properties as PropertyDef[]);
}

function sameItems<T>(a: readonly T[], b: readonly T[]): boolean {
	if (a.length !== b.length) return false;
	for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
	return true;
}

/** The workspace's Page configuration, normalized against its properties. */
export function pageConfig(h: WorkspaceBindingHost): WorkspacePageConfig {
	return normalizeWorkspacePageConfig(h.manager.schema?.page, h.manager.properties);
}

/** Reads many values of the bound record, found once here; run it untracked, beside `valuesRevision`. */
export function valueReader(h: WorkspaceBindingHost, onLoading?: () => void): (path: string, propertyId: string) => PropertyValue | undefined {
	const record = h.state.record;
	if (!record) return () => undefined;
	return (path, propertyId) => {
		const s = record.stateByPath(path, propertyId);
		if (s?.status === 'loading') onLoading?.();
		return s?.status === 'ready' && s.value !== null ? s.value : undefined;
	};
}

export function getFilePropertyValues(h: WorkspaceBindingHost, path: string): Map<string, PropertyValue> {
	const out = new Map<string, PropertyValue>();
	for (const p of h.manager.properties) {
		const v = h.manager.getPropertyValue(path, p.id);
		if (v !== undefined) out.set(p.id, v);
	}
	return out;
}

export function requestPresentationCells(h: WorkspaceBindingHost, visibleFileIds: string[], overscanFileIds: string[], propertyIds: string[]): void {
	const record = h.state.record;
	if (!record) return;
	void record.replaceDemand(ownerOf(h, 'presentation'), cells(visibleFileIds, propertyIds), 'presentation');
	void record.replaceDemand(ownerOf(h, 'overscan'), cells(overscanFileIds, propertyIds), 'overscan');
}

export function requestCells(h: WorkspaceBindingHost, owner: string, keys: WorkspaceCellKey[], demand: WorkspaceCellDemand): Promise<unknown> {
	return h.state.record?.replaceDemand(ownerOf(h, owner), keys, demand) ?? Promise.resolve();
}

export function isSemanticCellsReady(h: WorkspaceBindingHost, fileIds: string[], propertyIds: string[]): boolean {
	const record = h.state.record;
	if (!record) return fileIds.length === 0 || propertyIds.length === 0;
	return record.isPopulationReady(cells(fileIds, propertyIds));
}
