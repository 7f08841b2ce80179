// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';

afterEach(() => {
	vi.useRealTimers();
	vi.unstubAllGlobals();
	vi.resetModules();
});

describe("the Page's code loaded ahead", () => {
	it('loads once the window is idle, once however often it is asked, and again after a failed load', async () => {
		let idle: (() => void) | null = null;
		vi.stubGlobal('requestIdleCallback', (run: () => void) => ((idle = run), 1));
		const { preloadPageCode, preloadPageCodeWhenIdle } = await import('./page-code');
		let fail = true;
		const load = vi.fn(() => (fail ? Promise.reject(new Error('offline')) : Promise.resolve({})));
		preloadPageCodeWhenIdle([load]);
		preloadPageCodeWhenIdle([load]);
		expect(load).not.toHaveBeenCalled();
		const run = idle!;
		idle = null;
		run();
		expect(load).toHaveBeenCalledTimes(1);
		// The failed load is forgotten, so the next ask loads again; a load that succeeded is kept.
		await new Promise((r) => setTimeout(r, 0));
		fail = false;
		preloadPageCode([load]);
		expect(load).toHaveBeenCalledTimes(2);
		await new Promise((r) => setTimeout(r, 0));
		preloadPageCode([load]);
		preloadPageCodeWhenIdle([load]);
		expect(load).toHaveBeenCalledTimes(2);
		expect(idle).toBeNull();
	});
});
