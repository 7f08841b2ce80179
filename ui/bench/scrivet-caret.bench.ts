// Caret stops and the vertical selection's highlight on a 10,000-block note, against a 16 ms frame.
import { afterAll, bench, describe } from 'vitest';
import { MarkdownEditor } from '../packages/scrivet/src/editor/markdown-editor.svelte';
import { FocusCoordinator } from '../packages/scrivet/src/editor/focus-coordinator.svelte';
import { buildCaretStops, verticalHighlightForAddress } from '../packages/scrivet/src/editor/caret-stops';

const group = (i: number) =>
	[`## Section ${i}`, `Paragraph ${i} with *some* text`, `- item ${i}\n- [ ] task ${i}`, `| a | b |\n| --- | --- |\n| ${i} | x |`, `> quoted ${i}`, `> [!note] Callout ${i}\n> inside`, `+++ Toggle ${i}\nhidden ${i}\n+++`].join('\n\n');
const note = Array.from({ length: 1_250 }, (_, i) => group(i)).join('\n\n') + '\n';

const focus = new FocusCoordinator((sel) => void (editor.documentSelection = sel));
const editor = new MarkdownEditor(focus);
focus.attach(editor);
editor.setSource(note);
const blocks = editor.document.blocks;
const middle = blocks[Math.floor(blocks.length / 2)];
const stops = buildCaretStops(blocks);

const times = new Map<string, number[]>();
const timed = (name: string, fn: () => void) => () => {
	const t0 = performance.now();
	fn();
	(times.get(name) ?? times.set(name, []).get(name)!).push(performance.now() - t0);
};
afterAll(() => {
	for (const [name, ms] of times) {
		const median = [...ms].sort((a, b) => a - b)[Math.floor(ms.length / 2)];
		console.log(`  ${name.padEnd(52)} median ${median.toFixed(3).padStart(8)} ms  goal 16 ms  ${median <= 16 ? 'meets' : 'misses'}`);
	}
});

describe(`caret stops, ${blocks.length.toLocaleString('en')} top-level blocks (${stops.length.toLocaleString('en')} stops)`, () => {
	bench('buildCaretStops', timed('buildCaretStops', () => void buildCaretStops(blocks)), { iterations: 30 });
	bench(
		'highlight of one row in a 3-row Shift selection',
		timed('highlight of one row', () => {
			const i = stops.findIndex((s) => s.blockId === middle.id);
			void verticalHighlightForAddress(stops, { blockId: stops[i + 1].blockId, cell: stops[i + 1].cell }, 10, { blockId: middle.id, plain: 2 }, { blockId: stops[i + 2].blockId, plain: 1 });
		}),
		{ iterations: 200 }
	);
	bench(
		'ArrowDown across a block (stops built, caret moved)',
		timed('ArrowDown across a block', () => void focus.navigateVerticalCaret({ blockId: middle.id, plainCaret: 0, direction: 'down', shiftKey: false, visualColumnX: null, columnIndex: 0 })),
		{ iterations: 30 }
	);
});
