// A long document mounts the rows near the viewport; the others stand in with their text, and
// drawing changes nothing in the text.
import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { afterEach, expect, it } from 'vitest';
import ScrivetEditor from './ScrivetEditor.svelte';
import { WINDOWED_SEGMENTS } from './block-window';
import { setCaretPlainOffset } from './plain-offsets';
import { frames, typeKeys } from './typed-keys';

afterEach(cleanup);

it('mounts the first rows of 1,000 paragraphs and keeps the text of the rest in order', () => {
	const value = Array.from({ length: 1000 }, (_, i) => `line ${i}`).join('\n\n') + '\n';
	const changes: string[] = [];
	const view = render(ScrivetEditor, { value, onchange: (s: string) => changes.push(s) });
	const rows = [...view.container.querySelectorAll('[role="textbox"]')];
	expect(rows.length).toBeGreaterThan(10);
	expect(rows.length).toBeLessThan(WINDOWED_SEGMENTS);
	expect(rows.map((r) => r.textContent)).toEqual(rows.map((_, i) => `line ${i}`));
	const standIns = [...view.container.querySelectorAll('.md-block-stand-in')].map((el) => el.textContent).join('\n');
	expect(standIns).toBe(Array.from({ length: 1000 - rows.length }, (_, i) => `line ${i + rows.length}`).join('\n'));
	expect(changes).toEqual([]);
});

it('draws a note of a few hundred rows whole', () => {
	const value = Array.from({ length: WINDOWED_SEGMENTS }, (_, i) => `line ${i}`).join('\n\n') + '\n';
	const view = render(ScrivetEditor, { value });
	expect(view.container.querySelectorAll('[role="textbox"]').length).toBe(WINDOWED_SEGMENTS);
	expect(view.container.querySelector('.md-block-stand-in')).toBeNull();
});

it('mounts only the rows in sight below what lies above the note first, and the rest of the chunk after the paint', async () => {
	// The list starts 700 px down a 768 px window: 68 px of it shows.
	const rect = Element.prototype.getBoundingClientRect;
	Element.prototype.getBoundingClientRect = function (this: Element) {
		const top = this.classList.contains('md-block-window') ? 700 : 0;
		return { top, bottom: top, left: 0, right: 0, width: 0, height: 0, x: 0, y: top, toJSON: () => ({}) } as DOMRect;
	};
	try {
		const value = Array.from({ length: 1000 }, (_, i) => `line ${i}`).join('\n\n') + '\n';
		const view = render(ScrivetEditor, { value });
		const text = () => {
			const rows = [...view.container.querySelectorAll('[role="textbox"]')].map((r) => r.textContent);
			const standIns = [...view.container.querySelectorAll('.md-block-stand-in')].map((el) => el.textContent);
			return { rows, all: [...rows, ...standIns].join('\n') };
		};
		const first = text();
		expect(first.rows).toEqual(Array.from({ length: Math.ceil(68 / 16) }, (_, i) => `line ${i}`));
		expect(first.all).toBe(Array.from({ length: 1000 }, (_, i) => `line ${i}`).join('\n'));
		await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
		await new Promise((resolve) => setTimeout(resolve, 0));
		const later = text();
		expect(later.rows.length).toBeGreaterThan(first.rows.length);
		expect(later.rows).toEqual(later.rows.map((_, i) => `line ${i}`));
		expect(later.all).toBe(first.all);
	} finally {
		Element.prototype.getBoundingClientRect = rect;
	}
});

it('keeps the stand-ins below in their box when Enter adds a row above them, and the text in order', async () => {
	const value = Array.from({ length: 1000 }, (_, i) => `line ${i}`).join('\n\n') + '\n';
	const changes: string[] = [];
	const view = render(ScrivetEditor, { value, onchange: (s: string) => changes.push(s) });
	// The rows beyond the first screen mount after its paint.
	await frames();
	await new Promise((resolve) => setTimeout(resolve, 0));
	const runs = () => [...view.container.querySelectorAll('.md-block-run')];
	const standIns = () => [...view.container.querySelectorAll('.md-block-stand-in')];
	const [run] = runs();
	expect(runs().length).toBe(1);
	expect(standIns().every((s) => s.parentElement === run)).toBe(true);
	const drawn = standIns();
	const first = view.container.querySelector<HTMLElement>('[role="textbox"]')!;
	first.focus();
	await fireEvent.focus(first);
	setCaretPlainOffset(first, 'line 0'.length);
	await frames();
	await typeKeys(['Enter', 'x']);
	expect(runs().length).toBe(1);
	expect(runs()[0]).toBe(run);
	expect(standIns().length).toBe(drawn.length);
	expect(standIns().every((s, i) => s === drawn[i])).toBe(true);
	const rows = [...view.container.querySelectorAll('[role="textbox"]')].map((r) => r.textContent!.replace(/\u200b/g, ''));
	const all = [...rows, ...standIns().map((el) => el.textContent)].join('\n');
	expect(all).toBe(['line 0', 'x', ...Array.from({ length: 999 }, (_, i) => `line ${i + 1}`)].join('\n'));
});

it('saves what is typed with Enter and Backspace in a note of 3,000 rows, the rows below moved as they are read', async () => {
	const lines = Array.from({ length: 3000 }, (_, i) => `line ${i}`);
	const value = lines.join('\n\n') + '\n';
	const changes: string[] = [];
	const view = render(ScrivetEditor, { value, onchange: (s: string) => changes.push(s) });
	await frames();
	await new Promise((resolve) => setTimeout(resolve, 0));
	const first = view.container.querySelector<HTMLElement>('[role="textbox"]')!;
	first.focus();
	await fireEvent.focus(first);
	setCaretPlainOffset(first, 'line 0'.length);
	await frames();
	await typeKeys(['a', 'Enter', 'b', 'Enter', 'x', 'Backspace', 'c', 'Enter', 'd', 'e', 'Backspace']);
	await new Promise((resolve) => setTimeout(resolve, 1100));
	expect(changes.at(-1)).toBe(['line 0a', 'b', 'c', 'd', ...lines.slice(1)].join('\n\n') + '\n');
	const rows = [...view.container.querySelectorAll('[role="textbox"]')].map((r) => r.textContent!.replace(/\u200b/g, ''));
	const standIns = [...view.container.querySelectorAll('.md-block-stand-in')].map((el) => el.textContent);
	expect([...rows, ...standIns].join('\n')).toBe(['line 0a', 'b', 'c', 'd', ...lines.slice(1)].join('\n'));
});
