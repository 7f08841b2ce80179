// @vitest-environment node
// Every theme variable read without a fallback is one the interface defines: a misspelt or
// foreign name draws nothing (a floating panel without its background shows the text under it).
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';

const roots = ['src', 'packages'].map((r) => path.resolve(__dirname, '..', r));

function sources(dir: string): string[] {
	return readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
		const p = path.join(dir, e.name);
		if (e.isDirectory()) return e.name === 'node_modules' ? [] : sources(p);
		return /\.(svelte|css|ts)$/.test(e.name) && !e.name.endsWith('.test.ts') ? [p] : [];
	});
}

describe('theme variables', () => {
	it('are defined wherever they are read without a fallback', () => {
		const defined = new Set<string>();
		const reads: [string, string][] = [];
		for (const file of roots.flatMap(sources)) {
			const text = readFileSync(file, 'utf8');
			for (const m of text.matchAll(/(--[\w-]+)\s*:|style:(--[\w-]+)|setProperty\(\s*['"`](--[\w-]+)/g)) defined.add(m[1] ?? m[2] ?? m[3]);
			for (const m of text.matchAll(/var\(\s*(--[\w-]+)\s*\)/g)) reads.push([m[1], path.relative(path.resolve(import.meta.dirname, '..'), file)]);
		}
		expect(reads.filter(([name]) => !defined.has(name)).map(([name, file]) => `${name} in ${file}`)).toEqual([]);
	});
});
