// A click below the note's last block, then words typed key by key: they go into a new line after the
// block, whatever kind it is, and the block is kept as it was.
import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, beforeAll, expect, it } from 'vitest';
import EditorWithMenus from '../test-support/EditorWithMenus.svelte';
import { frames, runSteps } from './typed-keys';
import { LANE, oneRectPerRange } from '../test-support/editor-rows';

afterEach(cleanup);

beforeAll(oneRectPerRange);


// [the last block's kind, the note]
const LAST: [string, string][] = [
	['a divider', 'one\n\n---'],
	['a table of contents', '# One\n\n::toc'],
	['a code block', 'one\n\n```js\ncode\n```'],
	['a table', '| a | b |\n| --- | --- |\n| 1 | 2 |'],
	['a picture', 'one\n\n![cat](cat.png)'],
	['an HTML block', 'one\n\n<div>x</div>'],
	['a bookmark', 'one\n\n<bookmark url="https://x.example/" />'],
	['an embed', 'one\n\n![[other.md]]'],
	['a callout ending in a code block', '> [!note] Tip\n> ```\n> code\n> ```'],
	['a toggle ending in a divider', '+++ More\nbody\n\n---\n+++'],
	['a quote', '> quoted'],
	['a column layout ending in a table', LANE('left', '| a | b |\n\t| --- | --- |\n\t| 1 | 2 |')]
];

it.each(LAST)('a click below %s, then words typed', async (_kind, note) => {
	const changes: string[] = [];
	const { container } = render(EditorWithMenus, { value: `${note}\n`, onchange: (s: string) => changes.push(s) });
	const zone = await waitFor(() => {
		const z = container.querySelector<HTMLElement>('.md-tail-click-zone');
		expect(z).not.toBeNull();
		return z!;
	});
	await fireEvent.click(zone);
	await frames();
	await runSteps(['after words']);
	(document.activeElement as HTMLElement | null)?.blur();
	await waitFor(() => expect(changes.at(-1)).toBe(`${note}\n\nafter words\n`));
});
