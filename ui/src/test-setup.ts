import { cleanup } from '@testing-library/svelte';
import { afterAll, beforeAll, vi } from 'vitest';
import { capturePageState, restorePageState, trackTimers } from './test-isolation';

// Files share a worker, its document and its loaded modules: each leaves the page as it found it. The
// state is taken before the file's modules load; timers are counted from its first hook.
const state = capturePageState();
let timers: ReturnType<typeof trackTimers> | undefined;
beforeAll(() => {
	timers = trackTimers();
});

afterAll(async () => {
	// A lazy import a file started (a page shown on its last render) finishes before the file ends, not
	// in the next file or after the worker's environment is gone.
	await vi.dynamicImportSettled();
	cleanup();
	if (vi.isFakeTimers()) {
		// As with real timers (see trackTimers): what was pending on the fake clock runs now.
		try {
			vi.runOnlyPendingTimers();
		} catch {
			// The file's tests are over.
		}
	}
	vi.useRealTimers();
	vi.unstubAllGlobals();
	vi.unstubAllEnvs();
	vi.restoreAllMocks();
	timers?.release();
	// A key hold whose deadline was on a fake clock the file dropped ends as a press ends it.
	if (typeof window !== 'undefined') window.dispatchEvent(new Event('pointerdown'));
	restorePageState(state);
});
