// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
	canSplitCenterGroup,
	clampCenterRatioToMinimums,
	clampCenterSplitRatio,
	closeCenterTab,
	closeEmptyCenterGroup,
	findCenterTab,
	moveCenterTab,
	moveCenterTabToNewGroup,
	neighborActiveTabAfterClose,
	normalizeCenterLayoutSnapshot,
	normalizeCenterTree,
	reorderCenterTab,
	setCenterBranchRatio,
	splitCenterGroup,
	traverseCenterGroups,
	validateCenterLayoutSnapshot,
	validateCenterTree,
	type CenterSplitTreeNode,
	type CenterTabGroupNode
} from './center-layout.logic';

const g = (id: string, tabIds: string[] = [], activeTabId = tabIds[0]): CenterTabGroupNode =>
	activeTabId === undefined ? { kind: 'group', id, tabIds } : { kind: 'group', id, tabIds, activeTabId };

const h = (first: CenterSplitTreeNode, second: CenterSplitTreeNode, ratio = 0.5): CenterSplitTreeNode => ({
	kind: 'branch',
	direction: 'horizontal',
	ratio,
	first,
	second
});

describe('validateCenterTree', () => {
	const cyclic: Record<string, unknown> = { kind: 'branch', direction: 'horizontal', ratio: 0.5, first: g('a') };
	cyclic.second = cyclic;

	it.each<[string, unknown, string[]]>([
		['not an object', 3, ['root is not a center tree node', 'Center tree must contain at least one group']],
		['cycle', cyclic, ['Cycle detected at root.second']],
		['empty group id', g(''), ['root has an empty group id']],
		['duplicate group id', h(g('a'), g('a')), ['Duplicate center tab group id: a']],
		['tabIds not a list', { kind: 'group', id: 'a', tabIds: 'x' }, ['Center tab group a has invalid tabIds']],
		['empty tab id', g('a', ['', 't'], 't'), ['Center tab group a has an empty tab id']],
		['tab in two groups', h(g('a', ['t']), g('b', ['t'])), ['Duplicate center tab id: t']],
		['foreign active tab', g('a', ['t'], 'u'), ['Center tab group a has invalid active tab u']],
		['no active tab', { kind: 'group', id: 'a', tabIds: ['t'] }, ['Center tab group a has no active tab']],
		['empty group with active', { kind: 'group', id: 'a', tabIds: [], activeTabId: 't' }, ['Empty center tab group a has an active tab']],
		['unknown kind', { kind: 'leaf' }, ['root has an unknown center tree node kind', 'Center tree must contain at least one group']],
		['bad direction', { ...h(g('a'), g('b')), direction: 'diagonal' }, ['root has an invalid branch direction']],
		['non-finite ratio', h(g('a'), g('b'), Number.NaN), ['root has a non-finite branch ratio']],
		['ratio out of range', h(g('a'), h(g('b'), g('c'), 0.95)), ['root.second has an out-of-range branch ratio']]
	])('%s', (_, tree, errors) => {
		const result = validateCenterTree(tree);
		expect(result.valid).toBe(false);
		expect(result.errors).toEqual(errors);
	});

	it('accepts a tree with empty groups and ratios at the bounds', () => {
		expect(validateCenterTree(h(g('a'), h(g('b', ['t']), g('c'), 0.9), 0.1))).toEqual({ valid: true, errors: [] });
	});

	it('read-only walks ignore activity and ratio faults but not structure', () => {
		const sloppy = h({ kind: 'group', id: 'a', tabIds: ['t'] }, g('b'), 7);
		expect(traverseCenterGroups(sloppy).map((x) => x.id)).toEqual(['a', 'b']);
		expect(findCenterTab(sloppy, 't')).toMatchObject({ groupId: 'a', index: 0 });
		expect(() => traverseCenterGroups(h(g('a'), g('a')))).toThrow('Duplicate center tab group id: a');
	});
});

describe('tree operations', () => {
	it('splits by direction rule and clamps the ratio', () => {
		const root = g('a', ['t']);
		expect(splitCenterGroup(root, 'a', g('n'), 'left', 0.05)).toEqual({
			kind: 'branch',
			direction: 'horizontal',
			ratio: 0.1,
			first: g('n'),
			second: g('a', ['t'])
		});
		const below = splitCenterGroup(root, 'a', g('n'), 'below') as Extract<CenterSplitTreeNode, { kind: 'branch' }>;
		expect([below.direction, below.ratio, below.first, below.second]).toEqual(['vertical', 0.5, g('a', ['t']), g('n')]);
		expect(() => splitCenterGroup(root, 'a', g('a'), 'left')).toThrow('Duplicate center tab group id: a');
		expect(() => splitCenterGroup(root, 'x', g('n'), 'left')).toThrow('Unknown center tab group: x');
		expect(root).toEqual(g('a', ['t']));
	});

	it('sets a branch ratio by path and refuses paths through groups', () => {
		const root = h(g('a'), h(g('b'), g('c')));
		const next = setCenterBranchRatio(root, ['second'], 0.95) as any;
		expect(next.second.ratio).toBe(0.9);
		expect(next.ratio).toBe(0.5);
		expect(() => setCenterBranchRatio(root, ['first', 'first'], 0.3)).toThrow(
			'Center branch path traverses through a tab group'
		);
		expect(() => setCenterBranchRatio(root, ['first'], 0.3)).toThrow('Center branch path points to a tab group');
	});

	it('reorders within a group, clamping the index and keeping the active tab', () => {
		const root = g('a', ['1', '2', '3'], '2');
		expect(reorderCenterTab(root, 'a', '1', 99)).toEqual(g('a', ['2', '3', '1'], '2'));
		expect(reorderCenterTab(root, 'a', '3', -4)).toEqual(g('a', ['3', '1', '2'], '2'));
		expect(() => reorderCenterTab(root, 'a', '9', 0)).toThrow('Tab 9 is not in center tab group a');
		expect(() => reorderCenterTab(root, 'z', '1', 0)).toThrow('Unknown center tab group: z');
	});

	it('moving the only tab of a group prunes it and lifts the sibling', () => {
		const root = h(g('a', ['1']), h(g('b', ['2']), g('c', ['3'])));
		expect(moveCenterTab(root, '1', 'c', 0)).toEqual(h(g('b', ['2']), g('c', ['1', '3'], '1')));
		expect(moveCenterTab(root, '1', 'c', 0, true)).toEqual(h(g('a'), h(g('b', ['2']), g('c', ['1', '3'], '1'))));
	});

	it('moving the active tab out makes the first remaining tab active, not its neighbour', () => {
		const root = h(g('a', ['1', '2', '3'], '3'), g('b', ['4']));
		expect(moveCenterTab(root, '3', 'b')).toEqual(h(g('a', ['1', '2'], '1'), g('b', ['4', '3'], '3')));
		expect(() => moveCenterTab(root, '9', 'b')).toThrow('Unknown center tab: 9');
		expect(() => moveCenterTab(root, '1', 'z')).toThrow('Unknown center tab group: z');
	});

	it('a move within the same group is a reorder that keeps the active tab', () => {
		expect(moveCenterTab(g('a', ['1', '2'], '2'), '2', 'a', 0)).toEqual(g('a', ['2', '1'], '2'));
	});

	it('moving a tab into a new group keeps the emptied source', () => {
		const root = h(g('a', ['1']), g('b', ['2']));
		expect(moveCenterTabToNewGroup(root, '1', 'b', 'n', 'below')).toEqual(
			h(g('a'), { kind: 'branch', direction: 'vertical', ratio: 0.5, first: g('b', ['2']), second: g('n', ['1']) })
		);
		expect(() => moveCenterTabToNewGroup(root, '1', 'b', 'a', 'left')).toThrow('Duplicate center tab group id: a');
		expect(() => moveCenterTabToNewGroup(root, 'x', 'b', 'n', 'left')).toThrow('Unknown center tab: x');
	});

	it.each<[string[], number, string, string | undefined]>([
		[['1', '2', '3'], 1, '2', '3'],
		[['1', '2', '3'], 2, '3', '2'],
		[['1'], 0, '1', undefined]
	])('neighbour after closing index %#', (ids, index, closed, expected) => {
		expect(neighborActiveTabAfterClose(ids, index, closed)).toBe(expected);
	});

	it('closing tabs picks the preferred or neighbour tab and prunes emptied groups', () => {
		const root = h(g('a', ['1', '2', '3'], '2'), g('b', ['4']));
		expect(closeCenterTab(root, '2')).toEqual(h(g('a', ['1', '3'], '3'), g('b', ['4'])));
		expect(closeCenterTab(root, '2', '1')).toEqual(h(g('a', ['1', '3'], '1'), g('b', ['4'])));
		expect(closeCenterTab(root, '1', '3')).toEqual(h(g('a', ['2', '3'], '2'), g('b', ['4'])));
		expect(closeCenterTab(root, '4')).toEqual(g('a', ['1', '2', '3'], '2'));
		expect(closeCenterTab(root, 'nope')).toBe(root);
		expect(closeCenterTab(g('a', ['1']), '1')).toEqual(g('a'));
	});

	it('closes only empty, known, non-root-holding groups', () => {
		expect(closeEmptyCenterGroup(h(g('a'), g('b', ['1'])), 'a')).toEqual(g('b', ['1']));
		expect(closeEmptyCenterGroup(g('a'), 'a')).toEqual(g('a'));
		expect(() => closeEmptyCenterGroup(h(g('a'), g('b', ['1'])), 'b')).toThrow('Center tab group b is not empty');
		expect(() => closeEmptyCenterGroup(g('a'), 'x')).toThrow('Unknown center tab group: x');
	});

	it('normalizes active tabs, ratios and the active group', () => {
		const sloppy = h({ kind: 'group', id: 'a', tabIds: ['1'], activeTabId: 'gone' }, g('b'), 3);
		expect(normalizeCenterTree(sloppy, 'b')).toEqual({ root: h(g('a', ['1']), g('b'), 0.9), activeGroupId: 'b' });
		expect(normalizeCenterTree(sloppy, 'missing').activeGroupId).toBe('a');
	});

	it.each([
		[0.05, 0.1],
		[0.95, 0.9],
		[Number.POSITIVE_INFINITY, 0.5],
		[0.3, 0.3]
	])('clampCenterSplitRatio(%s) = %s', (input, out) => {
		expect(clampCenterSplitRatio(input)).toBe(out);
	});

	it.each<[number, number, boolean, boolean]>([
		[483, 400, false, true],
		[484, 323, true, false],
		[484, 324, true, true]
	])('split eligibility at %ix%i', (width, height, sideways, vertically) => {
		expect(canSplitCenterGroup({ width, height }, 'left')).toBe(sideways);
		expect(canSplitCenterGroup({ width, height }, 'right')).toBe(sideways);
		expect(canSplitCenterGroup({ width, height }, 'above')).toBe(vertically);
		expect(canSplitCenterGroup({ width, height }, 'below')).toBe(vertically);
	});

	it('clamps a divider ratio to the children minimums', () => {
		expect(clampCenterRatioToMinimums(0.05, 1000, 240, 240)).toBe(0.24);
		expect(clampCenterRatioToMinimums(0.99, 1000, 240, 240)).toBe(0.76);
		expect(clampCenterRatioToMinimums(0.2, 400, 240, 240)).toBe(0.5);
		expect(clampCenterRatioToMinimums(Number.NaN, 1000, 0, 0)).toBe(0.5);
		expect(clampCenterRatioToMinimums(0.3, 0, 0, 0)).toBe(0.5);
	});
});

describe('center snapshots', () => {
	const tab = (id: string) => ({ id, kind: 'explorer' });

	it('reports version, active group, and tab placement faults', () => {
		const result = validateCenterLayoutSnapshot({
			version: 2,
			root: g('a', ['1', '2']),
			activeGroupId: 'x',
			tabs: [tab('1'), tab('1'), tab('9')]
		});
		expect(result.errors).toEqual([
			'Unsupported center layout version: 2',
			'Unknown active center tab group: x',
			'Duplicate center tab snapshot id: 1',
			'Center tab snapshot 9 is not placed in the tree',
			'Center tree tab 2 has no snapshot'
		]);
	});

	it('normalization repairs activity and ratios but throws on placement faults', () => {
		const snapshot = {
			version: 1 as const,
			root: h({ kind: 'group', id: 'a', tabIds: ['1'] } as CenterTabGroupNode, g('b'), 0.01),
			activeGroupId: 'gone',
			tabs: [tab('1')]
		};
		expect(normalizeCenterLayoutSnapshot(snapshot)).toEqual({
			version: 1,
			root: h(g('a', ['1']), g('b'), 0.1),
			activeGroupId: 'a',
			tabs: [tab('1')]
		});
		expect((snapshot.root as { ratio: number }).ratio).toBe(0.01);
		expect(() => normalizeCenterLayoutSnapshot({ ...snapshot, tabs: [] })).toThrow('Center tree tab 1 has no snapshot');
	});
});
