// A long document mounts the rows near the viewport; the others stand in with their text, and
// drawing changes nothing in the text.
import { cleanup, render } from '@testing-library/svelte';
import { afterEach, expect, it } from 'vitest';
import ScrivetEditor from './ScrivetEditor.svelte';
import { WINDOWED_SEGMENTS } from './block-window';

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
