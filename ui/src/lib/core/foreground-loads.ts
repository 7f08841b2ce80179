// Loads the page is waiting on to show something, such as a folder's listing. Background fetches
// (the large icon sets) wait until none is running and what the last one brought has been drawn,
// or at most `FOREGROUND_WAIT_LIMIT_MS`, so a listing of a stalled mount holds nothing back for good.

export const FOREGROUND_WAIT_LIMIT_MS = 5000;

let running = 0;
/** Set from the end of the last load until the page has drawn once after it. */
let settling = false;
let ended = 0;
let waiters: (() => void)[] = [];
// Whether a load has ended and the page has drawn after it with none running.
let drawnOnce = false;

const afterNextPaint = (run: () => void) => {
	if (typeof requestAnimationFrame !== 'function') return void setTimeout(run, 0);
	requestAnimationFrame(() => setTimeout(run, 0));
};

function settle() {
	const mine = ++ended;
	settling = true;
	afterNextPaint(() => {
		if (mine !== ended || running > 0) return;
		settling = false;
		drawnOnce = true;
		const ready = waiters;
		waiters = [];
		for (const resolve of ready) resolve();
	});
}

/** Runs `load` as a foreground load. */
export async function foregroundLoad<T>(load: () => Promise<T>): Promise<T> {
	running++;
	try {
		return await load();
	} finally {
		if (--running === 0) settle();
	}
}

/** A foreground load that lasts until the function it answers is called, or at most `limitMs`. */
export function holdForeground(limitMs: number): () => void {
	let release = () => {};
	void foregroundLoad(
		() =>
			new Promise<void>((resolve) => {
				const limit = setTimeout(resolve, limitMs);
				release = () => {
					clearTimeout(limit);
					resolve();
				};
			})
	);
	return () => release();
}

/** Resolves at the next release of the waiters, or after the limit. */
function waitForRelease(): Promise<void> {
	return new Promise((resolve) => {
		const release = () => {
			clearTimeout(timer);
			waiters = waiters.filter((w) => w !== release);
			resolve();
		};
		const timer = setTimeout(release, FOREGROUND_WAIT_LIMIT_MS);
		waiters.push(release);
	});
}

/** Resolves once no foreground load runs and the page has drawn since the last one ended, or after the limit. */
export function whenNoForegroundLoad(): Promise<void> {
	if (running === 0 && !settling) return Promise.resolve();
	return waitForRelease();
}

/**
 * Resolves once a foreground load has ended and the page has drawn after it with none running (a
 * load that has not started yet holds it too), or after the limit.
 */
export function whenForegroundLoadDrawn(): Promise<void> {
	if (drawnOnce) return whenNoForegroundLoad();
	return waitForRelease();
}
