// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { extractImageItems, mayCarryImage, type DropData } from './image-drop';

const drag = (data: Record<string, string>, files: File[] = []): DropData => ({
	types: Object.keys(data),
	files,
	getData: (type) => data[type] ?? ''
});

describe('image drops', () => {
	it.each([
		['a secure link whose last segment is photo.JPG, with a query', { 'text/uri-list': '# c\nhttps://x.test/a/photo.JPG?s=1' }, 'https://x.test/a/photo.JPG?s=1', 'photo.JPG'],
		['an HTML image without an image extension', { 'text/html': '<p><IMG alt="" SRC=\'http://x.test/render?id=1&amp;s=2\'></p>' }, 'http://x.test/render?id=1&s=2', 'render'],
		['plain text that is an image address', { 'text/plain': '  https://x.test/p%20q.webp  ' }, 'https://x.test/p%20q.webp', 'p q.webp']
	])('%s', (_, data, url, name) => {
		expect(extractImageItems(drag(data))).toEqual([{ kind: 'url', url, suggestedFilename: name }]);
	});

	it('ignores a link that is not an image and non-web image sources', () => {
		expect(extractImageItems(drag({ 'text/uri-list': 'https://x.test/page.html', 'text/html': '<img src="file:///a.png">' }))).toEqual([]);
	});

	it('prefers dropped image files and names an unnamed one', () => {
		const png = new File([new Uint8Array([1])], '', { type: 'image/png' });
		const text = new File(['t'], 'notes.txt', { type: 'text/plain' });
		const items = extractImageItems(drag({ 'text/uri-list': 'https://x.test/a.png' }, [text, png]));
		expect(items).toEqual([{ kind: 'file', file: png, suggestedFilename: 'dropped-image' }]);
		expect(mayCarryImage({ types: [], files: [text] })).toBe(false);
		expect(mayCarryImage({ types: ['text/plain'], files: [] })).toBe(true);
	});
});
