import { beforeAll, describe, expect, it, vi } from 'vitest';
import { canRenderMetadataHtml, getMetadataLogicExtractKey, resolveMetadataLogicValue, warnMissingRawKeyForHtml } from './metadata-field.logic';
import { loadMetadataHtmlSanitizer } from './metadata-html.logic';

// The sanitiser's code loads on demand; these cases read values once it is in.
beforeAll(() => loadMetadataHtmlSanitizer());

const size = { key: 'sizeFormatted', format: 'html', rawKey: ' size ' };

describe('logic values', () => {
	it('reads the raw key of an HTML field and the key of any other', () => {
		expect(canRenderMetadataHtml(size)).toBe(true);
		expect(getMetadataLogicExtractKey(size)).toBe('size');
		expect(canRenderMetadataHtml({ key: 'x', format: 'html', rawKey: ' ' })).toBe(false);
		expect(getMetadataLogicExtractKey({ key: 'x', format: 'html' })).toBe('x');
	});

	it.each([
		['the plain value', { size: 1536, sizeFormatted: '<b>1.5 KB</b>' }, 1536],
		['zero as a value', { size: 0 }, 0],
		['the shown text when the plain value is missing', { size: null, sizeFormatted: '<b>1.5</b> KB' }, '1.5 KB'],
		['nothing when the text is empty too', { sizeFormatted: '<script>x</script>' }, undefined],
		['nothing without a record', undefined, undefined]
	])('gives %s', (_, extracted, value) => {
		expect(resolveMetadataLogicValue(extracted, size)).toBe(value);
	});

	it('warns once per provider and key about an HTML field without a raw key', () => {
		const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
		const field = { key: 'title', format: 'html' };
		warnMissingRawKeyForHtml(field, 'p');
		warnMissingRawKeyForHtml(field, 'p');
		warnMissingRawKeyForHtml(size, 'p');
		expect(warn.mock.calls).toEqual([['[metadata] format "html" on field "title" (p) requires rawKey - HTML rendering disabled']]);
		warn.mockRestore();
	});
});
