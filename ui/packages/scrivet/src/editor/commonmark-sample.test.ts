// What the editor draws for a fixed sample of the CommonMark suite (every fifth example), and what
// another Markdown reader makes of the note the editor saves. An example counts as met when the drawing
// agrees with CommonMark, or when the dialect prescribes another drawing (listed with its rule).
import { cleanup } from '@testing-library/svelte';
import { createRequire } from 'node:module';
import { writeFileSync } from 'node:fs';
import { afterAll, afterEach, describe, expect, it } from 'vitest';
import { drawn, html, reader, savedAndReadBack } from '../test-support/commonmark-reading';
import { parseMarkdownDocument } from '../reader/parse-document';
import { applyInlineSecondPass } from '../inline/second-pass';
import { serializeMarkdownDocument } from '../writer/serialize';

afterEach(cleanup);

const { tests } = createRequire(import.meta.url)('commonmark-spec') as { tests: { markdown: string; html: string; number: number; section: string }[] };
const SAMPLE = tests.filter((t) => (t.number - 1) % 5 === 0);

// The dialect's rules that draw otherwise than CommonMark.
const PARAGRAPH_A_LINE = 'every line is a paragraph of its own unless it ends in two spaces';
const NO_INDENTED_CODE = 'indented code is not recognised';
const NO_TILDE_FENCES = 'tilde fences are not recognised';
const NO_SETEXT = 'setext headings are not recognised';
const FENCES_CLOSE = 'a fence that never closes is paragraph text';
const BREAKS = 'a thematic break is three or more of one character with nothing between';
const LIST_FORMS = "an item is one line after a marker and a space; its children are indented four columns";
const FRONT_MATTER = '"---" on the first line with a closing line is front matter';
const HTML_BLOCKS = 'an HTML block opens only with a comment, script, style, pre or a block-set tag, after at most three spaces';
const HTML_TOKENS = 'an inline HTML comment is the shortest run from "<!--" to "-->"';
const QUOTE_ROWS = 'a quote row is paragraph text: no heading or indented code inside';
const EARLIEST_WINS = 'of overlapping inline spans the earliest-starting one wins';
const AUTOLINKS = 'autolinks are http, https and mailto addresses';
const NO_EMPTY_ADDRESS = 'a link without an address draws as its text';
const LABELS = 'brackets do not nest in a link label, and a definition label may hold "["';
const HIGHLIGHT = '"==" pairs are highlights';
const LAZY = 'no lazy continuation: every quote line keeps its own depth';
const FENCE_CODE = "a fence's code is its lines as written, indentation included";
const INLINE_TAGS = 'an inline tag that is not allowed, or never closed, draws as its text';

const PRESCRIBED: Record<number, string> = {
	1: NO_INDENTED_CODE, 6: NO_INDENTED_CODE, 11: BREAKS, 16: PARAGRAPH_A_LINE, 36: NO_INDENTED_CODE, 46: PARAGRAPH_A_LINE,
	61: LIST_FORMS, 81: HIGHLIGHT, 86: NO_SETEXT, 91: NO_SETEXT, 96: FRONT_MATTER, 106: PARAGRAPH_A_LINE, 111: NO_INDENTED_CODE,
	116: NO_INDENTED_CODE, 121: PARAGRAPH_A_LINE, 126: FENCES_CLOSE, 141: NO_TILDE_FENCES, 146: NO_TILDE_FENCES, 166: HTML_BLOCKS,
	171: HTML_BLOCKS, 181: HTML_BLOCKS, 191: NO_INDENTED_CODE, 196: PARAGRAPH_A_LINE, 211: NO_INDENTED_CODE, 216: PARAGRAPH_A_LINE,
	231: QUOTE_ROWS, 236: NO_INDENTED_CODE, 251: LAZY, 256: LIST_FORMS, 271: LIST_FORMS, 281: LIST_FORMS, 286: LIST_FORMS,
	291: LIST_FORMS, 316: LIST_FORMS, 321: LIST_FORMS, 336: PARAGRAPH_A_LINE, 476: EARLIEST_WINS, 481: EARLIEST_WINS, 486: NO_EMPTY_ADDRESS,
	491: PARAGRAPH_A_LINE, 521: EARLIEST_WINS, 526: EARLIEST_WINS, 531: LABELS, 536: EARLIEST_WINS, 541: PARAGRAPH_A_LINE,
	546: LABELS, 556: PARAGRAPH_A_LINE, 596: AUTOLINKS, 601: AUTOLINKS, 616: PARAGRAPH_A_LINE, 621: PARAGRAPH_A_LINE,
	626: HTML_TOKENS, 21: INLINE_TAGS, 31: INLINE_TAGS, 201: INLINE_TAGS, 631: INLINE_TAGS, 131: FENCE_CODE, 641: PARAGRAPH_A_LINE
};

// Sampled examples whose saved form alone reads otherwise (their drawing agrees with CommonMark).
const SAVED_AS_WRITTEN: Record<number, string> = { 276: "the writer puts one blank line between blocks and keeps a paragraph's leading spaces" };

const results: string[] = [];
afterAll(() => {
	if (process.env.COMMONMARK_SAMPLE_DUMP) writeFileSync(process.env.COMMONMARK_SAMPLE_DUMP, results.join('\n'));
});

describe('CommonMark through what the editor draws', () => {
	it('meets at least three quarters of the sample', () => {
		let agree = 0;
		const wrong: number[] = [];
		const nowAgree: number[] = [];
		for (const t of SAMPLE) {
			const d = drawn(t.markdown);
			const e = html(t.html);
			const ok = d === e;
			if (ok) agree++;
			if (ok && PRESCRIBED[t.number]) nowAgree.push(t.number);
			if (!ok && !PRESCRIBED[t.number]) wrong.push(t.number);
			results.push(`#${t.number} [${t.section}] ${ok ? 'agrees' : PRESCRIBED[t.number] ? `prescribed: ${PRESCRIBED[t.number]}` : 'DIFFERS'}\n  md:    ${JSON.stringify(t.markdown)}\n  cm:    ${e}\n  drawn: ${d}`);
		}
		const met = SAMPLE.length - wrong.length;
		const pct = (n: number) => `${((100 * n) / SAMPLE.length).toFixed(0)} %`;
		console.log(
			`CommonMark sample: ${met} of ${SAMPLE.length} met (${pct(met)}): ${agree} draw as CommonMark (${pct(agree)}), ` +
				`${met - agree} as the dialect prescribes; differing: ${wrong.join(', ') || 'none'}`
		);
		// A listed example that now agrees is taken off the list.
		expect(nowAgree).toEqual([]);
		expect(met / SAMPLE.length).toBeGreaterThanOrEqual(0.75);
	});

	it('a saved note reads in another Markdown program as the editor drew it', () => {
		const differ: number[] = [];
		for (const t of SAMPLE) {
			const d = drawn(t.markdown);
			const r = savedAndReadBack(t.markdown);
			if (r !== d) differ.push(t.number);
			results.push(`#${t.number} saved ${r === d ? 'reads the same' : 'READS OTHERWISE'}\n  read:  ${r}\n  drawn: ${d}`);
		}
		console.log(`Saved and read back: ${SAMPLE.length - differ.length} of ${SAMPLE.length} as drawn; otherwise: ${differ.join(', ')}`);
		// The writer escapes nothing: a source the dialect reads otherwise is read otherwise once written.
		expect(differ.filter((n) => !PRESCRIBED[n] && !SAVED_AS_WRITTEN[n])).toEqual([]);
	});

	it.each([
		['a quote row broken by two spaces', '> one  \n> two\n'],
		['a bullet list and a numbered list', '- a\n- b\n\n1. c\n2. d\n'],
		['lists with a paragraph between', '- a\n\ntext\n\n- b\n'],
		['a list in a quote body', '> intro\n>\n> - one\n> - two\n'],
		['emphasis inside emphasis', '*_foo_*\n'],
		['emphasis around a code span', '*a `b` c*\n']
	])('%s: saved, another reader shows what the editor drew', (_name, markdown) => {
		expect(savedAndReadBack(markdown)).toBe(drawn(markdown));
	});

	// Quote lines written without a marker line between them are kept so: another reader reads the
	// saved note as it read the note opened (one paragraph of two lines, or a lazy line, stays one).
	it.each([
		['quote rows', '> one\n> two\n'],
		['quote rows after a blank marker line', '> one\n>\n> two\n> three\n'],
		['a quote that opens deeper, then a row', '>> deep\n> row\n']
	])('%s: saved, another reader reads them as it read the note', (_name, markdown) => {
		expect(savedAndReadBack(markdown)).toBe(html(reader.render(markdown)));
	});

	it('writes a deeper quote after a marker line, the lazy line before it and every spelling kept', () => {
		const saved = serializeMarkdownDocument(applyInlineSecondPass(parseMarkdownDocument('>>> foo\n> bar\n>>baz\n')));
		expect(saved).toBe('>>> foo\n> bar\n>\n>>baz');
	});
});
