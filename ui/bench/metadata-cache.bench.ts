// Queuing metadata demand for every file of a listing: the cost per request stays flat from
// 10,000 to 100,000 files.
import { bench, describe } from 'vitest';
import { makeFileEntry } from '../src/lib/explorer/file-entry';
import { MetadataValueCache } from '../src/lib/explorer/view-model/metadata-value-cache.svelte';

const never = { extract: () => new Promise<Record<string, unknown>>(() => {}) };

for (const n of [10_000, 100_000]) {
	const files = Array.from({ length: n }, (_, i) => makeFileEntry(`photo ${i}.jpg`, `/bench/photo ${i}.jpg`, { size: i }));
	describe(`${n.toLocaleString('en')} files`, () => {
		bench('semantic demand for each, then visible demand for a screenful', () => {
			const cache = new MetadataValueCache(never);
			cache.pruneToListing(files);
			for (const f of files) cache.request('sort', f, 'semantic');
			for (const f of files.slice(0, 60)) cache.request('cell', f, 'visible');
		}, { iterations: 3 });
	});
}
