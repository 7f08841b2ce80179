import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it } from 'vitest';
import ScrivetEditor from './ScrivetEditor.svelte';
import { blockGripLineClass } from './grip-line';

afterEach(cleanup);

describe('block rows', () => {
	it.each([
		['listItem', null, 'md-grip-text-base md-grip-leading-relaxed md-grip-nudge-3'],
		['heading', 1, 'md-grip-text-3xl md-grip-leading-relaxed md-grip-nudge-30'],
		['heading', 6, 'md-grip-text-sm md-grip-leading-relaxed md-grip-nudge-10'],
		['heading', null, 'md-grip-text-2xl md-grip-leading-relaxed md-grip-nudge-26'],
		['callout', null, 'md-grip-text-base md-grip-nudge-callout'],
		['toggle', null, 'md-grip-text-sm md-grip-nudge-toggle'],
		['bookmark', null, 'md-grip-text-sm md-grip-nudge-bookmark'],
		['table', null, 'md-grip-text-base md-grip-leading-relaxed']
	])('the grip of a %s (level %s) lines up by %s', (kind, level, want) => {
		expect(blockGripLineClass(kind, level)).toBe(want);
	});

	it('gives every block but front matter and lane wrappers a grip; nothing moves above front matter', () => {
		const { container } = render(ScrivetEditor, { value: '---\na: 1\n---\n\nfirst\n\n- one\n  - nested\n\n<columns>\n\t<column>\n\tlane\n\t</column>\n\t<column>\n\tother\n\t</column>\n</columns>\n' });
		const rows = [...container.querySelectorAll<HTMLElement>('.md-block-row')];
		expect(rows.map((r) => r.dataset.blockType)).toEqual(['paragraph', 'listItem', 'listItem', 'paragraph', 'paragraph']);
		expect(rows.every((r) => r.querySelector(':scope > .md-block-chrome [aria-label="Block actions"][aria-haspopup="menu"]'))).toBe(true);
		expect(rows[0].dataset.canMoveUp).toBeUndefined();
		expect(rows[0].dataset.canMoveDown).toBe('true');
		// Depths count from 0 at the top; the nested item is one deeper; lanes do not count.
		expect(rows.map((r) => r.getAttribute('data-dnd-tree-depth'))).toEqual(['0', '0', '1', '0', '0']);
		expect(rows.every((r) => r.getAttribute('role') === 'group')).toBe(true);
	});

	it('moves a block down with Alt+Shift+ArrowDown on its grip, and the first one not up', async () => {
		const changes: string[] = [];
		const { container } = render(ScrivetEditor, { value: 'one\n\ntwo\n', onchange: (s: string) => changes.push(s) });
		const grips = container.querySelectorAll<HTMLElement>('[aria-label="Block actions"]');
		await fireEvent.keyDown(grips[0], { key: 'ArrowUp', altKey: true, shiftKey: true });
		expect(changes).toEqual([]);
		await fireEvent.keyDown(grips[0], { key: 'ArrowDown', altKey: true, shiftKey: true });
		await waitFor(() => expect(changes.at(-1)).toBe('two\n\none\n'));
	});

	it.each([
		['a short note', 'one\n\ntwo\n', 2],
		['a long note read a screen at a time', 'a line\n\n'.repeat(2000), null]
	])("draws %s's own rows first: no empty start document is drawn and replaced", (_, value, rows) => {
		const target = document.body.appendChild(document.createElement('div'));
		const seen = new MutationObserver(() => {});
		seen.observe(target, { childList: true, subtree: true });
		const { container } = render(ScrivetEditor, { target, props: { value } });
		const removed = seen
			.takeRecords()
			.flatMap((r) => [...r.removedNodes])
			.filter((n) => n instanceof HTMLElement && (n.matches('.md-block-row') || n.querySelector('.md-block-row')));
		seen.disconnect();
		expect(removed).toEqual([]);
		const drawn = container.querySelectorAll('.md-block-row');
		if (rows !== null) expect(drawn).toHaveLength(rows);
		expect(drawn[0].textContent).toContain(value.split('\n')[0]);
	});

	it("draws the first screen's pictures against the asset base given", () => {
		const { container } = render(ScrivetEditor, { value: 'See ![logo](pic.png) here\n', options: { assetBaseUrl: 'http://assets.test/notes/' } });
		expect(container.querySelector('img')?.getAttribute('src')).toBe('http://assets.test/notes/pic.png');
	});

	it('shows only the block in a read-only note', () => {
		const { container } = render(ScrivetEditor, { value: 'one\n', readonly: true });
		expect(container.querySelector('[aria-label="Block actions"]')).toBe(null);
	});
});
