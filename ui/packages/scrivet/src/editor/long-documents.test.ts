// A long document draws its first rows at once and the rest over the next frames, without
// changing its text.
import { cleanup, render, waitFor } from '@testing-library/svelte';
import { afterEach, expect, it } from 'vitest';
import ScrivetEditor from './ScrivetEditor.svelte';
import { FIRST_DRAWN_SEGMENTS } from './block-segments';

afterEach(cleanup);

it('draws the first rows of 1,000 paragraphs at once, then all of them in order', async () => {
	const value = Array.from({ length: 1000 }, (_, i) => `line ${i}`).join('\n\n') + '\n';
	const changes: string[] = [];
	const view = render(ScrivetEditor, { value, onchange: (s: string) => changes.push(s) });
	const rows = () => view.container.querySelectorAll('[role="textbox"]');
	expect(rows().length).toBe(FIRST_DRAWN_SEGMENTS);
	expect(rows()[0].textContent).toBe('line 0');
	// Each row carries its grip and chrome; jsdom's insertion cost grows with the rows already there,
	// so drawing all 1,000 takes seconds here (a browser draws them within a few frames).
	await waitFor(() => expect(rows().length).toBe(1000), { timeout: 45_000 });
	expect([...rows()].every((row, i) => row.textContent === `line ${i}`)).toBe(true);

	// Drawing the rest changes nothing in the text.
	expect(changes).toEqual([]);
}, 60_000);
