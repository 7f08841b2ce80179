import { cleanup, render } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, describe, expect, it } from 'vitest';
import ScrivetEditor from '../editor/ScrivetEditor.svelte';
import { MarkdownEditor } from '../editor/markdown-editor.svelte';
import { getDndTreeManager } from './dnd-tree-manager.svelte';
import { EDITOR_DND_ROOT_SCOPE_ID, editorDndTreeConfig, layoutDropIntent, treeDropIntent } from './drop-scope';

afterEach(cleanup);

const NOTE = 'top\n\n<columns>\n\t<column>\n\tleft\n\t</column>\n\t<column>\n\t \n\t</column>\n</columns>\n';

describe('the block tree and its drop scopes', () => {
	it('registers the document and each lane under the editor tree while they are drawn, and none read-only', () => {
		const m = getDndTreeManager();
		const { unmount } = render(ScrivetEditor, { value: NOTE });
		const [tree] = [...m.trees.values()];
		const treeId = tree.config.id;
		expect(tree.config).toMatchObject({ contentInsetLeft: 44, nestIndent: 16, outdentZone: 20, indentGuideGap: 4 });
		const scopes = m.scopesOf(treeId);
		const lanes = [...document.querySelectorAll('[data-column-lane]')].map((el) => el.getAttribute('data-column-lane'));
		expect(lanes.length).toBe(2);
		// In any order of registration: the lanes are drawn with the note's first rows.
		const byId = new Map(scopes.map((s) => [s.config.id, s.config.emptyTargetId]));
		expect([...byId.keys()].sort()).toEqual([EDITOR_DND_ROOT_SCOPE_ID, ...lanes].sort());
		expect([EDITOR_DND_ROOT_SCOPE_ID, ...lanes].map((id) => byId.get(id))).toEqual([undefined, ...lanes]);
		expect(scopes.every((s) => s.element.getAttribute('data-dnd-tree-scope') === s.config.id && s.config.sidePlacementWidth === 24)).toBe(true);
		expect(scopes.every((s) => tree?.element.contains(s.element))).toBe(true);
		unmount();
		expect(m.trees.size).toBe(0);
		expect(m.scopes.size).toBe(0);
		render(ScrivetEditor, { value: NOTE, readonly: true });
		expect(m.trees.size).toBe(0);
		expect(m.scopes.size).toBe(0);
	});

	it('gives two editors of one note their own trees, and a drag in either reorders that one', async () => {
		const m = getDndTreeManager();
		const saved: string[][] = [[], []];
		const hosts = [0, 1].map((i) => render(ScrivetEditor, { value: 'one\n\ntwo\n', onchange: (v: string) => saved[i].push(v) }).container);
		const trees = hosts.map((h) => h.querySelector<HTMLElement>('[data-dnd-tree]')!.getAttribute('data-dnd-tree'));
		expect(new Set(trees).size).toBe(2);
		expect(trees.map((id) => m.scopesOf(id!).map((s) => s.config.id))).toEqual([[EDITOR_DND_ROOT_SCOPE_ID], [EDITOR_DND_ROOT_SCOPE_ID]]);
		for (const i of [0, 1]) {
			const row = hosts[i].querySelector<HTMLElement>('[data-dnd-tree-item]')!;
			const grip = row.querySelector('.md-block-grip')!;
			const at = (y: number) => ({ button: 0, clientX: 0, clientY: y, pointerId: 1, target: grip, preventDefault() {}, stopPropagation() {} }) as unknown as PointerEvent;
			expect(m.press(at(0), row, { id: row.getAttribute('data-dnd-tree-item')!, depth: 0, dragHandle: '.md-block-grip', dragThreshold: 10 })).toBe(true);
			m.move(at(40));
			// One ghost follows the pointer, the one of the editor the drag started in.
			await tick();
			expect([document.querySelectorAll('.dnd-tree-ghost').length, hosts[i].parentElement!.querySelector('.dnd-tree-ghost') !== null]).toEqual([1, true]);
			m.release(at(40), false);
			await tick();
			expect(saved[i].at(-1)).toBe('two\n\none\n');
			expect(saved[1 - i]).toEqual(i === 0 ? [] : ['two\n\none\n']);
		}
	});

	it.each([
		[{ draggedId: 'a', targetId: 'lane', scopeId: 'lane', placement: 'inside' as const }, { kind: 'inside-lane', draggedId: 'a', laneId: 'lane' }],
		[{ draggedId: 'a', targetId: 'b', scopeId: EDITOR_DND_ROOT_SCOPE_ID, placement: 'inside' as const }, null],
		[{ draggedId: 'a', targetId: 'b', scopeId: EDITOR_DND_ROOT_SCOPE_ID, placement: 'side-before' as const }, { kind: 'side', draggedId: 'a', targetId: 'b', side: 'before', scope: { kind: 'document' } }],
		[{ draggedId: 'a', targetId: 'b', scopeId: 'lane', placement: 'side-after' as const }, { kind: 'side', draggedId: 'a', targetId: 'b', side: 'after', scope: { kind: 'lane', laneId: 'lane' } }]
	])('a layout drop %j asks for %j', (drop, intent) => {
		expect(layoutDropIntent(drop)).toEqual(intent);
	});

	it('hands drops to the column layout drop and refuses what it refuses', () => {
		const e = new MarkdownEditor();
		e.setSource(NOTE);
		const cfg = editorDndTreeConfig(e);
		const top = e.document.blocks[0].id;
		const [left, right] = e.document.blocks[1].children!;
		expect(treeDropIntent({ draggedId: top, targetId: left.children![0].id, placement: 'before', scopeId: left.id })).toEqual({ kind: 'tree', draggedId: top, targetId: left.children![0].id, placement: 'before', scope: { kind: 'lane', laneId: left.id } });
		expect(cfg.canLayoutDrop!({ draggedId: top, targetId: top, scopeId: EDITOR_DND_ROOT_SCOPE_ID, placement: 'inside' })).toBe(false);
		expect(cfg.canDrop!({ draggedId: top, targetId: top, placement: 'after' })).toBe(false);
		expect(cfg.canDrop!({ draggedId: top, targetId: left.children![0].id, placement: 'after', scopeId: left.id })).toBe(true);
		cfg.onDrop!({ draggedId: top, targetId: left.children![0].id, placement: 'after', scopeId: left.id });
		expect(e.source).toContain('\tleft\n\n\ttop\n');
		expect(e.source.startsWith('<columns>')).toBe(true);
		void right;
	});
});
