// @vitest-environment node
import { describe, expect, it } from 'vitest';
import fc from 'fast-check';
import { reconcileBlockIds } from './reconcile';
import { readDocument } from './coordinator';
import type { EditorBlock } from '../model/types';

// Paragraphs that begin alike and end apart have fingerprints of their own that share a long
// beginning; code fences are told apart by their lines. Rewriting some endings and shifting the rest
// leaves blocks whose best match is found by the search in fingerprint order or near the old place.
const opening = 'A long opening sentence that many paragraphs of this note share word for word, ';
const piece = fc.oneof(
	fc.integer({ min: 0, max: 40 }).map((n) => `${opening}ending ${n}.`),
	fc.integer({ min: 0, max: 12 }).map((n) => '```\n' + 'code\n'.repeat(n) + '```'),
	fc.constantFrom('p', '# a', '- x')
);

describe('reconciling blocks whose fingerprints all differ', () => {
	it('gives the ids plain scoring gives, near and far from their old places', () => {
		fc.assert(
			fc.property(fc.array(piece, { minLength: 1, maxLength: 60 }), fc.array(piece, { maxLength: 24 }), fc.nat(), (body, inserted, at) => {
				const before = body.join('\n\n');
				const cut = at % (body.length + 1);
				const rewritten = body.map((p, i) => ((i * 7 + at) % 3 === 0 ? p.replace(/ending (\d+)/, 'ending $1 and more') : p));
				const after = [...rewritten.slice(0, cut), ...inserted, ...rewritten.slice(cut)].join('\n\n');
				const prev = reconcileBlockIds([], readDocument(before).blocks);
				const next = readDocument(after).blocks;
				const prevIds = new Set(prev.map((b) => b.id));
				const keep = (bs: EditorBlock[]) => bs.map((b) => (prevIds.has(b.id) ? b.id : 'fresh'));
				expect(keep(reconcileBlockIds(prev, next, { fingerprintMap: true }))).toEqual(keep(reconcileBlockIds(prev, next)));
			}),
			{ numRuns: 400 }
		);
	}, 60_000);
});
