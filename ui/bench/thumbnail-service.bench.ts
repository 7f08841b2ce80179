// The thumbnail service's own cost: 10,000 requests over 1,000 keys on a fake core that answers
// at once (queueing, sharing and memo included), and the cost of a request the memo answers.
//   cd ui && npm run bench -- thumbnail-service
import { afterAll, bench, describe } from 'vitest';
import { ThumbnailService, type ThumbnailRequest } from '../src/lib/preview/services/thumbnail-service';

const KEYS = 1_000;
const REQUESTS = 10_000;
const requests: ThumbnailRequest[] = Array.from({ length: KEYS }, (_, i) => ({
	path: `/photos/folder-${i % 50}/image-${i}.jpg`,
	size: 256,
	format: 'webp',
	quality: 80
}));
const fakeCore = <T>(_name: string, args?: Record<string, unknown>) => Promise.resolve(`/cache/${String(args?.path).length}.webp` as T);

// Per-request figures, printed after the runs: the tables give the cost of 10,000.
const runs: Record<string, number[]> = {};
async function timed(name: string, run: () => Promise<void> | void) {
	const start = performance.now();
	await run();
	(runs[name] ??= []).push((performance.now() - start) / REQUESTS);
}
afterAll(() => {
	for (const [name, costs] of Object.entries(runs)) {
		const sorted = costs.sort((a, b) => a - b);
		console.log(`${name}: ${(sorted[Math.floor(sorted.length / 2)] * 1000).toFixed(3)} µs per request (median of ${sorted.length} runs)`);
	}
});

describe('thumbnail service', () => {
	bench(`${REQUESTS} requests over ${KEYS} keys, fresh service`, () => timed('request', async () => {
		const service = new ThumbnailService(fakeCore);
		const pending: Promise<string>[] = [];
		for (let i = 0; i < REQUESTS; i++) pending.push(service.getImageThumbnailPath(requests[(i * 7) % KEYS]));
		await Promise.all(pending);
	}));

	const warm = new ThumbnailService(fakeCore);
	const warmed = Promise.all(requests.map((r) => warm.getImageThumbnailPath(r)));
	bench(`${REQUESTS} memo hits`, async () => {
		await warmed;
		await timed('memo hit (awaited)', async () => {
			for (let i = 0; i < REQUESTS; i++) await warm.getImageThumbnailPath(requests[i % KEYS]);
		});
	});

	bench(`${REQUESTS} synchronous memo reads`, async () => {
		await warmed;
		await timed('synchronous memo read', () => {
			for (let i = 0; i < REQUESTS; i++) warm.getCachedImageThumbnailPath(requests[i % KEYS]);
		});
	});
});
