/**
 * The longest step of work done while the page is idle: an idle period may last 50 ms, and a key, a
 * reply or a click arriving meanwhile would wait for the step to end.
 */
export const IDLE_STEP_MS = 8;

export type IdleHandle = { cancel: () => void };

/** Runs `run` once the page is idle, with a `stop` that says when its step has taken its time. */
export function whenIdle(run: (stop: () => boolean) => void): IdleHandle {
	const w = globalThis as { requestIdleCallback?: (cb: (d: { timeRemaining(): number }) => void, o?: { timeout: number }) => number; cancelIdleCallback?: (h: number) => void };
	if (w.requestIdleCallback && w.cancelIdleCallback) {
		const h = w.requestIdleCallback(
			(d) => {
				const end = performance.now() + IDLE_STEP_MS;
				run(() => d.timeRemaining() < 1 || performance.now() >= end);
			},
			{ timeout: 500 }
		);
		return { cancel: () => w.cancelIdleCallback!(h) };
	}
	const h = setTimeout(() => {
		const end = performance.now() + IDLE_STEP_MS;
		run(() => performance.now() >= end);
	}, 0);
	return { cancel: () => clearTimeout(h) };
}
