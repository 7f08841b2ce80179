// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { assignFreshIds, freshBlockId } from './ids';
import type { EditorBlock } from './types';

describe('fresh block ids', () => {
	it('never repeats, across a long note and a tree given fresh ids', () => {
		const ids = new Set(Array.from({ length: 20_000 }, freshBlockId));
		const tree = { id: 'x', children: [{ id: 'x' }, { id: 'x', children: [{ id: 'x' }] }] } as unknown as EditorBlock;
		assignFreshIds(tree);
		const treeIds = [tree.id, ...tree.children!.flatMap((c) => [c.id, ...(c.children ?? []).map((g) => g.id)])];
		for (const id of treeIds) ids.add(id);
		expect(ids.size).toBe(20_004);
		for (const id of treeIds) expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
	});
});
