import { afterEach, describe, expect, it, vi } from 'vitest';
import { forgetRemoteImagesForTests, isRemoteImageAddress, remoteImagesIn, showRemoteImages } from './remote-images';

const PAGE = 'http://127.0.0.1:4100/main';

describe('isRemoteImageAddress', () => {
	it.each([
		['http://127.0.0.2:9000/cover.png?s=1', true],
		['https://example.org/a.png', true],
		['//example.org/a.png', true],
		['HTTP://LOCALHOST:4100/a.png', true],
		['http://[::ffff:127.0.0.1]:4100/a.png', true],
		['http://127.0.0.1:4100/asset/x.png', false],
		['/asset/x.png', false],
		['cover.png', false],
		['data:image/png;base64,AAAA', false],
		['blob:http://127.0.0.1:4100/1', false],
		['', false],
		[null, false]
	])('%s → %s', (address, remote) => {
		expect(isRemoteImageAddress(address, PAGE)).toBe(remote);
	});
});

describe('showRemoteImages', () => {
	afterEach(() => forgetRemoteImagesForTests());

	it('fetches each remote picture once through the core and leaves the program’s own alone', async () => {
		const root = document.createElement('div');
		root.innerHTML =
			'<img src="http://127.0.0.2:9/a.png"><img src="http://127.0.0.2:9/a.png">' +
			`<img src="${location.origin}/asset/own.png"><img src="x.png" srcset="http://127.0.0.2:9/b.png 2x">`;
		expect(remoteImagesIn(root)).toHaveLength(3);
		const created = vi.spyOn(URL, 'createObjectURL').mockImplementation(() => 'blob:made');
		const fetchBytes = vi.fn(async (_url: string) => new ArrayBuffer(3));
		await Promise.all(showRemoteImages(root, fetchBytes));
		expect(fetchBytes.mock.calls.map(([url]) => url).sort()).toEqual(['http://127.0.0.2:9/a.png', 'http://127.0.0.2:9/b.png']);
		const imgs = [...root.querySelectorAll('img')];
		expect(imgs.map((img) => img.getAttribute('src'))).toEqual(['blob:made', 'blob:made', `${location.origin}/asset/own.png`, 'blob:made']);
		expect(imgs[3].hasAttribute('srcset')).toBe(false);
		expect(remoteImagesIn(root)).toHaveLength(0);
		created.mockRestore();
	});

	it('a picture the core could not fetch is left empty, not pointed at the remote address', async () => {
		const root = document.createElement('div');
		root.innerHTML = '<img src="http://127.0.0.2:9/gone.png">';
		await Promise.all(showRemoteImages(root, async () => Promise.reject(new Error('Failed to download image: HTTP 404'))));
		expect(root.querySelector('img')!.getAttribute('src')).toBe('');
	});
});
