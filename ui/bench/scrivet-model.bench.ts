// The note model against markdown-it on the same text: reading, writing, reparse, identity matching, pathological lines.
import { readFileSync, readdirSync, statSync } from 'node:fs';
import path from 'node:path';
import MarkdownIt from 'markdown-it';
import { bench, describe } from 'vitest';
import {
	ReparseCoordinator,
	applyInlineSecondPass,
	buildRichInlinesForRange,
	createRichInlineContext,
	parseMarkdownDocument,
	readDocument,
	reconcileBlockIds,
	serializeMarkdownDocument,
	serializeMarkdownDocumentPreserving
} from '../packages/scrivet/src/index';

const md = new MarkdownIt();

function readmes(dir: string, out: string[], depth = 0): void {
	if (depth > 4) return;
	for (const name of readdirSync(dir)) {
		const p = path.join(dir, name);
		let st;
		try {
			st = statSync(p);
		} catch {
			continue;
		}
		if (st.isDirectory()) readmes(p, out, depth + 1);
		else if (/^readme\.md$/i.test(name)) out.push(readFileSync(p, 'utf8'));
	}
}

const spec = readFileSync(path.resolve(import.meta.dirname, '../node_modules/commonmark-spec/spec.txt'), 'utf8');
const parts = [spec];
readmes(path.resolve(import.meta.dirname, '../node_modules'), parts);
let big = parts.join('\n\n');
while (big.length < 5_000_000) big += '\n\n' + big;
big = big.slice(0, 5_000_000);

const bigDoc = readDocument(big);
const middle = bigDoc.blocks[Math.floor(bigDoc.blocks.length / 2)];

describe(`read ${(big.length / 1e6).toFixed(1)} MB (${bigDoc.blocks.length} blocks)`, () => {
	bench('block reader', () => void parseMarkdownDocument(big), { iterations: 3, time: 0, warmupIterations: 0, warmupTime: 0 });
	bench('block reader and inline pass', () => void applyInlineSecondPass(parseMarkdownDocument(big)), { iterations: 3, time: 0, warmupIterations: 0, warmupTime: 0 });
	bench('markdown-it parse', () => void md.parse(big, {}), { iterations: 3, time: 0, warmupIterations: 0, warmupTime: 0 });
});

describe('write the same text', () => {
	bench('preserving, one block dirty', () => void serializeMarkdownDocumentPreserving(bigDoc, new Set([middle.id])), { iterations: 5, time: 0, warmupIterations: 0, warmupTime: 0 });
	bench('canonical', () => void serializeMarkdownDocument(bigDoc), { iterations: 3, time: 0, warmupIterations: 0, warmupTime: 0 });
	bench('markdown-it parse', () => void md.parse(big, {}), { iterations: 3, time: 0, warmupIterations: 0, warmupTime: 0 });
});

// The first 10,000 blocks, as an editor holds them.
const cut = bigDoc.blocks[Math.min(9_999, bigDoc.blocks.length - 1)].sourceRange.end;
const note = big.slice(0, cut);
const coordinator = new ReparseCoordinator();
const shown = coordinator.reparse(note);
const paragraphs = shown.blocks.filter((b) => b.type === 'paragraph');
const typed = paragraphs[Math.floor(paragraphs.length / 2)];
const at = typed.sourceRange.start + 1;
const typedNote = note.slice(0, at) + 'x' + note.slice(at);

describe(`10,000 blocks (${(note.length / 1e6).toFixed(2)} MB); a frame is 16 ms`, () => {
	bench('full reparse', () => {
		const c = new ReparseCoordinator();
		c.current = shown;
		c.reparse(typedNote);
	}, { iterations: 3, time: 0, warmupIterations: 0, warmupTime: 0 });
	bench('a character typed in a middle paragraph (incremental reparse)', () => {
		const c = new ReparseCoordinator();
		c.current = shown;
		c.reparse(typedNote, null, { kind: 'inlineDraftCommit', blockId: typed.id, expectedType: 'paragraph' });
	}, { iterations: 20, time: 0, warmupIterations: 0, warmupTime: 0 });
	bench('markdown-it parse', () => void md.parse(typedNote, {}), { iterations: 5, time: 0, warmupIterations: 0, warmupTime: 0 });
});

// An insertion at the top shifts every start, so phase 1 matches nothing and phase 2 scores all pairs.
const small = note.slice(0, bigDoc.blocks[Math.min(1_999, bigDoc.blocks.length - 1)].sourceRange.end);
const prevSmall = reconcileBlockIds([], readDocument(small).blocks);
const shiftedSmall = readDocument('new first line\n\n' + small).blocks;
describe('an insertion at the top, 2,000 blocks', () => {
	bench('equal fingerprints through a map first', () => void reconcileBlockIds(prevSmall, shiftedSmall, { fingerprintMap: true }), { iterations: 5, time: 0, warmupIterations: 0, warmupTime: 0 });
	bench('every pair scored', () => void reconcileBlockIds(prevSmall, shiftedSmall), { iterations: 2, time: 0, warmupIterations: 0, warmupTime: 0 });
});

const patho: [string, string][] = [
	['100,000 "["', '['.repeat(100_000)],
	['growing backtick runs', Array.from({ length: 450 }, (_, i) => '`'.repeat(i + 1)).join('a')],
	['"*" openers', '*a '.repeat(33_000)],
	['"~~" openers', '~~a '.repeat(25_000)],
	['"==" openers', '==a '.repeat(25_000)]
];
describe('pathological lines (inline reader)', () => {
	for (const [name, text] of patho) {
		bench(name, () => void buildRichInlinesForRange(text, 0, text.length, createRichInlineContext(text)), { iterations: 3, time: 0, warmupIterations: 0, warmupTime: 0 });
		bench(`${name}: markdown-it`, () => void md.parseInline(text, {}), { iterations: 3, time: 0, warmupIterations: 0, warmupTime: 0 });
	}
});
