import { describe, expect, it } from 'vitest';
import { editorDoc } from '../../test-support/check-edit';
import { canApplyColumnLayoutDrop } from './column-layout-drop';

const LANES = '<columns>\n\t<column>\n\tleft\n\t</column>\n\t<column>\n\tright\n\t</column>\n</columns>\n\nafter\n\n- item\n';
const ids = (source: string) => {
	const blocks = editorDoc(source).doc.blocks;
	const all = (list: typeof blocks): typeof blocks => list.flatMap((b) => [b, ...all(b.children ?? [])]);
	const by = (text: string) => all(blocks).find((b) => b.type !== 'column' && JSON.stringify(b.inlines ?? b.data).includes(text))!.id;
	return { blocks, by };
};

// A drop the hover offers is one the saved note keeps: text indented under a paragraph reads back on its own.
describe('nesting a dragged block', () => {
	it.each([
		['from a lane under a paragraph', 'left', 'after', false],
		['from a lane under a list item', 'left', 'item', true],
		['in the document under a paragraph', 'item', 'after', false]
	])('%s is offered: %s', (_name, dragged, target, offered) => {
		const { blocks, by } = ids(LANES);
		const scope = { kind: 'document' } as const;
		expect(canApplyColumnLayoutDrop(blocks, { kind: 'tree', draggedId: by(dragged), targetId: by(target), placement: 'nest', scope })).toBe(offered);
		expect(canApplyColumnLayoutDrop(blocks, { kind: 'tree', draggedId: by(dragged), targetId: by(target), placement: 'before', scope })).toBe(true);
	});
});
