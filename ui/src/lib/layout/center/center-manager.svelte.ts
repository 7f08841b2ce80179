// The reactive owner of the center split tree and its tab registry.
import { SvelteMap } from 'svelte/reactivity';
import { randomId } from '../deps';
import {
	canSplitCenterGroup,
	closeCenterTab,
	closeEmptyCenterGroup,
	createEmptyCenterGroup,
	findCenterTab,
	moveCenterTab,
	moveCenterTabToNewGroup,
	normalizeCenterLayoutSnapshot,
	normalizeCenterTree,
	reorderCenterTab,
	setCenterBranchRatio,
	splitCenterGroup,
	traverseCenterGroups,
	validateCenterLayoutSnapshot,
	type CenterBranchPath,
	type CenterLayoutSnapshotV1,
	type CenterSplitDirection,
	type CenterSplitTreeNode,
	type CenterTabGroupNode
} from './center-layout.logic';
import type { PaneContext } from './pane-context.svelte';
import type { CenterTabSnapshot, TabContext } from './tab-context.svelte';

export type CenterSnapshot = CenterLayoutSnapshotV1<CenterTabSnapshot>;

interface LiveReorderSnapshot {
	root: CenterSplitTreeNode;
	activeGroupId: string;
}

export class CenterLayoutManager {
	root = $state.raw<CenterSplitTreeNode>(createEmptyCenterGroup(randomId()));
	activeGroupId = $state<string>('');
	tabs = new SvelteMap<string, TabContext>();
	#activationRecency = $state<string[]>([]);
	#explorerRecency = $state<string[]>([]);
	#measured = new Map<string, { width: number; height: number }>();
	#measuredVersion = $state(0);
	#liveReorder: LiveReorderSnapshot | null = null;

	constructor() {
		this.activeGroupId = (this.root as CenterTabGroupNode).id;
	}

	// Reads

	get groups(): CenterTabGroupNode[] {
		return traverseCenterGroups(this.root);
	}

	get activeGroup(): CenterTabGroupNode {
		const groups = this.groups;
		return groups.find((g) => g.id === this.activeGroupId) ?? groups[0];
	}

	get tabsArray(): TabContext[] {
		return [...this.tabs.values()];
	}

	get activeTab(): TabContext | undefined {
		const id = this.activeGroup.activeTabId;
		return id === undefined ? undefined : this.tabs.get(id);
	}

	get activeExplorerPane(): PaneContext | undefined {
		const tab = this.activeTab;
		return tab?.isFileExplorer ? tab.pane : undefined;
	}

	get inspectorExplorerPane(): PaneContext | undefined {
		for (let i = this.#explorerRecency.length - 1; i >= 0; i--) {
			const tab = this.tabs.get(this.#explorerRecency[i]);
			if (tab?.isFileExplorer) return tab.pane;
		}
		return this.tabsArray.find((t) => t.isFileExplorer)?.pane;
	}

	get explorerRecencyOldestFirst(): string[] {
		return [...this.#explorerRecency];
	}

	get activationRecencyOldestFirst(): string[] {
		return [...this.#activationRecency];
	}

	get presentedTabs(): TabContext[] {
		const out: TabContext[] = [];
		for (const group of this.groups) {
			const tab = group.activeTabId === undefined ? undefined : this.tabs.get(group.activeTabId);
			if (tab) out.push(tab);
		}
		return out;
	}

	get presentedExplorerTabs(): TabContext[] {
		return this.presentedTabs.filter((t) => t.isFileExplorer);
	}

	get hasLiveReorder(): boolean {
		return this.#liveReorder !== null;
	}

	/** The tree and active group as they were before the running drag's first preview. */
	get liveReorderOrigin(): LiveReorderSnapshot | null {
		return this.#liveReorder;
	}

	groupForTab(tabId: string): CenterTabGroupNode | undefined {
		return findCenterTab(this.root, tabId)?.group;
	}

	groupForExplorerPane(paneId: string): CenterTabGroupNode | undefined {
		const tab = this.tabsArray.find((t) => t.isFileExplorer && t.pane?.id === paneId);
		return tab ? this.groupForTab(tab.id) : undefined;
	}

	groupForModuleInstance(instanceId: string): CenterTabGroupNode | undefined {
		const tab = this.tabsArray.find((t) => t.moduleInstance?.id === instanceId);
		return tab ? this.groupForTab(tab.id) : undefined;
	}

	measuredSize(groupId: string): { width: number; height: number } | undefined {
		void this.#measuredVersion;
		return this.#measured.get(groupId);
	}

	// Changes

	#rebuildRegistry(): void {
		const ordered: [string, TabContext][] = [];
		for (const group of traverseCenterGroups(this.root))
			for (const id of group.tabIds) {
				const tab = this.tabs.get(id);
				if (tab) ordered.push([id, tab]);
			}
		this.tabs.clear();
		for (const [id, tab] of ordered) this.tabs.set(id, tab);
	}

	#recordActivation(tabId: string | undefined): void {
		if (tabId === undefined) return;
		this.#activationRecency = [...this.#activationRecency.filter((id) => id !== tabId), tabId];
		if (this.tabs.get(tabId)?.isFileExplorer)
			this.#explorerRecency = [...this.#explorerRecency.filter((id) => id !== tabId), tabId];
	}

	#hasGroup(groupId: string): boolean {
		return this.groups.some((g) => g.id === groupId);
	}

	clear(): void {
		const group = createEmptyCenterGroup(randomId());
		this.root = group;
		this.activeGroupId = group.id;
		this.tabs.clear();
		this.#activationRecency = [];
		this.#explorerRecency = [];
		this.#liveReorder = null;
	}

	addTab(tab: TabContext, options: { groupId?: string; index?: number; activate?: boolean } = {}): void {
		if (this.tabs.has(tab.id) || findCenterTab(this.root, tab.id))
			throw new Error(`Duplicate center tab id: ${tab.id}`);
		const groupId = options.groupId ?? this.activeGroup.id;
		const group = this.groups.find((g) => g.id === groupId);
		if (!group) throw new Error(`Unknown center tab group: ${groupId}`);
		const ids = [...group.tabIds];
		const index =
			options.index === undefined ? ids.length : Math.max(0, Math.min(ids.length, Math.trunc(options.index)));
		ids.splice(index, 0, tab.id);
		const activate = options.activate !== false;
		const replacement: CenterTabGroupNode = {
			kind: 'group',
			id: group.id,
			tabIds: ids,
			activeTabId: activate ? tab.id : (group.activeTabId ?? tab.id)
		};
		const root = this.#replaceGroupNode(group.id, replacement);
		this.tabs.set(tab.id, tab);
		this.root = root;
		this.#rebuildRegistry();
		if (activate) {
			this.activeGroupId = group.id;
			this.#recordActivation(tab.id);
		} else if (tab.isFileExplorer && !this.#explorerRecency.includes(tab.id)) {
			this.#explorerRecency = [...this.#explorerRecency, tab.id];
		}
	}

	#replaceGroupNode(groupId: string, replacement: CenterTabGroupNode): CenterSplitTreeNode {
		const swap = (node: CenterSplitTreeNode): CenterSplitTreeNode => {
			if (node.kind === 'group') return node.id === groupId ? replacement : node;
			return { ...node, first: swap(node.first), second: swap(node.second) };
		};
		return normalizeCenterTree(swap(this.root), this.activeGroupId).root;
	}

	removeTab(tabId: string): TabContext | undefined {
		const tab = this.tabs.get(tabId);
		if (!tab) return undefined;
		const location = findCenterTab(this.root, tabId);
		let preferred: string | undefined;
		if (location && location.group.activeTabId === tabId) {
			for (let i = this.#activationRecency.length - 1; i >= 0; i--) {
				const id = this.#activationRecency[i];
				if (id !== tabId && location.group.tabIds.includes(id)) {
					preferred = id;
					break;
				}
			}
		}
		const closed = closeCenterTab(this.root, tabId, preferred);
		const normalized = normalizeCenterTree(closed, this.activeGroupId);
		this.root = normalized.root;
		this.activeGroupId = normalized.activeGroupId;
		this.tabs.delete(tabId);
		this.#activationRecency = this.#activationRecency.filter((id) => id !== tabId);
		this.#explorerRecency = this.#explorerRecency.filter((id) => id !== tabId);
		this.#rebuildRegistry();
		this.#recordActivation(this.activeGroup.activeTabId);
		return tab;
	}

	activateTab(tabId: string): boolean {
		const location = findCenterTab(this.root, tabId);
		if (!location || !this.tabs.has(tabId)) return false;
		if (location.groupId === this.activeGroupId && location.group.activeTabId === tabId) return false;
		if (location.group.activeTabId !== tabId)
			this.root = this.#replaceGroupNode(location.groupId, { ...location.group, tabIds: [...location.group.tabIds], activeTabId: tabId });
		this.activeGroupId = location.groupId;
		this.#recordActivation(tabId);
		return true;
	}

	activateGroup(groupId: string): boolean {
		if (groupId === this.activeGroupId) return false;
		const group = this.groups.find((g) => g.id === groupId);
		if (!group) return false;
		this.activeGroupId = groupId;
		this.#recordActivation(group.activeTabId);
		return true;
	}

	setBranchRatio(path: CenterBranchPath, ratio: number): void {
		this.root = setCenterBranchRatio(this.root, path, ratio);
	}

	reorderTab(tabId: string, toIndex: number): void {
		const location = findCenterTab(this.root, tabId);
		if (!location) return;
		this.root = reorderCenterTab(this.root, location.groupId, tabId, toIndex);
		this.#rebuildRegistry();
	}

	moveTab(tabId: string, targetGroupId: string, index?: number, options: { preserveEmptySource?: boolean } = {}): void {
		const root = moveCenterTab(this.root, tabId, targetGroupId, index, options.preserveEmptySource ?? false);
		this.root = root;
		this.activeGroupId = targetGroupId;
		this.#rebuildRegistry();
		this.#recordActivation(tabId);
	}

	canSplitGroup(groupId: string, direction: CenterSplitDirection): boolean {
		if (!this.#hasGroup(groupId)) return false;
		return canSplitCenterGroup(this.measuredSize(groupId), direction);
	}

	moveTabToNewGroup(
		tabId: string,
		targetGroupId: string,
		direction: CenterSplitDirection,
		newGroupId?: string
	): string | undefined {
		if (!this.canSplitGroup(targetGroupId, direction)) return undefined;
		const location = findCenterTab(this.root, tabId);
		if (location && location.groupId === targetGroupId && location.group.tabIds.length === 1) return undefined;
		const id = newGroupId ?? randomId();
		this.root = moveCenterTabToNewGroup(this.root, tabId, targetGroupId, id, direction);
		this.activeGroupId = id;
		this.#rebuildRegistry();
		this.#recordActivation(tabId);
		return id;
	}

	setGroupMeasuredSize(groupId: string, size: { width: number; height: number }): void {
		const width = Math.round(size.width);
		const height = Math.round(size.height);
		const current = this.#measured.get(groupId);
		if (current && current.width === width && current.height === height) return;
		this.#measured.set(groupId, { width, height });
		this.#measuredVersion++;
	}

	closeEmptyGroup(groupId: string): boolean {
		const group = this.groups.find((g) => g.id === groupId);
		if (!group || group.tabIds.length > 0 || this.root.kind === 'group') return false;
		const normalized = normalizeCenterTree(closeEmptyCenterGroup(this.root, groupId), this.activeGroupId);
		this.root = normalized.root;
		this.activeGroupId = normalized.activeGroupId;
		this.#measured.delete(groupId);
		return true;
	}

	splitGroup(groupId: string, newGroupId: string, direction: CenterSplitDirection): void {
		this.root = splitCenterGroup(this.root, groupId, createEmptyCenterGroup(newGroupId), direction, 0.5);
		this.activeGroupId = newGroupId;
	}

	#storeLiveReorder(): void {
		if (!this.#liveReorder) this.#liveReorder = { root: this.root, activeGroupId: this.activeGroupId };
	}

	previewReorderTab(tabId: string, toIndex: number): void {
		this.#storeLiveReorder();
		this.reorderTab(tabId, toIndex);
	}

	previewMoveTab(tabId: string, targetGroupId: string, index?: number): void {
		this.#storeLiveReorder();
		this.moveTab(tabId, targetGroupId, index, { preserveEmptySource: true });
	}

	commitLiveReorder(): boolean {
		if (!this.#liveReorder) return false;
		this.#liveReorder = null;
		let root = this.root;
		for (const group of traverseCenterGroups(root)) {
			if (group.tabIds.length > 0 || root.kind === 'group') continue;
			root = closeEmptyCenterGroup(root, group.id);
		}
		const normalized = normalizeCenterTree(root, this.activeGroupId);
		this.root = normalized.root;
		this.activeGroupId = normalized.activeGroupId;
		this.#rebuildRegistry();
		return true;
	}

	cancelLiveReorder(): boolean {
		const stored = this.#liveReorder;
		if (!stored) return false;
		this.root = stored.root;
		this.activeGroupId = stored.activeGroupId;
		this.#liveReorder = null;
		this.#rebuildRegistry();
		return true;
	}

	restore(snapshot: CenterSnapshot, tabs: readonly TabContext[]): void {
		const { errors } = validateCenterLayoutSnapshot(snapshot);
		if (errors.length > 0) throw new Error(errors.join('; '));
		const normalized = normalizeCenterLayoutSnapshot(snapshot);
		const given = new Map(tabs.map((t) => [t.id, t]));
		if (tabs.length !== normalized.tabs.length) throw new Error('Center tab registry does not match the snapshot');
		for (const tab of normalized.tabs)
			if (!given.has(tab.id)) throw new Error(`Missing restored center tab: ${tab.id}`);
		this.root = normalized.root;
		this.activeGroupId = normalized.activeGroupId;
		this.tabs.clear();
		for (const tab of tabs) this.tabs.set(tab.id, tab);
		this.#explorerRecency = tabs.filter((t) => t.isFileExplorer).map((t) => t.id);
		this.#activationRecency = [];
		this.#liveReorder = null;
		this.#rebuildRegistry();
		this.#recordActivation(this.activeGroup.activeTabId);
	}

	toSnapshot(): CenterSnapshot {
		return {
			version: 1,
			root: structuredClone(this.root),
			activeGroupId: this.activeGroup.id,
			tabs: this.tabsArray.map((t) => t.toCenterSnapshot())
		};
	}
}
