// The persisted form of a Layout's center snapshot and the helpers that build, copy and
// patch it.
import { isPageTabModuleType, randomId } from '../deps';
import {
	findCenterGroup,
	isCenterLayoutSnapshot,
	normalizeCenterLayoutSnapshot,
	validateCenterLayoutSnapshot,
	type CenterSplitTreeNode
} from '../center/center-layout.logic';
import type { CenterSnapshot } from '../center/center-manager.svelte';
import { stripPageTabLegacyState, type CenterTabSnapshot } from '../center/tab-context.svelte';

export type LayoutCenterSnapshot = CenterSnapshot;

function throughJson<T>(value: T): T {
	return JSON.parse(JSON.stringify(value)) as T;
}

function validated(snapshot: CenterSnapshot): CenterSnapshot {
	const { errors } = validateCenterLayoutSnapshot(snapshot);
	if (errors.length > 0) throw new Error(errors.join('; '));
	return normalizeCenterLayoutSnapshot(snapshot);
}

export function createCenterLayoutSnapshot(
	root: CenterSplitTreeNode,
	activeGroupId: string,
	tabs: CenterTabSnapshot[]
): CenterSnapshot {
	return validated(throughJson({ version: 1, root, activeGroupId, tabs }));
}

/** The pane of the active group's active tab (its folder, view mode, …), when that tab is an Explorer tab. */
export function activeExplorerPane(snapshot: LayoutCenterSnapshot): ActiveExplorerPane | null {
	const group = findCenterGroup(snapshot.root, snapshot.activeGroupId);
	const tab = snapshot.tabs.find((t) => t.id === group?.activeTabId);
	return tab?.kind === 'explorer' && typeof tab.pane?.path === 'string' && tab.pane.path !== '' ? tab.pane : null;
}

/** What start-up reads of the restored pane; a stored snapshot may lack the view mode. */
export interface ActiveExplorerPane {
	path: string;
	viewMode?: unknown;
	id?: string;
	/** The saved view chosen for each folder, which the pane restores there. */
	activeSavedViewsByScope?: Record<string, string | null>;
}

/** The center as a Layout stores it: no column configuration, no legacy page-tab fields. */
export function createLayoutCenterSnapshot(snapshot: CenterSnapshot): LayoutCenterSnapshot {
	const copy = throughJson(snapshot);
	copy.tabs = copy.tabs.map((tab) => {
		if (tab.kind === 'explorer') {
			const { columnConfig: _, ...pane } = tab.pane;
			return { ...tab, pane };
		}
		if (isPageTabModuleType(tab.module.type) && tab.module.state !== undefined)
			return { ...tab, module: { ...tab.module, state: stripPageTabLegacyState(tab.module.state) } };
		return tab;
	});
	return validated(copy);
}

/** A copy with fresh ids for every group, tab, pane and module instance. */
export function duplicateLayoutCenterSnapshot(snapshot: LayoutCenterSnapshot): LayoutCenterSnapshot {
	const groupIds = new Map<string, string>();
	const tabIds = new Map<string, string>();
	const mapTab = (id: string) => {
		if (!tabIds.has(id)) tabIds.set(id, randomId());
		return tabIds.get(id)!;
	};
	const remap = (node: CenterSplitTreeNode): CenterSplitTreeNode => {
		if (node.kind === 'branch') return { ...node, first: remap(node.first), second: remap(node.second) };
		const id = randomId();
		groupIds.set(node.id, id);
		const group: CenterSplitTreeNode = { kind: 'group', id, tabIds: node.tabIds.map(mapTab) };
		if (node.activeTabId !== undefined) group.activeTabId = mapTab(node.activeTabId);
		return group;
	};
	const copy = throughJson(snapshot);
	const root = remap(copy.root);
	const tabs = copy.tabs.map((tab): CenterTabSnapshot => {
		if (tab.kind === 'explorer') return { ...tab, id: mapTab(tab.id), pane: { ...tab.pane, id: randomId() } };
		return { ...tab, id: mapTab(tab.id), module: { ...tab.module, id: randomId() } };
	});
	return validated({ version: 1, root, activeGroupId: groupIds.get(copy.activeGroupId) ?? copy.activeGroupId, tabs });
}

export function patchCenterLayoutActiveIdentity(
	snapshot: LayoutCenterSnapshot,
	activeGroupId: string,
	activeTabId: string | undefined
): LayoutCenterSnapshot {
	const copy = throughJson(snapshot);
	const group = findCenterGroup(copy.root, activeGroupId);
	if (!group) throw new Error(`Unknown active center tab group: ${activeGroupId}`);
	if (activeTabId !== undefined) {
		if (!group.tabIds.includes(activeTabId))
			throw new Error(`Tab ${activeTabId} is not in active center tab group ${activeGroupId}`);
		group.activeTabId = activeTabId;
	}
	copy.activeGroupId = activeGroupId;
	return validated(copy);
}

/** Reads a stored snapshot text; anything unusable is one error. */
export function parseStoredLayoutSnapshot(text: string | null | undefined): LayoutCenterSnapshot {
	const malformed = new Error('Layout snapshot is malformed');
	if (typeof text !== 'string') throw malformed;
	let value: unknown;
	try {
		value = JSON.parse(text);
	} catch {
		throw malformed;
	}
	if (!isCenterLayoutSnapshot(value)) throw malformed;
	try {
		return validated(value as unknown as CenterSnapshot);
	} catch {
		throw malformed;
	}
}
