// @vitest-environment node
import { describe, expect, it } from 'vitest';
import fc from 'fast-check';
import { HistoryStore, type HistorySnapshot } from './history-store';

const snap = (source: string): HistorySnapshot => ({ source, selection: { anchor: 0, focus: 0 }, documentSelection: null });

/** The same stacks holding every source whole: what the store must give back. */
class PlainHistory {
	undo: string[] = [];
	redo: string[] = [];
	constructor(readonly limit: number) {}
	push(s: string) {
		this.undo.push(s);
		if (this.undo.length > this.limit) this.undo.shift();
		this.redo = [];
	}
}

const edit = fc.record({ at: fc.nat(), cut: fc.nat({ max: 6 }), text: fc.string({ unit: fc.constantFrom('a', 'b', '\n', '\r\n', 'é', ' '), maxLength: 8 }) });
const step = fc.oneof(edit.map((e) => ({ kind: 'edit' as const, ...e })), fc.constant({ kind: 'undo' as const }), fc.constant({ kind: 'redo' as const }), fc.constant({ kind: 'drop' as const }));

describe('HistoryStore', () => {
	it('gives back every source byte for byte through edits, undo, redo, the limit and dropped steps', () => {
		fc.assert(
			fc.property(fc.string({ maxLength: 60 }), fc.array(step, { maxLength: 40 }), fc.integer({ min: 1, max: 6 }), (start, steps, limit) => {
				const store = new HistoryStore(limit);
				const plain = new PlainHistory(limit);
				let current = start;
				for (const s of steps) {
					if (s.kind === 'edit') {
						store.push(snap(current));
						plain.push(current);
						const at = s.at % (current.length + 1);
						current = current.slice(0, at) + s.text + current.slice(at + s.cut);
					} else if (s.kind === 'undo') {
						const got = store.undo(snap(current));
						const want = plain.undo.pop();
						expect(got?.source).toBe(want);
						if (want !== undefined) {
							plain.redo.push(current);
							current = want;
						}
					} else if (s.kind === 'redo') {
						const got = store.redo(snap(current));
						const want = plain.redo.pop();
						expect(got?.source).toBe(want);
						if (want !== undefined) {
							plain.undo.push(current);
							if (plain.undo.length > limit) plain.undo.shift();
							current = want;
						}
					} else {
						const want = plain.undo[plain.undo.length - 1] === current;
						expect(store.dropNewestIfSource(current)).toBe(want);
						if (want) plain.undo.pop();
					}
					expect([store.undoDepth, store.redoDepth]).toEqual([plain.undo.length, plain.redo.length]);
				}
			}),
			{ numRuns: 300 }
		);
	});
});
