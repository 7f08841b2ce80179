// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { InlineNode } from '../types';
import { serializeInlineNodes } from '../../writer/serialize';
import { inlineNodesToPlainText } from '../../inline/plain';
import { buildDetachedInlines } from '../../inline/build-inlines';
import { draftInlineMergeFingerprint, insertTextAtPlainOffset, mergeDraftInlineAtCaret } from './inline-edits';

/** Types the text into the draft one character at a time, with the once-a-frame merge between keys. */
function typeKeys(keys: string, start: InlineNode[] = [], caret = inlineNodesToPlainText(start).length): { nodes: InlineNode[]; caret: number } {
	let nodes = start;
	let at = caret;
	for (const ch of keys) {
		nodes = insertTextAtPlainOffset(nodes, at, ch);
		at += 1;
		const merged = mergeDraftInlineAtCaret(nodes, at);
		nodes = merged.nodes;
		at = merged.caret;
	}
	return { nodes, caret: at };
}

const kinds = (nodes: InlineNode[]) => nodes.map((n) => n.type);

describe('typing marks by hand', () => {
	it.each<[string, string, string]>([
		['A **bold** end', 'strong', 'bold'],
		['~~strike~~ e', 'strikethrough', 'strike'],
		['==mark== e', 'highlight', 'mark'],
		['`co de` e', 'code', 'co de'],
		['*it* e', 'emphasis', 'it'],
		['__under__ e', 'strong', 'under'],
		['[site](https://example.com) e', 'link', 'site'],
		['x ` a ` y', 'code', 'a']
	])('%s is stored as typed and the mark closes at its closer', (typed, kind, inner) => {
		const { nodes, caret } = typeKeys(typed);
		expect(serializeInlineNodes(nodes)).toBe(typed);
		const mark = nodes.find((n) => n.type === kind)!;
		expect(mark).toBeTruthy();
		expect(inlineNodesToPlainText([mark])).toBe(inner);
		expect(caret).toBe(inlineNodesToPlainText(nodes).length);
		// The text after the closer is outside the mark.
		expect(nodes[nodes.length - 1].type).toBe('text');
	});

	it('a mark is drawn as soon as its closer is typed', () => {
		expect(kinds(typeKeys('A **bold**').nodes)).toEqual(['text', 'strong']);
		expect(kinds(typeKeys('*it*').nodes)).toEqual(['emphasis']);
	});

	it('typing marks in the middle of a text keeps the caret where it was typed', () => {
		const start = buildDetachedInlines('ab');
		const { nodes, caret } = typeKeys('**x** ', start, 1);
		expect(serializeInlineNodes(nodes)).toBe('a**x** b');
		expect(caret).toBe(3);
	});

	it('a mark read from the file keeps left affinity, so typing at its end stays inside', () => {
		const { nodes } = typeKeys('d', buildDetachedInlines('**bol**'));
		expect(serializeInlineNodes(nodes)).toBe('**bold**');
	});

	it('text typed after a picture follows it and changes the fingerprint', () => {
		const start = buildDetachedInlines('See ![logo](pic.png)');
		const { nodes } = typeKeys(' now', start);
		expect(serializeInlineNodes(nodes)).toBe('See ![logo](pic.png) now');
		expect(draftInlineMergeFingerprint(nodes)).not.toBe(draftInlineMergeFingerprint(start));
		const typed = typeKeys('See ![logo](pic.png) now').nodes;
		expect(serializeInlineNodes(typed)).toBe('See ![logo](pic.png) now');
	});

	it('an image alt change changes the fingerprint', () => {
		expect(draftInlineMergeFingerprint(buildDetachedInlines('![a](p.png)'))).not.toBe(draftInlineMergeFingerprint(buildDetachedInlines('![b](p.png)')));
	});
});
