import { beforeAll, describe, expect, it } from 'vitest';
import {
	formatFileSize,
	formatFileSizeHtml,
	formatMetadataSemiboldHtml,
	loadMetadataHtmlSanitizer,
	metadataHtmlToPlainText,
	sanitizeMetadataHtml,
	toMetadataHtmlCell
} from './metadata-html.logic';

// The sanitiser's code loads on demand; these cases read values once it is in.
beforeAll(() => loadMetadataHtmlSanitizer());

describe('sizes and semibold values', () => {
	it.each([
		[0, '0 B'],
		[1023, '1023 B'],
		[1536, '1.5 KB'],
		[3 * 1024 ** 2, '3 MB'],
		[2 * 1024 ** 4, '2 TB'],
		[2048 * 1024 ** 4, '2048 TB']
	])('formatFileSize(%d) is %s', (bytes, text) => {
		expect(formatFileSize(bytes)).toBe(text);
	});

	it('splits the HTML size into number and unit spans', () => {
		expect(formatFileSizeHtml(1536)).toBe('<span class="font-medium text-txt-secondary">1.5</span><span class="text-txt-tertiary"> KB</span>');
		expect(formatFileSizeHtml(0)).toBe('<span class="font-medium text-txt-secondary">0</span><span class="text-txt-tertiary"> B</span>');
	});

	it('escapes the semibold value', () => {
		expect(formatMetadataSemiboldHtml('<a & "b">')).toBe('<span class="font-semibold text-txt-secondary">&lt;a &amp; &quot;b&quot;&gt;</span>');
	});
});

describe('sanitising', () => {
	it.each([
		['a script element', '<b>ok</b><script>alert(1)</script>', '<b>ok</b>'],
		['an event attribute', '<span class="font-medium" onclick="alert(1)">hi</span>', '<span class="font-medium">hi</span>'],
		['the window\'s own classes', '<div class="fixed inset-0 z-50 bg-surface">over</div>', '<div>over</div>'],
		['a mix of text styles and other classes', '<span class="absolute font-semibold text-txt-secondary hidden">v</span>', '<span class="font-semibold text-txt-secondary">v</span>'],
		['an image with an error handler', '<img src=x onerror="alert(1)">text', 'text'],
		['a link and a style attribute', '<a href="javascript:alert(1)" style="color:red">go</a>', 'go'],
		['data and aria attributes', '<div data-x="1" aria-label="y" id="z">d</div>', '<div>d</div>'],
		['allowed tags', '<p><em>e</em><code>c</code><br><mark>m</mark></p>', '<p><em>e</em><code>c</code><br><mark>m</mark></p>']
	])('keeps only listed tags and text-style classes from %s', (_, html, clean) => {
		expect(sanitizeMetadataHtml(html)).toBe(clean);
	});

	it('folds the plain text and leaves nothing for HTML that sanitises to nothing', () => {
		expect(metadataHtmlToPlainText('<p>  a\n\n <b>b</b> </p>')).toBe('a b');
		expect(metadataHtmlToPlainText('<script>x</script>')).toBe('');
	});

	it.each([undefined, null, '', '<script>x</script>', '   '])('has no cell for %j', (raw) => {
		expect(toMetadataHtmlCell(raw)).toBeUndefined();
	});

	it('makes a cell with sanitised HTML and its text', () => {
		expect(toMetadataHtmlCell('<span class="text-txt-tertiary">1.5</span><span> KB</span><style>x</style>')).toEqual({
			kind: 'html',
			html: '<span class="text-txt-tertiary">1.5</span><span> KB</span>',
			plainText: '1.5 KB'
		});
	});
});
