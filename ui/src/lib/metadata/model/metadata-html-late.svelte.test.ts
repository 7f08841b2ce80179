import { flushSync } from 'svelte';
import { describe, expect, it } from 'vitest';
import { makeFileEntry } from '$lib/explorer/file-entry';
import { metadataCellView } from '$lib/explorer/view-model/cells';
import { metadataColumnDefinition } from '$lib/explorer/view-model/columns';
import { loadMetadataHtmlSanitizer, sanitizeMetadataHtml, toMetadataHtmlCell } from './metadata-html.logic';

// Fresh modules: the sanitiser must not have been loaded by an earlier file.
// The sanitiser's code comes in after the cells are first drawn: nothing unsanitised shows meanwhile,
// and what asked draws again once it is in.
describe('HTML metadata values before the sanitiser has loaded', () => {
	const file = makeFileEntry('main.rs', '/p/main.rs');
	const language = metadataColumnDefinition('quorex.metadata.code', { key: 'languageFormatted', label: 'Language', type: 'string', format: 'html', rawKey: 'language' });
	const sources = (value: unknown) => ({ status: () => 'ready', data: () => ({ languageFormatted: value }) });
	const value = '<span class="font-semibold" onclick="x()">Rust</span>';

	it('shows a cell loading, never the raw HTML, and draws it once the sanitiser is in', async () => {
		expect(sanitizeMetadataHtml(value)).toBe('');
		expect(toMetadataHtmlCell(value)).toBeUndefined();
		// An empty value has nothing to wait for.
		expect(metadataCellView(file, language, sources(''))).toEqual({ kind: 'none' });

		const seen: unknown[] = [];
		const stop = $effect.root(() => {
			$effect(() => void seen.push(metadataCellView(file, language, sources(value))));
		});
		try {
			flushSync();
			expect(seen).toEqual([{ kind: 'loading' }]);
			await loadMetadataHtmlSanitizer();
			flushSync();
			expect(seen.at(-1)).toEqual({ kind: 'html', html: '<span class="font-semibold">Rust</span>', text: 'Rust' });
		} finally {
			stop();
		}
	});
});
