import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it } from 'vitest';
import ScrivetEditor from './ScrivetEditor.svelte';
import { columnKeyDelta, commitColumnShares, resizeColumnPair } from '../block-specs/columns/column-resize';

afterEach(cleanup);

const near = (got: number[], want: number[]) => got.forEach((g, i) => expect(g).toBeCloseTo(want[i], 6));

describe('column resizing', () => {
	it.each([
		['a small step', [0.5, 0.5], 0, 0.02, [0.52, 0.48]],
		['fully left stops at 0.12', [0.5, 0.5], 0, -1, [0.12, 0.88]],
		['fully right stops at 0.12 from the end', [0.5, 0.5], 0, 1, [0.88, 0.12]],
		['a narrow pair stops at a third of it', [0.1, 0.2, 0.7], 0, -1, [0.1, 0.2, 0.7]],
		['a narrow pair grows to two thirds', [0.1, 0.2, 0.7], 0, 1, [0.2, 0.1, 0.7]],
		['only the pair changes', [0.25, 0.25, 0.5], 1, 0.1, [0.25, 0.35, 0.4]],
		['no pair past the last lane', [0.5, 0.5], 1, 0.1, [0.5, 0.5]]
	])('%s', (_name, shares, k, delta, want) => {
		near(resizeColumnPair(shares, k, delta), want);
	});

	it('raises each share to 0.01 and makes them sum to 1 on commit; arrows step by 0.02', () => {
		near(commitColumnShares([0, 0.5, 0.5]), [0.01 / 1.01, 0.5 / 1.01, 0.5 / 1.01]);
		expect([columnKeyDelta('ArrowLeft'), columnKeyDelta('ArrowRight'), columnKeyDelta('ArrowUp')]).toEqual([-0.02, 0.02, 0]);
	});

	it('ArrowRight on the handle writes the new widths; the lanes show their blocks', async () => {
		const value = '<columns>\n\t<column width="0.5">\n\tleft\n\t</column>\n\t<column width="0.5">\n\tright\n\t</column>\n</columns>\n';
		const changes: string[] = [];
		const { getByRole, getAllByRole } = render(ScrivetEditor, { value, onchange: (s: string) => changes.push(s) });
		expect(getAllByRole('textbox', { name: 'Paragraph' }).map((t) => t.textContent)).toEqual(['left', 'right']);
		const handle = getByRole('separator', { name: 'Resize columns' });
		expect(handle.getAttribute('aria-valuenow')).toBe('50');
		await fireEvent.keyDown(handle, { key: 'ArrowRight' });
		await waitFor(() => expect(changes.at(-1)).toBe(value.replace('width="0.5"', 'width="0.52"').replace('width="0.5"', 'width="0.48"')));
		await waitFor(() => expect(getByRole('separator', { name: 'Resize columns' }).getAttribute('aria-valuenow')).toBe('52'));
	});

	it('makes the document body and each lane a drop scope; a read-only note has none', async () => {
		const value = '<columns>\n\t<column>\n\tleft\n\t</column>\n\t<column>\n\tright\n\t</column>\n</columns>\n';
		const { container, rerender } = render(ScrivetEditor, { value });
		const scopes = [...container.querySelectorAll('[data-dnd-tree-scope]')];
		const lanes = [...container.querySelectorAll('[data-column-lane]')];
		expect(scopes.map((s) => s.getAttribute('data-dnd-tree-scope'))).toEqual(['md-editor-document-root', ...lanes.map((l) => l.getAttribute('data-column-lane'))]);
		expect(lanes.map((l) => [l.getAttribute('data-dnd-empty-target'), l.getAttribute('data-dnd-side-placement')])).toEqual(lanes.map((l) => [l.getAttribute('data-column-lane'), 'true']));
		expect(scopes[0].hasAttribute('data-dnd-empty-target')).toBe(false);
		await rerender({ value, readonly: true });
		expect(container.querySelector('[data-dnd-tree-scope]')).toBe(null);
	});
});
