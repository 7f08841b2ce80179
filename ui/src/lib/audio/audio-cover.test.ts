// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { embeddedCoverUrl, findSiblingCoverArtPath, pickSiblingCover, resetCoverSearchForTests, resolveAudioCoverArtUrl } from './audio-cover';
import type { AudioServices } from './audio-services';

const row = (name: string, is_file = true) => ({ name, path: `/album/${name}`, is_file });

function services(rows: unknown, cover: unknown = null) {
	const invoke = vi.fn(async (name: string) => {
		if (name === 'read_directory') {
			if (rows instanceof Error) throw rows;
			return rows;
		}
		return cover;
	});
	return { invoke, extractMetadata: vi.fn() } as unknown as AudioServices & { invoke: typeof invoke };
}

beforeEach(() => resetCoverSearchForTests());

describe('cover search', () => {
	it.each([
		['the first exact name in listing order', [row('01.mp3'), row('Cover.JPG'), row('front.png')], '/album/Cover.JPG'],
		['the first exact name, front before cover', [row('front.png'), row('Cover.JPG')], '/album/front.png'],
		['a loose name in the second pass', [row('notes.txt'), row('my cover art.webp')], '/album/my cover art.webp'],
		['an exact name before an earlier loose one', [row('old folder scan.jpg'), row('album.jpeg')], '/album/album.jpeg'],
		['no folder and no other extension', [row('cover.jpg', false), row('cover.gif'), row('cover.png.txt')], null],
		['nothing', [], null]
	])('picks %s', (_, rows, found) => {
		expect(pickSiblingCover(rows)).toBe(found);
	});

	it('lists each folder once, remembering misses and read failures', async () => {
		const s = services(new Error('Failed to read /album: permission denied'));
		expect(await findSiblingCoverArtPath('/album/01.mp3', s)).toBeNull();
		expect(await findSiblingCoverArtPath('/album/02.mp3', s)).toBeNull();
		expect(s.invoke).toHaveBeenCalledTimes(1);
	});

	it('answers the sibling as a local-file URL, else the embedded picture as a data URL', async () => {
		expect(await resolveAudioCoverArtUrl('/album/01.mp3', services([row('folder.jpg')]))).toBe('/__quorex/asset/album%2Ffolder.jpg');
		resetCoverSearchForTests();
		expect(await resolveAudioCoverArtUrl('/album/01.mp3', services([], { mime_type: 'image/png', data_base64: 'iVBORw==' }))).toBe(
			'data:image/png;base64,iVBORw=='
		);
	});

	it.each([
		[{ mime_type: 'text/html', data_base64: 'PGI+' }],
		[{ mime_type: 'image/svg+xml', data_base64: 'PHN2Zz4=' }],
		[{ mime_type: 'image/png', data_base64: 'abc"onerror=x' }],
		[{ mime_type: 'image/png', data_base64: '' }],
		[null]
	])('refuses %j as an embedded cover', (cover) => {
		expect(embeddedCoverUrl(cover as never)).toBeNull();
	});
});
