// @vitest-environment node
// Round trips over the CommonMark examples, the CommonMark reference text and the READMEs of the installed packages.
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { readDocument } from '../reparse/coordinator';
import { serializeMarkdownDocument, serializeMarkdownDocumentPreserving } from './serialize';

const require = createRequire(import.meta.url);
const { tests } = require('commonmark-spec') as { tests: { markdown: string; number: number }[] };
const referenceText = readFileSync(require.resolve('commonmark-spec/spec.txt'), 'utf8');
const modules = path.resolve(path.dirname(require.resolve('commonmark-spec')), '..');

function readmes(): [string, string][] {
	const out: [string, string][] = [];
	const walk = (dir: string, depth: number) => {
		if (depth > 3) return;
		for (const name of readdirSync(dir)) {
			const p = path.join(dir, name);
			const st = statSync(p, { throwIfNoEntry: false });
			if (!st) continue;
			if (st.isDirectory()) walk(p, depth + 1);
			else if (/^readme\.md$/i.test(name)) out.push([path.relative(modules, p), readFileSync(p, 'utf8')]);
		}
	};
	walk(modules, 0);
	return out;
}

const inputs: [string, string][] = [
	...tests.map((t) => [`example ${t.number}`, t.markdown] as [string, string]),
	['CommonMark reference text', referenceText],
	...readmes()
];
const kinds = (s: string) => readDocument(s).blocks.map((b) => b.type);

// Hundreds of texts, some of them long: the default per-test time is too short on a busy machine.
describe('round trips', { timeout: 120_000 }, () => {
	it('gives every input back byte for byte when nothing is dirty', () => {
		for (const [name, src] of inputs) expect(serializeMarkdownDocumentPreserving(readDocument(src), new Set()), name).toBe(src);
	});

	it('with one block dirty changes only its range and reads back the same kinds', () => {
		for (const [name, src] of inputs.slice(0, 653)) {
			const doc = readDocument(src);
			const b = doc.blocks[Math.floor(doc.blocks.length / 2)];
			if (!b) continue;
			const out = serializeMarkdownDocumentPreserving(doc, new Set([b.id]));
			expect(out.startsWith(src.slice(0, b.sourceRange.start)), name).toBe(true);
			expect(out.endsWith(src.slice(b.sourceRange.end)), name).toBe(true);
			expect(kinds(out), name).toEqual(kinds(src));
		}
	});

	it('writes canonical forms that are fixed points', () => {
		const failures: string[] = [];
		for (const [name, src] of inputs) {
			const once = serializeMarkdownDocument(readDocument(src));
			if (serializeMarkdownDocument(readDocument(once)) !== once) failures.push(name);
		}
		expect(failures).toEqual([]);
	});
});
