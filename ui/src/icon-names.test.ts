// @vitest-environment node
// Icons are drawn offline from the bundled sets: a written name the set lacks draws nothing.
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';

const UI = path.resolve(import.meta.dirname, '..');
const ICON_DATA = path.join(UI, 'packages/brenmoor-ui/src/icons/data');
const ICONIFY = path.join(UI, 'node_modules/@iconify-json');

interface IconSetFile {
	prefix: string;
	icons: Record<string, unknown>;
	aliases?: Record<string, unknown>;
}

function iconSets(): Map<string, Set<string>> {
	const sets = new Map<string, Set<string>>();
	const add = (file: string) => {
		const set = JSON.parse(readFileSync(file, 'utf8')) as IconSetFile;
		const names = sets.get(set.prefix) ?? new Set<string>();
		for (const name of [...Object.keys(set.icons), ...Object.keys(set.aliases ?? {})]) names.add(name);
		sets.set(set.prefix, names);
	};
	for (const file of readdirSync(ICON_DATA)) if (file.endsWith('.json')) add(path.join(ICON_DATA, file));
	for (const dir of readdirSync(ICONIFY)) add(path.join(ICONIFY, dir, 'icons.json'));
	return sets;
}

function sources(dir: string): string[] {
	return readdirSync(dir, { recursive: true, encoding: 'utf8' })
		.filter((file) => /\.(ts|svelte)$/.test(file) && !file.includes('.test.') && !file.includes('node_modules'))
		.map((file) => path.join(dir, file));
}

describe('icon names in the sources', () => {
	it('name glyphs their sets hold', () => {
		const sets = iconSets();
		const literal = new RegExp(`["'\`](${[...sets.keys()].map((p) => p.replace(/[-]/g, '\\-')).join('|')}):([a-z0-9-]+)["'\`]`, 'g');
		const missing: string[] = [];
		for (const file of [...sources(path.join(UI, 'src')), ...sources(path.join(UI, 'packages/brenmoor-ui/src'))]) {
			for (const [, prefix, name] of readFileSync(file, 'utf8').matchAll(literal)) {
				if (!sets.get(prefix)?.has(name)) missing.push(`${path.relative(UI, file)}: ${prefix}:${name}`);
			}
		}
		expect(missing).toEqual([]);
	});
});
