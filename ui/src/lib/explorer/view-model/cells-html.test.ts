import { beforeAll, describe, expect, it } from 'vitest';
import { makeFileEntry } from '../file-entry';
import { metadataCellView } from './cells';
import { metadataColumnDefinition } from './columns';
import { loadMetadataHtmlSanitizer } from '$lib/metadata/model/metadata-html.logic';

// The sanitiser's code loads on demand; these cases read values once it is in.
beforeAll(() => loadMetadataHtmlSanitizer());

describe('HTML metadata cells', () => {
	const file = makeFileEntry('main.rs', '/p/main.rs');
	const ready = (data: Record<string, unknown>) => ({ status: () => 'ready', data: () => data });
	const language = metadataColumnDefinition('quorex.metadata.code', { key: 'languageFormatted', label: 'Language', type: 'string', format: 'html', rawKey: 'language' });
	const noRawKey = metadataColumnDefinition('p', { key: 'note', label: 'Note', type: 'string', format: 'html' });

	it.each([
		['sanitised HTML with its text', language, '<span class="font-semibold" onclick="x()">Rust</span><script>alert(1)</script>', { kind: 'html', html: '<span class="font-semibold">Rust</span>', text: 'Rust' }],
		['nothing for HTML that sanitises to nothing', language, '<script>alert(1)</script>', { kind: 'none' }],
		['only the text without a raw key', noRawKey, '<b>bold</b> <img src=x onerror=alert(1)>', { kind: 'text', value: 'bold' }]
	])('shows %s', (_, column, value, view) => {
		expect(metadataCellView(file, column, ready({ [column.metadata!.fieldKey]: value }))).toEqual(view);
	});
});
