import { beforeAll, describe, expect, it } from 'vitest';
import { SystemIcons } from 'brenmoor-ui';
import { formatDateRawValue } from '$lib/explorer/view-model/date-display';
import { formatMetadataFieldPlainText, resolveMetadataFieldIcon } from './metadata-property-presentation.logic';
import { loadMetadataHtmlSanitizer } from './model/metadata-html.logic';

// The sanitiser's code loads on demand; these cases read values once it is in.
beforeAll(() => loadMetadataHtmlSanitizer());

const exif = new Date(2021, 4, 6, 7, 8, 9).getTime();

describe('plain text of a field', () => {
	it.each([
		['an EXIF date as that local time', { type: 'date', value: '2021:05:06 07:08:09' }, 'date-iso', formatDateRawValue(exif, 'date-iso', { includeTime: true })],
		['digits as milliseconds', { type: 'date', value: '1700000000000' }, 'datetime-iso', new Date(1700000000000).toISOString()],
		['the medium form without a format', { type: 'date', value: exif }, undefined, formatDateRawValue(exif, 'date-medium', { includeTime: true })],
		['unparseable date text unchanged', { type: 'date', value: 'unknown' }, 'date-iso', 'unknown'],
		['booleans as Yes and No', { type: 'boolean', value: false }, undefined, 'No'],
		['arrays joined', { type: 'array', value: ['a', 'b'] }, undefined, 'a, b'],
		['HTML as its sanitised text', { type: 'string', format: 'html', value: '<b>Rust</b><script>x</script>' }, undefined, 'Rust'],
		['an empty value as nothing', { type: 'string', value: '  ' }, undefined, '']
	])('shows %s', (_, field, displayAs, text) => {
		expect(formatMetadataFieldPlainText(field, displayAs)).toBe(text);
	});

	it('falls back to the neutral icon for a blank one', () => {
		expect(resolveMetadataFieldIcon({ icon: '  ' })).toBe(SystemIcons.fileContent);
		expect(resolveMetadataFieldIcon({ icon: 'x:y' })).toBe('x:y');
	});
});
