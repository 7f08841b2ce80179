// The center split tree: data model, invariants and pure operations. Nothing here changes
// its input; every operation answers a new tree.

export const CENTER_LAYOUT_SNAPSHOT_VERSION = 1;
export const CENTER_SPLIT_RATIO_MIN = 0.1;
export const CENTER_SPLIT_RATIO_MAX = 0.9;
export const CENTER_GROUP_MIN_WIDTH = 240;
export const CENTER_GROUP_MIN_HEIGHT = 160;
export const CENTER_SPLIT_DIVIDER_SIZE = 4;

export interface CenterTabGroupNode {
	kind: 'group';
	id: string;
	tabIds: string[];
	activeTabId?: string;
}

export interface CenterSplitBranchNode {
	kind: 'branch';
	direction: 'horizontal' | 'vertical';
	ratio: number;
	first: CenterSplitTreeNode;
	second: CenterSplitTreeNode;
}

export type CenterSplitTreeNode = CenterTabGroupNode | CenterSplitBranchNode;
export type CenterSplitDirection = 'left' | 'right' | 'above' | 'below';
export type CenterBranchStep = 'first' | 'second';
export type CenterBranchPath = CenterBranchStep[];

export interface CenterTabLocation {
	group: CenterTabGroupNode;
	groupId: string;
	index: number;
}

export interface CenterTreeValidationResult {
	valid: boolean;
	errors: string[];
}

export interface CenterNodeMinimumSize {
	width: number;
	height: number;
}

/** The persisted shape of the center; `tabs` holds one snapshot per tab, registry order. */
export interface CenterLayoutSnapshotV1<Tab extends { id: string } = CenterTabSnapshotLike> {
	version: 1;
	root: CenterSplitTreeNode;
	activeGroupId: string;
	tabs: Tab[];
}

export interface CenterTabSnapshotLike {
	id: string;
	[key: string]: unknown;
}

function isObject(value: unknown): value is Record<string, unknown> {
	return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function pathText(steps: readonly string[]): string {
	return 'root' + steps.map((s) => '.' + s).join('');
}

export function validateCenterTree(root: unknown): CenterTreeValidationResult {
	const errors: string[] = [];
	const seen = new Set<object>();
	const groupIds = new Set<string>();
	const tabIds = new Set<string>();
	let groups = 0;

	const visit = (node: unknown, steps: string[]) => {
		const at = pathText(steps);
		if (!isObject(node)) {
			errors.push(`${at} is not a center tree node`);
			return;
		}
		if (seen.has(node)) {
			errors.push(`Cycle detected at ${at}`);
			return;
		}
		seen.add(node);
		if (node.kind === 'group') {
			groups++;
			const id = typeof node.id === 'string' ? node.id : '';
			if (id === '') errors.push(`${at} has an empty group id`);
			else if (groupIds.has(id)) errors.push(`Duplicate center tab group id: ${id}`);
			else groupIds.add(id);
			const ids = node.tabIds;
			if (!Array.isArray(ids)) {
				errors.push(`Center tab group ${id} has invalid tabIds`);
				return;
			}
			const own: string[] = [];
			for (const tabId of ids) {
				if (typeof tabId !== 'string' || tabId === '') {
					errors.push(`Center tab group ${id} has an empty tab id`);
					continue;
				}
				if (tabIds.has(tabId)) errors.push(`Duplicate center tab id: ${tabId}`);
				else tabIds.add(tabId);
				own.push(tabId);
			}
			const active = node.activeTabId;
			if (active !== undefined && active !== null) {
				if (ids.length === 0) errors.push(`Empty center tab group ${id} has an active tab`);
				else if (typeof active !== 'string' || !own.includes(active))
					errors.push(`Center tab group ${id} has invalid active tab ${String(active)}`);
			} else if (ids.length > 0) {
				errors.push(`Center tab group ${id} has no active tab`);
			}
			return;
		}
		if (node.kind !== 'branch') {
			errors.push(`${at} has an unknown center tree node kind`);
			return;
		}
		if (node.direction !== 'horizontal' && node.direction !== 'vertical')
			errors.push(`${at} has an invalid branch direction`);
		if (typeof node.ratio !== 'number' || !Number.isFinite(node.ratio))
			errors.push(`${at} has a non-finite branch ratio`);
		else if (node.ratio < CENTER_SPLIT_RATIO_MIN || node.ratio > CENTER_SPLIT_RATIO_MAX)
			errors.push(`${at} has an out-of-range branch ratio`);
		visit(node.first, [...steps, 'first']);
		visit(node.second, [...steps, 'second']);
	};

	visit(root, []);
	if (groups === 0) errors.push('Center tree must contain at least one group');
	return { valid: errors.length === 0, errors };
}

export function assertValidCenterTree(root: unknown): asserts root is CenterSplitTreeNode {
	const { errors } = validateCenterTree(root);
	if (errors.length > 0) throw new Error(errors.join('; '));
}

const STRUCTURAL_IGNORED = ['invalid active tab', 'has no active tab', 'has an active tab', 'branch ratio'];

/** The validation used by read-only walks: activity and ratios are not its concern. */
function assertStructuralCenterTree(root: unknown): asserts root is CenterSplitTreeNode {
	const errors = validateCenterTree(root).errors.filter((e) => !STRUCTURAL_IGNORED.some((s) => e.includes(s)));
	if (errors.length > 0) throw new Error(errors.join('; '));
}

export function createEmptyCenterGroup(id: string): CenterTabGroupNode {
	return { kind: 'group', id, tabIds: [] };
}

function groupsOf(node: CenterSplitTreeNode, out: CenterTabGroupNode[]): CenterTabGroupNode[] {
	if (node.kind === 'group') out.push(node);
	else {
		groupsOf(node.first, out);
		groupsOf(node.second, out);
	}
	return out;
}

export function traverseCenterGroups(root: CenterSplitTreeNode): CenterTabGroupNode[] {
	assertStructuralCenterTree(root);
	return groupsOf(root, []);
}

export function findCenterGroup(root: CenterSplitTreeNode, groupId: string): CenterTabGroupNode | undefined {
	return traverseCenterGroups(root).find((g) => g.id === groupId);
}

export function findCenterTab(root: CenterSplitTreeNode, tabId: string): CenterTabLocation | undefined {
	for (const group of traverseCenterGroups(root)) {
		const index = group.tabIds.indexOf(tabId);
		if (index >= 0) return { group, groupId: group.id, index };
	}
	return undefined;
}

export function clampCenterSplitRatio(ratio: number): number {
	if (!Number.isFinite(ratio)) return 0.5;
	return Math.min(CENTER_SPLIT_RATIO_MAX, Math.max(CENTER_SPLIT_RATIO_MIN, ratio));
}

function copyGroup(group: CenterTabGroupNode, patch: Partial<CenterTabGroupNode> = {}): CenterTabGroupNode {
	const next: CenterTabGroupNode = { kind: 'group', id: group.id, tabIds: [...group.tabIds] };
	if (group.activeTabId !== undefined) next.activeTabId = group.activeTabId;
	Object.assign(next, patch);
	if (next.activeTabId === undefined) delete next.activeTabId;
	return next;
}

/** Rebuilds the tree with `fn` applied to every group (a fresh copy of each node). */
function mapGroups(
	node: CenterSplitTreeNode,
	fn: (group: CenterTabGroupNode) => CenterSplitTreeNode
): CenterSplitTreeNode {
	if (node.kind === 'group') return fn(node);
	return {
		kind: 'branch',
		direction: node.direction,
		ratio: node.ratio,
		first: mapGroups(node.first, fn),
		second: mapGroups(node.second, fn)
	};
}

function hasGroup(root: CenterSplitTreeNode, groupId: string): boolean {
	return groupsOf(root, []).some((g) => g.id === groupId);
}

function swapGroup(
	root: CenterSplitTreeNode,
	groupId: string,
	replace: (group: CenterTabGroupNode) => CenterSplitTreeNode
): CenterSplitTreeNode {
	let done = false;
	return mapGroups(root, (g) => {
		if (done || g.id !== groupId) return copyGroup(g);
		done = true;
		return replace(g);
	});
}

export function replaceCenterGroup(
	root: CenterSplitTreeNode,
	groupId: string,
	replacement: CenterSplitTreeNode
): CenterSplitTreeNode {
	assertStructuralCenterTree(root);
	assertStructuralCenterTree(replacement);
	if (!hasGroup(root, groupId)) throw new Error(`Unknown center tab group: ${groupId}`);
	const next = swapGroup(root, groupId, () => structuredClone(replacement));
	assertValidCenterTree(next);
	return next;
}

function splitNode(
	target: CenterSplitTreeNode,
	newGroup: CenterSplitTreeNode,
	direction: CenterSplitDirection,
	ratio: number
): CenterSplitBranchNode {
	const newFirst = direction === 'left' || direction === 'above';
	return {
		kind: 'branch',
		direction: direction === 'left' || direction === 'right' ? 'horizontal' : 'vertical',
		ratio: clampCenterSplitRatio(ratio),
		first: newFirst ? newGroup : target,
		second: newFirst ? target : newGroup
	};
}

export function splitCenterGroup(
	root: CenterSplitTreeNode,
	targetGroupId: string,
	newGroup: CenterTabGroupNode,
	direction: CenterSplitDirection,
	ratio = 0.5
): CenterSplitTreeNode {
	assertValidCenterTree(root);
	if (hasGroup(root, newGroup.id)) throw new Error(`Duplicate center tab group id: ${newGroup.id}`);
	if (!hasGroup(root, targetGroupId)) throw new Error(`Unknown center tab group: ${targetGroupId}`);
	const next = swapGroup(root, targetGroupId, (g) => splitNode(copyGroup(g), copyGroup(newGroup), direction, ratio));
	assertValidCenterTree(next);
	return next;
}

export function setCenterBranchRatio(
	root: CenterSplitTreeNode,
	path: CenterBranchPath,
	ratio: number
): CenterSplitTreeNode {
	assertValidCenterTree(root);
	const next = structuredClone(root);
	let node: CenterSplitTreeNode = next;
	for (const step of path) {
		if (node.kind === 'group') throw new Error('Center branch path traverses through a tab group');
		node = node[step];
	}
	if (node.kind === 'group') throw new Error('Center branch path points to a tab group');
	node.ratio = clampCenterSplitRatio(ratio);
	assertValidCenterTree(next);
	return next;
}

export function reorderCenterTab(
	root: CenterSplitTreeNode,
	groupId: string,
	tabId: string,
	targetIndex: number
): CenterSplitTreeNode {
	assertValidCenterTree(root);
	const group = groupsOf(root, []).find((g) => g.id === groupId);
	if (!group) throw new Error(`Unknown center tab group: ${groupId}`);
	if (!group.tabIds.includes(tabId)) throw new Error(`Tab ${tabId} is not in center tab group ${groupId}`);
	return swapGroup(root, groupId, (g) => {
		const ids = g.tabIds.filter((id) => id !== tabId);
		ids.splice(clampIndex(targetIndex, ids.length), 0, tabId);
		return copyGroup(g, { tabIds: ids });
	});
}

function clampIndex(index: number | undefined, length: number): number {
	if (index === undefined || !Number.isFinite(index)) return length;
	return Math.max(0, Math.min(length, Math.trunc(index)));
}

/** Removes a group by lifting its sibling into the parent's place; a root group stays. */
function pruneGroup(root: CenterSplitTreeNode, groupId: string): CenterSplitTreeNode {
	if (root.kind === 'group') return root;
	const walk = (node: CenterSplitTreeNode): CenterSplitTreeNode => {
		if (node.kind === 'group') return node;
		if (node.first.kind === 'group' && node.first.id === groupId) return walk(node.second);
		if (node.second.kind === 'group' && node.second.id === groupId) return walk(node.first);
		return { ...node, first: walk(node.first), second: walk(node.second) };
	};
	return walk(root);
}

function removeFromSource(group: CenterTabGroupNode, tabId: string): CenterTabGroupNode {
	const ids = group.tabIds.filter((id) => id !== tabId);
	const active = group.activeTabId === tabId ? ids[0] : group.activeTabId;
	return copyGroup(group, { tabIds: ids, activeTabId: active });
}

export function moveCenterTab(
	root: CenterSplitTreeNode,
	tabId: string,
	targetGroupId: string,
	index?: number,
	preserveEmptySource = false
): CenterSplitTreeNode {
	assertValidCenterTree(root);
	const location = findCenterTab(root, tabId);
	if (!location) throw new Error(`Unknown center tab: ${tabId}`);
	if (!hasGroup(root, targetGroupId)) throw new Error(`Unknown center tab group: ${targetGroupId}`);
	if (location.groupId === targetGroupId) {
		const next = reorderCenterTab(root, targetGroupId, tabId, index ?? Number.POSITIVE_INFINITY);
		return normalizeCenterTree(next, targetGroupId).root;
	}
	let next = mapGroups(root, (g) => {
		if (g.id === location.groupId) return removeFromSource(g, tabId);
		if (g.id === targetGroupId) {
			const ids = [...g.tabIds];
			ids.splice(clampIndex(index, ids.length), 0, tabId);
			return copyGroup(g, { tabIds: ids, activeTabId: tabId });
		}
		return copyGroup(g);
	});
	if (location.group.tabIds.length === 1 && !preserveEmptySource) next = pruneGroup(next, location.groupId);
	return normalizeCenterTree(next, targetGroupId).root;
}

export function moveCenterTabToNewGroup(
	root: CenterSplitTreeNode,
	tabId: string,
	targetGroupId: string,
	newGroupId: string,
	direction: CenterSplitDirection
): CenterSplitTreeNode {
	assertValidCenterTree(root);
	const location = findCenterTab(root, tabId);
	if (!location) throw new Error(`Unknown center tab: ${tabId}`);
	if (hasGroup(root, newGroupId)) throw new Error(`Duplicate center tab group id: ${newGroupId}`);
	if (!hasGroup(root, targetGroupId)) throw new Error(`Unknown center tab group: ${targetGroupId}`);
	const newGroup: CenterTabGroupNode = { kind: 'group', id: newGroupId, tabIds: [tabId], activeTabId: tabId };
	const next = mapGroups(root, (g) => {
		const own = g.id === location.groupId ? removeFromSource(g, tabId) : copyGroup(g);
		return g.id === targetGroupId ? splitNode(own, newGroup, direction, 0.5) : own;
	});
	return normalizeCenterTree(next, newGroupId).root;
}

export function neighborActiveTabAfterClose(
	tabIds: readonly string[],
	closedIndex: number,
	closedTabId: string
): string | undefined {
	const rest = tabIds.filter((id) => id !== closedTabId);
	if (rest.length === 0) return undefined;
	return rest[Math.min(Math.max(closedIndex, 0), rest.length - 1)];
}

export function closeCenterTab(
	root: CenterSplitTreeNode,
	tabId: string,
	preferredNextActiveTabId?: string
): CenterSplitTreeNode {
	assertValidCenterTree(root);
	const location = findCenterTab(root, tabId);
	if (!location) return root;
	const group = location.group;
	let next = swapGroup(root, location.groupId, (g) => {
		const ids = g.tabIds.filter((id) => id !== tabId);
		let active = g.activeTabId;
		if (active === tabId) {
			active =
				preferredNextActiveTabId !== undefined && ids.includes(preferredNextActiveTabId)
					? preferredNextActiveTabId
					: neighborActiveTabAfterClose(g.tabIds, location.index, tabId);
		}
		return copyGroup(g, { tabIds: ids, activeTabId: active });
	});
	if (group.tabIds.length === 1) next = pruneGroup(next, location.groupId);
	return normalizeCenterTree(next).root;
}

export function closeEmptyCenterGroup(root: CenterSplitTreeNode, groupId: string): CenterSplitTreeNode {
	assertValidCenterTree(root);
	const group = groupsOf(root, []).find((g) => g.id === groupId);
	if (!group) throw new Error(`Unknown center tab group: ${groupId}`);
	if (group.tabIds.length > 0) throw new Error(`Center tab group ${groupId} is not empty`);
	return pruneGroup(structuredClone(root), groupId);
}

export function normalizeCenterTree(
	root: CenterSplitTreeNode,
	preferredActiveGroupId?: string
): { root: CenterSplitTreeNode; activeGroupId: string } {
	assertStructuralCenterTree(root);
	const fix = (node: CenterSplitTreeNode): CenterSplitTreeNode => {
		if (node.kind === 'group') {
			const ids = [...node.tabIds];
			let active: string | undefined;
			if (ids.length > 0)
				active = node.activeTabId !== undefined && ids.includes(node.activeTabId) ? node.activeTabId : ids[0];
			const group: CenterTabGroupNode = { kind: 'group', id: node.id, tabIds: ids };
			if (active !== undefined) group.activeTabId = active;
			return group;
		}
		return {
			kind: 'branch',
			direction: node.direction,
			ratio: clampCenterSplitRatio(node.ratio),
			first: fix(node.first),
			second: fix(node.second)
		};
	};
	const next = fix(root);
	const groups = groupsOf(next, []);
	const activeGroupId =
		preferredActiveGroupId !== undefined && groups.some((g) => g.id === preferredActiveGroupId)
			? preferredActiveGroupId
			: groups[0].id;
	assertValidCenterTree(next);
	return { root: next, activeGroupId };
}

export function validateCenterLayoutSnapshot(snapshot: unknown): CenterTreeValidationResult {
	if (!isObject(snapshot)) return { valid: false, errors: ['Center layout snapshot is not an object'] };
	const errors = [...validateCenterTree(snapshot.root).errors];
	if (snapshot.version !== CENTER_LAYOUT_SNAPSHOT_VERSION)
		errors.push(`Unsupported center layout version: ${String(snapshot.version)}`);
	const treeTabs = new Set<string>();
	const groupIds = new Set<string>();
	if (isObject(snapshot.root) && errors.length === 0) {
		for (const g of groupsOf(snapshot.root as unknown as CenterSplitTreeNode, [])) {
			groupIds.add(g.id);
			for (const id of g.tabIds) treeTabs.add(id);
		}
	} else {
		collectLoose(snapshot.root, groupIds, treeTabs, new Set());
	}
	if (typeof snapshot.activeGroupId !== 'string' || !groupIds.has(snapshot.activeGroupId))
		errors.push(`Unknown active center tab group: ${String(snapshot.activeGroupId)}`);
	const tabs = Array.isArray(snapshot.tabs) ? snapshot.tabs : [];
	if (!Array.isArray(snapshot.tabs)) errors.push('Center layout snapshot tabs must be a list');
	const snapIds = new Set<string>();
	for (const tab of tabs) {
		const id = isObject(tab) && typeof tab.id === 'string' ? tab.id : String(isObject(tab) ? tab.id : tab);
		if (snapIds.has(id)) errors.push(`Duplicate center tab snapshot id: ${id}`);
		snapIds.add(id);
		if (!treeTabs.has(id)) errors.push(`Center tab snapshot ${id} is not placed in the tree`);
	}
	for (const id of treeTabs) if (!snapIds.has(id)) errors.push(`Center tree tab ${id} has no snapshot`);
	return { valid: errors.length === 0, errors };
}

/** Collects ids from a tree that failed validation, guarding against cycles. */
function collectLoose(node: unknown, groups: Set<string>, tabs: Set<string>, seen: Set<object>): void {
	if (!isObject(node) || seen.has(node)) return;
	seen.add(node);
	if (node.kind === 'group') {
		if (typeof node.id === 'string') groups.add(node.id);
		if (Array.isArray(node.tabIds)) for (const id of node.tabIds) if (typeof id === 'string') tabs.add(id);
	} else {
		collectLoose(node.first, groups, tabs, seen);
		collectLoose(node.second, groups, tabs, seen);
	}
}

export function isCenterLayoutSnapshot(value: unknown): value is CenterLayoutSnapshotV1 {
	return (
		isObject(value) &&
		value.version === CENTER_LAYOUT_SNAPSHOT_VERSION &&
		'root' in value &&
		Array.isArray(value.tabs) &&
		typeof value.activeGroupId === 'string'
	);
}

export function normalizeCenterLayoutSnapshot<Tab extends { id: string }>(
	snapshot: CenterLayoutSnapshotV1<Tab>
): CenterLayoutSnapshotV1<Tab> {
	const copy = structuredClone(snapshot);
	const { root, activeGroupId } = normalizeCenterTree(copy.root, copy.activeGroupId);
	const next = { ...copy, version: 1 as const, root, activeGroupId };
	const { errors } = validateCenterLayoutSnapshot(next);
	if (errors.length > 0) throw new Error(errors.join('; '));
	return next;
}

/** Smallest size a node can be drawn at: groups' minimums plus the dividers between them. */
export function getCenterNodeMinimumSize(node: CenterSplitTreeNode): CenterNodeMinimumSize {
	if (node.kind === 'group') return { width: CENTER_GROUP_MIN_WIDTH, height: CENTER_GROUP_MIN_HEIGHT };
	const a = getCenterNodeMinimumSize(node.first);
	const b = getCenterNodeMinimumSize(node.second);
	if (node.direction === 'horizontal')
		return { width: a.width + b.width + CENTER_SPLIT_DIVIDER_SIZE, height: Math.max(a.height, b.height) };
	return { width: Math.max(a.width, b.width), height: a.height + b.height + CENTER_SPLIT_DIVIDER_SIZE };
}

export function canSplitCenterGroup(
	size: { width: number; height: number } | undefined,
	direction: CenterSplitDirection
): boolean {
	if (!size) return true;
	if (direction === 'left' || direction === 'right')
		return size.width >= 2 * CENTER_GROUP_MIN_WIDTH + CENTER_SPLIT_DIVIDER_SIZE;
	return size.height >= 2 * CENTER_GROUP_MIN_HEIGHT + CENTER_SPLIT_DIVIDER_SIZE;
}

export function clampCenterRatioToMinimums(
	ratio: number,
	availableLength: number,
	firstMinimum: number,
	secondMinimum: number
): number {
	if (!Number.isFinite(ratio) || availableLength <= 0) return 0.5;
	const lower = Math.min(0.5, firstMinimum / availableLength);
	const upper = Math.max(0.5, 1 - secondMinimum / availableLength);
	if (lower > upper) return 0.5;
	return Math.min(upper, Math.max(lower, ratio));
}
