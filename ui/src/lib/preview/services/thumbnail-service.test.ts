// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DMG_THUMBNAIL_MISS, isDmgThumbnailMiss, KEPT_PICTURES, MAX_CONCURRENCY, ThumbnailService, type ThumbnailRequest } from './thumbnail-service';

interface Call {
	name: string;
	args: Record<string, unknown>;
	resolve: (value: unknown) => void;
	reject: (error: unknown) => void;
}

/** A core whose commands answer only when the test says so. */
function fakeBridge() {
	const calls: Call[] = [];
	const invoke = <T>(name: string, args: Record<string, unknown> = {}) =>
		new Promise<T>((resolve, reject) => calls.push({ name, args, resolve: resolve as (v: unknown) => void, reject }));
	const service = new ThumbnailService(invoke);
	const find = (path: string) => {
		const call = calls.find((c) => (c.args.path ?? c.args.dmgPath) === path);
		if (!call) throw new Error(`no call for ${path}`);
		return call;
	};
	return { calls, service, find };
}

const img = (path: string, size = 256, format: ThumbnailRequest['format'] = 'jpg', quality = 80): ThumbnailRequest => ({ path, size, format, quality });
const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
	vi.useFakeTimers();
});
afterEach(() => {
	vi.useRealTimers();
});

describe('queueing', () => {
	it('runs four commands at once and starts the fifth when one ends; the waiting ones are asked in one call, whose answers settle them', async () => {
		const { calls, service, find } = fakeBridge();
		const names = ['a', 'b', 'c', 'd', 'e', 'f', 'g'].map((n) => `/p/${n}.jpg`);
		const answers = names.map((name) => service.getImageThumbnailPath(img(name)));
		await settle();
		const thumbnailCalls = () => calls.filter((c) => c.name === 'get_image_thumbnail_cmd');
		expect(thumbnailCalls().map((c) => c.args.path)).toEqual(names.slice(0, MAX_CONCURRENCY));
		const together = calls.filter((c) => c.name === 'get_image_thumbnails_cmd');
		expect(together.map((c) => c.args)).toEqual([{ requests: [img('/p/e.jpg'), img('/p/f.jpg'), img('/p/g.jpg')] }]);
		expect(service.getThumbnailServiceStats()).toMatchObject({ running: MAX_CONCURRENCY, highQueue: 3, inflightCount: 7 });
		// Its answer settles the waiting ones it made; a failure is left to the request's own call.
		together[0].resolve([{ path: '/cache/e.jpg' }, { error: 'Failed to decode image: bad' }, { path: '/cache/g.jpg' }]);
		await expect(answers[4]).resolves.toBe('/cache/e.jpg');
		await expect(answers[6]).resolves.toBe('/cache/g.jpg');
		expect(service.getThumbnailServiceStats()).toMatchObject({ highQueue: 1, memoCount: 2 });
		find('/p/b.jpg').resolve('/cache/b.webp');
		await expect(answers[1]).resolves.toBe('/cache/b.webp');
		await settle();
		expect(thumbnailCalls()).toHaveLength(5);
		expect(thumbnailCalls()[4].args).toEqual({ path: '/p/f.jpg', size: 256, format: 'jpg', quality: 80 });
	});

	it('keeps the picture a call for several brought for its first taker, also one drawn after the answer, within a bound', async () => {
		const { calls, service } = fakeBridge();
		for (const n of ['a', 'b', 'c', 'd']) void service.getImageThumbnailPath(img(`/p/${n}.jpg`));
		const taken = ['e', 'f', 'g'].map((n) =>
			service.getImageThumbnailPath(img(`/p/${n}.jpg`)).then((path) => [path, service.takeImageThumbnailPicture(path)])
		);
		await settle();
		calls.find((c) => c.name === 'get_image_thumbnails_cmd')!.resolve([
			{ path: '/cache/e.jpg', picture: 'AAEC' },
			{ path: '/cache/f.png', picture: 'AwQF' },
			{ path: '/cache/g.jpg' }
		]);
		expect(await Promise.all(taken)).toEqual([
			['/cache/e.jpg', 'data:image/jpeg;base64,AAEC'],
			['/cache/f.png', 'data:image/png;base64,AwQF'],
			['/cache/g.jpg', undefined]
		]);
		expect(service.takeImageThumbnailPicture('/cache/e.jpg')).toBeUndefined();
		// A screen asked ahead of its tiles: each tile drawn later takes its picture, once.
		const ahead = Array.from({ length: KEPT_PICTURES + 1 }, (_, i) => `h${i}`);
		const before = calls.length;
		for (const n of ahead) void service.getImageThumbnailPath(img(`/p/${n}.jpg`));
		await settle();
		for (const call of calls.slice(before).filter((c) => c.name === 'get_image_thumbnails_cmd')) {
			call.resolve((call.args.requests as { path: string }[]).map((r) => ({ path: r.path.replace('/p/', '/cache/'), picture: 'BgcI' })));
		}
		await vi.advanceTimersByTimeAsync(1000);
		expect(service.takeImageThumbnailPicture('/cache/h1.jpg')).toBe('data:image/jpeg;base64,BgcI');
		expect(service.takeImageThumbnailPicture('/cache/h1.jpg')).toBeUndefined();
		expect(service.takeImageThumbnailPicture(`/cache/h${KEPT_PICTURES}.jpg`)).toBe('data:image/jpeg;base64,BgcI');
		// Past the bound the oldest went.
		expect(service.takeImageThumbnailPicture('/cache/h0.jpg')).toBeUndefined();
	});

	it('a tile out of sight waits behind those in sight and is not started in the core ahead of them', async () => {
		const { calls, service, find } = fakeBridge();
		for (const n of ['a', 'b', 'c', 'd']) void service.getImageThumbnailPath(img(`/p/${n}.jpg`));
		void service.getImageThumbnailPath(img('/p/below.jpg'), 'low');
		void service.getImageThumbnailPath(img('/p/seen.jpg'));
		await settle();
		const together = calls.filter((c) => c.name === 'get_image_thumbnails_cmd');
		expect(together.map((c) => c.args)).toEqual([{ requests: [img('/p/seen.jpg')] }]);
		// While the call for several is out, neither its request nor the one out of sight takes a freed slot.
		find('/p/a.jpg').resolve('/cache/a.jpg');
		await settle();
		expect(calls.filter((c) => c.name === 'get_image_thumbnail_cmd')).toHaveLength(4);
		// A failure in its answer is left to the request's own call, which goes first.
		together[0].resolve([{ error: 'Failed to decode image: bad' }]);
		await settle();
		expect(calls.filter((c) => c.name === 'get_image_thumbnail_cmd').map((c) => c.args.path).at(-1)).toBe('/p/seen.jpg');
		// Once none in sight waits, those out of sight are asked in one call too.
		expect(calls.filter((c) => c.name === 'get_image_thumbnails_cmd').map((c) => c.args)).toEqual([
			{ requests: [img('/p/seen.jpg')] },
			{ requests: [img('/p/below.jpg')] }
		]);
	});

	it('serves queued image work before a folder request that was queued first', async () => {
		const { calls, service, find } = fakeBridge();
		for (const n of ['a', 'b', 'c', 'd']) void service.getImageThumbnailPath(img(`/p/${n}.jpg`));
		const folder = service.getFolderThumbnailPath(img('/p/sub'));
		void service.getVideoThumbnailPath(img('/p/v.mp4'));
		find('/p/a.jpg').resolve('/c/a');
		await settle();
		expect(calls.map((c) => c.name).slice(4)).toEqual(['get_video_thumbnail_cmd']);
		find('/p/b.jpg').resolve('/c/b');
		await settle();
		expect(calls[5]).toMatchObject({ name: 'get_folder_thumbnail_cmd', args: { path: '/p/sub' } });
		calls[5].resolve({ path: '/c/sub.webp', kind: 'folder-image' });
		await expect(folder).resolves.toEqual({ path: '/c/sub.webp', kind: 'folder-image' });
	});

	it('shares one command between identical requests and answers later ones from memory', async () => {
		const { calls, service } = fakeBridge();
		const first = service.getImageThumbnailPath(img('/p/a.jpg'));
		const second = service.getImageThumbnailPath(img('/p/a.jpg'));
		expect(service.getCachedImageThumbnailPath(img('/p/a.jpg'))).toBeUndefined();
		await settle();
		calls[0].resolve('/c/a');
		expect(await Promise.all([first, second])).toEqual(['/c/a', '/c/a']);
		await expect(service.getImageThumbnailPath(img('/p/a.jpg'))).resolves.toBe('/c/a');
		expect(service.getCachedImageThumbnailPath(img('/p/a.jpg'))).toBe('/c/a');
		expect(calls).toHaveLength(1);
	});

	it.each([
		['size', img('/p/a.jpg', 128)],
		['format', img('/p/a.jpg', 256, 'webp')],
		['quality', img('/p/a.jpg', 256, 'jpg', 90)]
	])('keeps requests that differ in %s apart', async (_, other) => {
		const { calls, service } = fakeBridge();
		void service.getImageThumbnailPath(img('/p/a.jpg'));
		void service.getImageThumbnailPath(other);
		await settle();
		expect(calls).toHaveLength(2);
	});

	it('sends only path and size for application icons and disk images', async () => {
		const { calls, service } = fakeBridge();
		void service.getAppIconPath('/apps/x.desktop', 32);
		void service.getDmgThumbnailPath('/d/x.dmg', 64);
		await settle();
		expect(calls.map((c) => [c.name, c.args])).toEqual([
			['get_app_icon_cmd', { path: '/apps/x.desktop', size: 32 }],
			['get_dmg_thumbnail_cmd', { dmgPath: '/d/x.dmg', size: 64 }]
		]);
	});
});

describe('leaving a folder', () => {
	it('fails queued work, drops running answers and starts afresh on the next request', async () => {
		const { calls, service, find } = fakeBridge();
		const running = ['a', 'b', 'c', 'd'].map((n) => service.getImageThumbnailPath(img(`/p/${n}.jpg`)));
		const queued = service.getImageThumbnailPath(img('/p/e.jpg'));
		const elsewhere = service.getImageThumbnailPath(img('/q/f.jpg'));
		const outcomes = [...running, queued].map((p) => p.catch((e: DOMException) => `${e.name}: ${e.message}`));
		service.abortThumbnailGenerationForDirectory('/p/');
		await expect(outcomes[4]).resolves.toBe('AbortError: Thumbnail generation aborted');
		find('/p/a.jpg').resolve('/c/a');
		await expect(outcomes[0]).resolves.toBe('AbortError: Thumbnail generation aborted');
		expect(service.getCachedImageThumbnailPath(img('/p/a.jpg'))).toBeUndefined();
		// The other folder's task takes the freed slot once the call for several has failed.
		calls.find((c) => c.name === 'get_image_thumbnails_cmd')!.reject(new Error('gone'));
		await settle();
		expect(calls.map((c) => c.args.path)).toContain('/q/f.jpg');
		const again = service.getImageThumbnailPath(img('/p/b.jpg'));
		find('/p/c.jpg').resolve('/c/c');
		await settle();
		calls.filter((c) => c.name === 'get_image_thumbnails_cmd').at(-1)!.resolve([{ error: 'busy' }]);
		await settle();
		expect(calls.filter((c) => c.args.path === '/p/b.jpg')).toHaveLength(2);
		find('/p/b.jpg').resolve('/c/b-old');
		calls.at(-1)!.resolve('/c/b2');
		find('/q/f.jpg').resolve('/c/f');
		await expect(again).resolves.toBe('/c/b2');
		await expect(elsewhere).resolves.toBe('/c/f');
	});

	it('keeps answers that arrived before the folder was left', async () => {
		const { calls, service } = fakeBridge();
		const a = service.getImageThumbnailPath(img('/p/a.jpg'));
		await settle();
		calls[0].resolve('/c/a');
		await a;
		service.abortThumbnailGenerationForDirectory('/p');
		expect(service.getCachedImageThumbnailPath(img('/p/a.jpg'))).toBe('/c/a');
	});

	it('matches backslash folders without regard to case', async () => {
		const { calls, service } = fakeBridge();
		const a = service.getImageThumbnailPath(img('C:\\Photos\\a.jpg')).catch((e: Error) => e.message);
		service.abortThumbnailGenerationForDirectory('c:\\photos\\');
		calls[0].resolve('/c/a');
		await expect(a).resolves.toBe('Thumbnail generation aborted');
	});
});

describe('memory', () => {
	it('asks the core again after an invalidation, even while the old command still runs', async () => {
		const { calls, service } = fakeBridge();
		const old = service.getImageThumbnailPath(img('/p/a.jpg'));
		await settle();
		service.invalidateThumbnailForPath('/p/a.jpg');
		const fresh = service.getImageThumbnailPath(img('/p/a.jpg'));
		await settle();
		expect(calls).toHaveLength(2);
		calls[0].resolve('/c/old');
		await expect(old).resolves.toBe('/c/old');
		// The stale answer is not what later requests get.
		expect(service.getCachedImageThumbnailPath(img('/p/a.jpg'))).toBeUndefined();
		calls[1].resolve('/c/new');
		await expect(fresh).resolves.toBe('/c/new');
		expect(service.getCachedImageThumbnailPath(img('/p/a.jpg'))).toBe('/c/new');
	});

	it('never asks again for a disk image that had no icon', async () => {
		const { calls, service } = fakeBridge();
		const first = service.getDmgThumbnailPath('/d/x.dmg', 64).catch((e: unknown) => e);
		await settle();
		calls[0].reject(DMG_THUMBNAIL_MISS);
		expect(isDmgThumbnailMiss(await first)).toBe(true);
		const second = await service.getDmgThumbnailPath('/d/x.dmg', 64).catch((e: unknown) => e);
		expect(second).toBeInstanceOf(Error);
		expect(isDmgThumbnailMiss(second)).toBe(true);
		expect(calls).toHaveLength(1);
	});

	it('does not remember other failures', async () => {
		const { calls, service } = fakeBridge();
		const first = service.getImageThumbnailPath(img('/p/a.jpg')).catch((e: unknown) => e);
		await settle();
		calls[0].reject('Failed to decode /p/a.jpg');
		await expect(first).resolves.toBe('Failed to decode /p/a.jpg');
		void service.getImageThumbnailPath(img('/p/a.jpg'));
		await settle();
		expect(calls).toHaveLength(2);
	});

	it('asks again for a folder without images, remembers one with a cover', async () => {
		const { calls, service } = fakeBridge();
		const empty = service.getFolderThumbnailPath(img('/p/empty'));
		await settle();
		calls[0].resolve({ path: '', kind: 'mosaic' });
		await expect(empty).resolves.toEqual({ path: '', kind: 'mosaic' });
		void service.getFolderThumbnailPath(img('/p/empty'));
		const full = service.getFolderThumbnailPath(img('/p/full'));
		await settle();
		expect(calls.map((c) => c.args.path)).toEqual(['/p/empty', '/p/empty', '/p/full']);
		calls[2].resolve({ path: '/c/full.webp', kind: 'mosaic' });
		await full;
		await expect(service.getFolderThumbnailPath(img('/p/full'))).resolves.toEqual({ path: '/c/full.webp', kind: 'mosaic' });
		expect(calls).toHaveLength(3);
	});

	it('clearing fails waiting work and forgets every answer', async () => {
		const { calls, service } = fakeBridge();
		const a = service.getImageThumbnailPath(img('/p/a.jpg'));
		await settle();
		calls[0].resolve('/c/a');
		await a;
		for (const n of ['b', 'c', 'd', 'e']) void service.getImageThumbnailPath(img(`/p/${n}.jpg`)).catch(() => {});
		const waiting = service.getFolderThumbnailPath(img('/p/sub')).catch((e: Error) => e.message);
		service.clearThumbnailMemo();
		await expect(waiting).resolves.toBe('Thumbnail generation aborted');
		expect(service.getThumbnailServiceStats()).toMatchObject({ memoCount: 0, inflightCount: 0, highQueue: 0, lowQueue: 0 });
	});
});

describe('idle waiting', () => {
	it('releases waiters once no image work is queued or running', async () => {
		const { calls, service } = fakeBridge();
		await expect(service.waitForImageThumbnailsIdle()).resolves.toBeUndefined();
		const a = service.getImageThumbnailPath(img('/p/a.jpg'));
		let idle = false;
		void service.waitForImageThumbnailsIdle().then(() => (idle = true));
		await settle();
		expect(idle).toBe(false);
		calls[0].resolve('/c/a');
		await a;
		await settle();
		expect(idle).toBe(true);
	});
});
