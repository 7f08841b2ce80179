// What the editor draws for reading, against the CommonMark examples of the sections it reads as
// everyone else does: every example there either agrees, or differs by a rule of the dialect (or is
// listed as not mended).
import { cleanup, render } from '@testing-library/svelte';
import { createRequire } from 'node:module';
import { afterEach, describe, expect, it } from 'vitest';
import ScrivetEditor from '../editor/ScrivetEditor.svelte';

afterEach(cleanup);

const { tests } = createRequire(import.meta.url)('commonmark-spec') as { tests: { markdown: string; html: string; number: number; section: string }[] };

const KEPT = new Set(['p', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'ul', 'ol', 'li', 'hr', 'pre', 'code', 'blockquote', 'em', 'strong', 'a', 'img', 'br']);

/**
 * The drawing as a person reads it: block and mark elements with their addresses, white space
 * collapsed; tight and loose lists alike, and neighbouring one-item lists that count on as one list.
 */
function reading(root: Node): string {
	let out = '';
	const walk = (n: Node) => {
		for (const c of n.childNodes) {
			if (c.nodeType === 3) out += c.textContent;
			if (c.nodeType !== 1) continue;
			const e = c as Element;
			const tag = e.tagName.toLowerCase();
			if (!KEPT.has(tag)) {
				walk(e);
				continue;
			}
			let attrs = '';
			if (tag === 'ol') attrs = ` start=${e.getAttribute('start') ?? '1'}`;
			if (tag === 'a') attrs = ` href=${decodeURI(e.getAttribute('href') ?? '')}${e.getAttribute('title') ? ` title=${e.getAttribute('title')}` : ''}`;
			if (tag === 'img') attrs = ` src=${decodeURI(e.getAttribute('src') ?? '')} alt=${e.getAttribute('alt')}`;
			out += `<${tag}${attrs}>`;
			walk(e);
			out += `</${tag}>`;
		}
	};
	walk(root);
	out = out.replace(/\s+/g, ' ').replace(/ ?(<\/?(?:p|h\d|ul|ol|li|hr|pre|blockquote)[^>]*>) ?/g, '$1');
	out = out.replace(/<li><p>/g, '<li>').replace(/<\/p><\/li>/g, '</li>').replace(/<\/p><(ul|ol)/g, '<$1').replace(/<\/ul><ul>/g, '');
	for (let m = /<ol start=(\d+)>((?:(?!<\/?ol).)*?)<\/ol><ol start=(\d+)>/.exec(out); m; m = /<ol start=(\d+)>((?:(?!<\/?ol).)*?)<\/ol><ol start=(\d+)>/.exec(out)) {
		if (Number(m[1]) + (m[2].match(/<li>/g) ?? []).length !== Number(m[3])) break;
		out = out.replace(m[0], `<ol start=${m[1]}>${m[2]}`);
	}
	return out.trim();
}

function drawn(markdown: string): string {
	const { container, unmount } = render(ScrivetEditor, { value: markdown, readonly: true });
	const text = reading(container.querySelector('.md-block-editor')!);
	unmount();
	return text;
}
const expected = (html: string) => reading(new DOMParser().parseFromString(html, 'text/html').body);

const PARAGRAPH_A_LINE = 'one paragraph a line, no continuation lines';
const NO_INDENTED_CODE = 'no indented code';
const NO_TILDE_FENCES = 'no tilde fences';
const NO_SETEXT = 'no setext headings';
const HTML_AS_WRITTEN = 'HTML blocks show as written';
const LIST_FORMS = "the dialect's list forms: an item is one line, its children indented below it";
const NO_EMPTY_ADDRESS = 'an empty address makes no link';
const LATER_DEFINITION = 'a later definition of a label replaces an earlier one';
const DEFINITION_LABELS = 'a definition label holds no bracket';
const NOT_MENDED = 'not mended: bracket precedence, links in link text, labels folded beyond case, definitions inside quotes';

const SECTIONS: { section: string; agree: number[]; differ: [number[], string][] }[] = [
	{
		section: 'Backslash escapes',
		agree: [12, 13, 15, 17, 20, 22, 23],
		differ: [[[14, 16], PARAGRAPH_A_LINE], [[18], NO_INDENTED_CODE], [[19], NO_TILDE_FENCES], [[21], HTML_AS_WRITTEN], [[24], "a fence's info string is its language"]]
	},
	{
		section: 'Entity and numeric character references',
		agree: [26, 27, 29, 30, 32, 33, 35, 38, 39, 41],
		differ: [[[25, 28, 37], PARAGRAPH_A_LINE], [[31], HTML_AS_WRITTEN], [[34], "a fence's info string is its language"], [[36], NO_INDENTED_CODE], [[40], 'the example writes its tab as an arrow']]
	},
	{
		section: 'Thematic breaks',
		agree: [43, 44, 45, 47, 50, 51, 52, 53, 54, 55, 56, 57, 58, 60],
		differ: [[[46], '"+++" opens a toggle'], [[48], NO_INDENTED_CODE], [[49], PARAGRAPH_A_LINE], [[59], NO_SETEXT], [[61], LIST_FORMS]]
	},
	{
		section: 'Link reference definitions',
		agree: [192, 197, 199, 202, 203, 205, 206, 207, 209, 210, 214],
		differ: [
			[[193, 194, 196, 198, 208, 213, 216, 217], PARAGRAPH_A_LINE], [[195], DEFINITION_LABELS], [[200], NO_EMPTY_ADDRESS], [[204], LATER_DEFINITION],
			[[211, 212], NO_INDENTED_CODE], [[215], NO_SETEXT], [[201, 218], NOT_MENDED]
		]
	},
	{
		section: 'List items',
		agree: [255, 261, 265, 266, 267, 268, 269, 275, 276, 282, 294, 296],
		differ: [
			[[253, 290], PARAGRAPH_A_LINE], [[272], NO_INDENTED_CODE],
			[[254, 256, 257, 258, 259, 260, 262, 263, 264, 270, 271, 273, 274, 277, 278, 279, 280, 281, 283, 284, 285, 286, 287, 288, 289, 291, 292, 293, 295, 297, 298, 299, 300], LIST_FORMS]
		]
	},
	{
		section: 'Lists',
		agree: [301, 302, 303, 305, 306, 308, 311, 314, 317, 322, 323, 326],
		differ: [[[304], PARAGRAPH_A_LINE], [[307, 309, 310, 312, 313, 315, 316, 318, 319, 320, 321, 324, 325], LIST_FORMS]]
	},
	{
		section: 'Links',
		agree: [482, 483, 484, 488, 489, 492, 495, 496, 497, 498, 499, 500, 501, 502, 503, 504, 506, 508, 509, 511, 513, 515, 522, 523, 527, 529, 535, 539, 542, 547, 549, 551, 553, 554, 555, 557, 558, 560, 561, 562, 565, 566, 568, 569, 570],
		differ: [
			[[490, 491, 494, 505, 510, 541, 543, 552, 556], PARAGRAPH_A_LINE], [[485, 486, 487, 567], NO_EMPTY_ADDRESS], [[544], LATER_DEFINITION],
			[[546, 548, 550], DEFINITION_LABELS], [[559], '"[[…]]" is a wiki link'],
			[[493, 507, 512, 514, 516, 517, 518, 519, 520, 521, 524, 525, 526, 528, 530, 531, 532, 533, 534, 536, 537, 538, 540, 545, 563, 564, 571], NOT_MENDED]
		]
	}
];

describe('reading CommonMark', () => {
	it.each(SECTIONS.map((s) => [s.section, s] as const))('every example of %s is accounted for', (section, s) => {
		const listed = [...s.agree, ...s.differ.flatMap(([ns]) => ns)].sort((a, b) => a - b);
		expect(listed).toEqual(tests.filter((t) => t.section === section).map((t) => t.number));
	});

	it.each(SECTIONS.flatMap((s) => s.agree.map((n) => [s.section, n] as const)))('%s: example %i draws as CommonMark does', (_section, n) => {
		const t = tests.find((e) => e.number === n)!;
		expect(drawn(t.markdown)).toBe(expected(t.html));
	});
});
