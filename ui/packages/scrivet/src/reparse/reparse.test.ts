// @vitest-environment node
import { describe, expect, it } from 'vitest';
import fc from 'fast-check';
import { ReparseCoordinator, readDocument, stepWarnings } from './coordinator';
import { reconcileBlockIds, tryRemapBlockIdAfterReparse } from './reconcile';
import { movedOnly, shiftBlock, shiftBlockQuick, tryIncrementalReparse } from './incremental';
import { findBlockLocation } from '../model/tree';
import type { EditorBlock } from '../model/types';
import { normalizeEmptySource } from '../model/empty';
import { spliceBetween } from '../model/moves';
import { placeFreeAt } from '../model/moved-list';
import { blockSegments, keptSegmentEnds } from '../editor/block-segments';

const ids = (bs: EditorBlock[]) => bs.map((b) => b.id);
const strip = (b: EditorBlock): unknown => ({ type: b.type, range: b.sourceRange, data: b.data, inlines: b.inlines, children: b.children?.map(strip) });

function session(src: string) {
	const c = new ReparseCoordinator();
	const doc = c.reparse(src);
	return { c, doc };
}

describe('block identity', () => {
	it('keeps a paragraph id while its text changes completely', () => {
		const { c, doc } = session('# H\n\nhello\n');
		const next = c.reparse('# H\n\ntotally different words\n');
		expect(ids(next.blocks)).toEqual(ids(doc.blocks));
		expect(doc.blocks[0].id).toMatch(/^[0-9a-f-]{36}$/);
	});

	it('gives an inserted paragraph the old id at that start, and the moved one a fresh id', () => {
		const { c, doc } = session('para\n');
		const next = c.reparse(' \n\npara\n');
		expect(next.blocks[0].id).toBe(doc.blocks[0].id);
		expect(next.blocks[1].id).not.toBe(doc.blocks[0].id);
	});

	it('follows an unchanged heading moved below another block', () => {
		const { c, doc } = session('# Moving\n\nstay here\n');
		const next = c.reparse('stay here\n\n# Moving\n');
		expect(next.blocks[1].id).toBe(doc.blocks[0].id);
		expect(next.blocks[0].id).toBe(doc.blocks[1].id);
	});

	it('keeps the id of an emptied list item that becomes a paragraph, moved or not', () => {
		const { c, doc } = session('- \n');
		expect(doc.blocks[0].type).toBe('listItem');
		const same = c.reparse(' \n');
		expect(same.blocks[0].id).toBe(doc.blocks[0].id);
		const s2 = session('- a\n- \n');
		const moved = s2.c.reparse('- a\n\n\n \n');
		expect(moved.blocks[1].type).toBe('paragraph');
		expect(moved.blocks[1].id).toBe(s2.doc.blocks[1].id);
	});

	it('gives a rewritten block a new id and remaps a caret by fingerprint or clears it', () => {
		const prev = readDocument('# alpha beta gamma delta epsilon zeta eta theta\n').blocks;
		const prevR = reconcileBlockIds([], prev);
		const next = reconcileBlockIds(prevR, readDocument('x\n\n# alpha beta gamma delta epsilon zeta eta theta\n').blocks);
		expect(tryRemapBlockIdAfterReparse(prevR, next, prevR[0].id)).toBe(next[1].id);
		const gone = reconcileBlockIds(prevR, readDocument('- q\n').blocks);
		expect(gone[0].id).not.toBe(prevR[0].id);
		expect(tryRemapBlockIdAfterReparse(prevR, gone, prevR[0].id)).toBeNull();
	});

	it('yields the canonical empty document when all text is deleted', () => {
		const { c } = session('abc\n');
		const next = c.reparse('');
		expect(next.source).toBe(' ');
		expect(next.blocks.map((b) => b.type)).toEqual(['paragraph']);
	});

	it('prunes the dirty set to blocks still present', () => {
		const { c, doc } = session('a\n\nb\n');
		c.markDirtyByBlockIndices([0, 1, 7]);
		expect(c.dirtyBlockIds.sort()).toEqual(ids(doc.blocks).sort());
		c.reparse('a\n');
		expect(c.dirtyBlockIds).toEqual([doc.blocks[0].id]);
	});

	it('keeps the dirty set to top-level blocks after edits of a long note whose block index is known', () => {
		const paras = Array.from({ length: 3000 }, (_, i) => `p${i}`);
		const text = (ps: string[]) => ps.join('\n\n') + '\n';
		const { c, doc } = session(text(['- item', ...paras]));
		const topIds = (d: { blocks: EditorBlock[] }) => new Set(d.blocks.map((b) => b.id));
		let current = doc;
		let ps = ['- item', ...paras];
		// Each edit, with the dirty set it should leave: the old one less the ids no longer at the top level.
		const edits: [string, (ps: string[]) => string[]][] = [
			['a paragraph typed above every dirty block', (p) => [p[0], 'new', ...p.slice(1)]],
			['a dirty paragraph deleted', (p) => [...p.slice(0, 3), ...p.slice(4)]],
			['a dirty paragraph indented under the list item', (p) => [p[0] + '\n\n  ' + p[1], ...p.slice(2)]],
			['the far end edited', (p) => [...p.slice(0, -1), p[p.length - 1] + ' end']]
		];
		for (const [what, edit] of edits) {
			// The index is made (a tree asked twice) and handed on by each reading.
			for (const b of [current.blocks[1], current.blocks[2]]) findBlockLocation(current.blocks, b.id);
			c.markDirtyByBlockIndices([1, 2, 3, 4, 2000, current.blocks.length - 1]);
			const before = c.dirtyBlockIds;
			ps = edit(ps);
			current = c.reparse(text(ps));
			const top = topIds(current);
			expect(c.dirtyBlockIds.sort(), what).toEqual(before.filter((id) => top.has(id)).sort());
			expect(c.dirtyBlockIds.length, what).toBeGreaterThan(2);
		}
	});

	it('builds render blocks named by their block kinds', () => {
		const { doc } = session('# h\n\n- a\n\n<columns>\n<column>\na\n</column>\n<column>\nb\n</column>\n</columns>\n');
		expect(doc.renderBlocks.map((r) => r.pluginId)).toEqual(['header', 'lists', 'columns']);
	});
});

describe('incremental path', () => {
	it.each([
		// A definition changes links anywhere: the whole text is read. Two paragraphs are read as a region.
		['a definition line typed into a paragraph', 'one\n\ntwo\n', 'one\n\n[x]: /y\n', 'full'],
		['a blank line splitting a paragraph', 'one\n\ntwo words\n', 'one\n\ntwo\n\nwords\n', 'region']
	])('falls back on %s', (_n, before, after, mode) => {
		const { c, doc } = session(before);
		const r = tryIncrementalReparse(after, null, doc, { blockId: doc.blocks[1].id, expectedType: 'paragraph' });
		expect(r.ok).toBe(false);
		const next = c.reparse(after, null, { kind: 'inlineDraftCommit', blockId: doc.blocks[1].id, expectedType: 'paragraph' });
		expect(c.lastMode).toBe(mode);
		expect(next.blocks.map(strip)).toEqual(readDocument(after).blocks.map(strip));
		expect(next.parseWarnings).toEqual(readDocument(after).parseWarnings);
	});

	it('keeps the last full parse warnings after a splice', () => {
		const { c, doc } = session('```\nopen\n\nmid\n');
		const next = c.reparse('```\nopen\n\nmiddle\n', null, { kind: 'inlineDraftCommit', blockId: doc.blocks[2].id, expectedType: 'paragraph' });
		expect(c.lastMode).toBe('block');
		expect(next.parseWarnings).toEqual(doc.parseWarnings);
	});

	const base = '# Title\n\nfirst para\n\n| a | b |\n| --- | --- |\n| 1 | 2 |\n\nsecond *para* here\n\n<columns>\n\t<column>\n\tlane text\n\t</column>\n\t<column>\n\tother\n\t</column>\n</columns>\n\n- tail\n';

	it('equals a full reparse for random one-block edits', () => {
		const full = readDocument(base);
		const editable = full.blocks
			.map((b, i) => ({ b, i }))
			.filter(({ b }) => ['paragraph', 'heading', 'table', 'columns'].includes(b.type));
		const modes = new Set<string>();
		fc.assert(
			fc.property(
				fc.integer({ min: 0, max: editable.length - 1 }),
				fc.nat(),
				fc.nat(),
				fc.string({ unit: fc.constantFrom('a', ' ', '*', '|', '\n', '#', '`', '[', ']', '-', 'é'), maxLength: 6 }),
				(which, p1, p2, insert) => {
					const { c, doc } = session(base);
					const b = doc.blocks[editable[which].i];
					const target = b.type === 'columns' ? b.children![0].children![0] : b;
					const r0 = target.sourceRange;
					const bodyEnd = r0.end - 1;
					const a = r0.start + (p1 % Math.max(1, bodyEnd - r0.start));
					const z = Math.min(bodyEnd, a + (p2 % 3));
					const edited = base.slice(0, a) + insert + base.slice(z);
					const r = tryIncrementalReparse(edited, null, doc, { blockId: target.id, expectedType: target.type });
					if (!r.ok) return true;
					modes.add(r.mode);
					const fresh = readDocument(edited);
					expect(r.document.blocks.map(strip)).toEqual(fresh.blocks.map(strip));
					void c;
					return true;
				}
			),
			{ numRuns: 600 }
		);
		// Both paths were exercised, not only the fallbacks.
		expect([...modes].sort()).toEqual(['block', 'columnsRegion']);
	}, 60_000);

	it('keeps the shown ids when a word is typed in a paragraph', () => {
		const { c, doc } = session(base);
		const p = doc.blocks[1];
		const edited = base.slice(0, p.sourceRange.start + 5) + ' more' + base.slice(p.sourceRange.start + 5);
		const next = c.reparse(edited, null, { kind: 'inlineDraftCommit', blockId: p.id, expectedType: 'paragraph' });
		expect(c.lastMode).toBe('block');
		expect(ids(next.blocks)).toEqual(ids(doc.blocks));
	});
});

describe('fingerprint map', () => {
	it('gives the same ids as plain scoring', () => {
		fc.assert(
			fc.property(
				fc.array(fc.constantFrom('# a', '# b', 'p', 'q q', '- x', '- y', '---', '> z'), { minLength: 1, maxLength: 40 }),
				fc.array(fc.constantFrom('# a', '# b', 'p', 'q q', '- x', '- y', '---', '> z', 'new'), { minLength: 1, maxLength: 40 }),
				(before, after) => {
					const prev = reconcileBlockIds([], readDocument(before.join('\n\n')).blocks);
					const next = readDocument(after.join('\n\n')).blocks;
					const plain = reconcileBlockIds(prev, next);
					const mapped = reconcileBlockIds(prev, next, { fingerprintMap: true });
					const prevIds = new Set(prev.map((b) => b.id));
					const keep = (bs: EditorBlock[]) => bs.map((b) => (prevIds.has(b.id) ? b.id : 'fresh'));
					expect(keep(mapped)).toEqual(keep(plain));
				}
			),
			{ numRuns: 600 }
		);
	}, 60_000);
});

describe('region path', () => {
	const line = fc.constantFrom(
		'alpha beta', 'one **two** [x][d] three', '# Title', '## Sub', '- item', '  - nested', '1. first', '2. second', '- [x] task',
		'> quoted', '> [!note] Heads up', 'lazy line', ' ', '---', '| a | b |\n| --- | --- |\n| 1 | 2 |', '```js\ncode\n```', '```',
		'+++ Toggle\nbody\n+++', '<div>\nhtml\n</div>', '<!-- note -->', '[d]: https://d.test', '    indented', '![[file.png]]',
		'<columns>\n<column>\nleft\n</column>\n<column>\nright\n</column>\n</columns>'
	);
	const note = fc
		.tuple(fc.array(fc.tuple(line, fc.constantFrom('\n\n', '\n', '\n\n\n')), { minLength: 2, maxLength: 12 }), fc.boolean())
		.map(([parts, crlf]) => {
			const text = parts.map(([l, gap]) => l + gap).join('');
			return crlf ? text.replace(/\n/g, '\r\n') : text;
		});
	const insert = fc.constantFrom('', 'x', '\n', '\n\n', '- ', '> ', '# ', '```', '+++', '| c |', 'more words', '\n\npara\n\n', '[d]: /e', '<div>');

	// Backspace in an empty row removes a block whose place reads as nothing: the block next to it is read with it.
	it.each([
		['between paragraphs', 'a\n\n \n\nb\n\nc\n', 'a\n\n\nb\n\nc\n'],
		['between list items', '- a\n\n \n\n- b\n\nc\n', '- a\n\n\n- b\n\nc\n'],
		['before indented text after an item', '- a\n\n \n\n    b\n\nc\n', '- a\n\n\n    b\n\nc\n'],
		['at the end', 'a\n\nb\n\n \n', 'a\n\nb\n\n'],
		['with its text', 'a\n\nb\n\nc\n', 'a\n\n\nc\n']
	])('a row removed %s reads as a full read does, by its window', (_name, before, after) => {
		const { c } = session(before);
		const next = c.reparse(after);
		expect(c.lastMode).toBe('region');
		expect(next.blocks.map(strip)).toEqual(readDocument(after).blocks.map(strip));
	});

	it('reads what a full read reads, ids outside the window kept', () => {
		let used = 0;
		fc.assert(
			fc.property(note, fc.nat(), fc.nat({ max: 12 }), insert, (source, p, len, text) => {
				const c = new ReparseCoordinator();
				const doc = c.reparse(source);
				const a = p % (source.length + 1);
				const edited = source.slice(0, a) + text + source.slice(Math.min(source.length, a + len));
				const next = c.reparse(edited);
				const fresh = readDocument(normalizeEmptySource(edited));
				expect(next.source).toBe(fresh.source);
				expect(next.blocks.map(strip)).toEqual(fresh.blocks.map(strip));
				expect(next.parseWarnings).toEqual(fresh.parseWarnings);
				if (c.lastMode === 'region') {
					used++;
					// Blocks wholly before the edit keep their ids.
					const before = doc.blocks.filter((b) => b.sourceRange.end < a - 2);
					for (const b of before) expect(next.blocks.some((x) => x.id === b.id)).toBe(true);
				}
			}),
			{ numRuns: 1500 }
		);
		expect(used).toBeGreaterThan(100);
	}, 120_000);
});

describe('blocks moved by an edit above them', () => {
	// Every kind the reader makes, nested ones too: a moved block reads as the block moved at once.
	const note = [
		'---\ntitle: x\n---',
		'# Heading *one*',
		'Paragraph with **strong**, `code`, [a link](https://a.test) and ![img](i.png)',
		'- item\n  - nested [ref][d]',
		'1. first\n2. second',
		'- [x] task',
		'> quoted\n> > deeper',
		'> [!note] Callout\n> inside',
		'+++ Toggle\nhidden\n+++',
		'| a | b |\n| --- | --- |\n| 1 | *2* |',
		'```js\ncode\n```',
		'<div>\nhtml\n</div>',
		'---',
		'::toc',
		'![[file.png]]',
		'<columns>\n<column>\nleft\n</column>\n<column>\nright\n</column>\n</columns>',
		'[d]: https://d.test'
	].join('\n\n');
	const blocks = readDocument(note).blocks;
	const kinds = [...new Set(blocks.map((b) => b.type))];

	it.each(kinds)('%s reads as moved at once, after two moves, a partial read and a write', (kind) => {
		const b = blocks.find((x) => x.type === kind)!;
		const once = shiftBlockQuick(b, 7, 2);
		expect(strip(once)).toEqual(strip(shiftBlock(b, 7, 2)));
		const twice = shiftBlockQuick(shiftBlockQuick(b, 7, 2), -3, 1);
		// A field read before the next move, the others after it.
		const partly = shiftBlockQuick(b, 7, 2);
		void partly.data;
		const again = shiftBlockQuick(partly, -3, 1);
		for (const m of [twice, again]) expect(strip(m)).toEqual(strip(shiftBlock(b, 4, 3)));
		expect(movedOnly(b, twice) && movedOnly(once, again)).toBe(true);
		// A copy with other content is no longer the same block moved, nor is one whose content was written
		// before it was moved; a later move keeps what was written.
		expect(movedOnly(b, { ...once, data: { ...once.data } })).toBe(false);
		const written = shiftBlockQuick(b, 1, 0);
		written.data = { marked: true };
		expect(movedOnly(b, written)).toBe(false);
		expect(strip(shiftBlockQuick(written, 1, 1))).toEqual(strip(shiftBlock({ ...written }, 1, 1)));
		expect(shiftBlockQuick(written, 1, 1).data.marked).toBe(true);
	});

	it('finds nested blocks of moved blocks by id, and spreads keep their content', () => {
		const moved = blocks.map((b) => shiftBlockQuick(b, 5, 1));
		const fresh = blocks.map((b) => shiftBlock(b, 5, 1));
		const ids = (list: EditorBlock[]): string[] => list.flatMap((b) => [b.id, ...ids(b.children ?? [])]);
		for (const id of ids(blocks)) expect(strip(findBlockLocation(moved, id)!.block)).toEqual(strip(findBlockLocation(fresh, id)!.block));
		expect(moved.map((b) => strip({ ...b }))).toEqual(fresh.map(strip));
	});
});

// After an edit the warnings are worked out a step at a time while the page is idle: the list is the
// whole text's, line numbers past the edit and blocks a fence swallows or lets go included.
describe('warnings worked out a step at a time', () => {
	const filler = Array.from({ length: 1500 }, (_, i) => `para ${i}\n\n`).join('');
	const tail = '{{block:x}}\n\nsee [a][missing]\n\n+++ Open\nbody\n';
	const note = 'intro\n\n' + filler + tail;
	const at = (text: string, what: string) => text.indexOf(what);
	const openFence = note.slice(0, at(note, 'para 1400')) + '```\n' + note.slice(at(note, 'para 1400'));
	const edits: [string, string, string][] = [
		['a line typed mid-note', note, note.replace('para 10\n', 'para 10\n\n{{block:y}}\n')],
		['a deletion across blocks', note, note.slice(0, at(note, 'para 5') + 3) + note.slice(at(note, 'para 9') + 3)],
		['a fence opened above the last blocks', note, openFence],
		['that fence closed before the toggle', openFence, openFence.replace('{{block:x}}\n', '{{block:x}}\n```\n')],
		['a definition typed at the end', note, note + '\n[missing]: /x\n']
	];

	it.each(edits)('after %s', (_name, before, after) => {
		const whole = readDocument(after, 'n.md').parseWarnings;
		expect(whole).not.toEqual(readDocument(before, 'n.md').parseWarnings);
		const [a, b] = [new ReparseCoordinator(), new ReparseCoordinator()];
		a.reparse(before, 'n.md');
		const doc = a.reparse(after, 'n.md');
		let steps = 1;
		while (!stepWarnings(doc, () => true) && steps < 1000) steps++;
		// Part way through, the other editor showing the note takes the same reading and finishes it.
		const other = b.reparse(after, 'n.md');
		expect(b.lastMode).toBe('shared');
		while (!stepWarnings(other, () => true)) steps++;
		expect(steps).toBeGreaterThan(1000);
		expect(other.parseWarnings).toEqual(whole);
		expect(doc.parseWarnings).toBe(other.parseWarnings);
	});
});

// Two editors of one note read it once; then each reads its own change of that reading (one editor's
// typing told at its pause, the other's commit). The one that takes the other's reading is told where
// the two trees differ, so that what follows (the drawn rows, the block index) is not found by a walk
// over every block.
describe('two readings made from one', () => {
	const many = Array.from({ length: 1500 }, (_, i) => `para ${i}\n\n`).join('');
	const few = 'one\n\ntwo\n\n- a\n- b\n\nthree\n\nfour\n\n';
	const typed = (text: string, after: string, put: string) => text.replace(after, after + put);
	const cases: [string, string, (t: string) => string, (t: string) => string][] = [
		['typing told, then Enter over it', many, (t) => typed(t, 'para 700', ' typed'), (t) => typed(t, 'para 700', ' typed\n\n<br>')],
		['a change above the other', many, (t) => typed(t, 'para 10', ' x'), (t) => typed(t, 'para 1200', '\n\nnew\n\nrows')],
		['a change below the other', many, (t) => typed(t, 'para 1200', ' x'), (t) => t.replace('para 3\n\npara 4\n\n', '')],
		['both in one block', few, (t) => typed(t, 'two', ' x'), (t) => typed(t, 'two', ' x y')],
		['a list grown under a change above it', few, (t) => typed(t, 'one', '!'), (t) => typed(t, '- b', '\n- c')]
	];

	it.each(cases)('%s', (_name, note, first, second) => {
		const [tab, panel] = [new ReparseCoordinator(), new ReparseCoordinator()];
		tab.reparse(note, 'n.md');
		panel.reparse(note, 'n.md');
		const before = panel.reparse(first(note), 'n.md').blocks;
		const after = tab.reparse(second(note), 'n.md').blocks;
		expect([panel.reparse(second(note), 'n.md').blocks, panel.lastMode]).toEqual([after, 'shared']);
		const s = spliceBetween(before, after)!;
		expect(s).not.toBeNull();
		expect(before.length - s.oldTo).toBe(after.length - s.newTo);
		for (let i = 0; i < s.from; i++) expect(after[i]).toBe(before[i]);
		for (let i = s.oldTo, j = s.newTo; i < before.length; i++, j++) {
			const [x, y] = [placeFreeAt(before, i), placeFreeAt(after, j)];
			expect(x === y || movedOnly(x, y)).toBe(true);
		}
		// The rows drawn for the first reading are kept for the second, but for those next to the changes.
		const segments = blockSegments(before, true);
		const kept = keptSegmentEnds(blockSegments(after, true, segments, null, before), segments);
		expect(kept.head + kept.tail).toBeGreaterThanOrEqual(segments.length - (s.oldTo - s.from) - 4);
	});
});
