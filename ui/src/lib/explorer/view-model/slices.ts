// Work over every entry of a long list in short slices, giving the window back between them.

/** How long one slice may run before the window gets a turn. */
export const SLICE_BUDGET_MS = 12;

export interface SliceRun {
	/** True once every index was visited, false when stopped first; fails with what `visit` threw. */
	readonly done: Promise<boolean>;
	stop(): void;
}

// A message posted to itself runs after pending input and frames, without the clamp nested timers get.
function nextTurn(run: () => void): void {
	if (typeof MessageChannel === 'function') {
		const channel = new MessageChannel();
		channel.port1.onmessage = () => {
			channel.port1.close();
			run();
		};
		channel.port2.postMessage(null);
	} else setTimeout(run, 0);
}

/**
 * Calls `visit(i)` for i from 0 to `count - 1`, in slices of about `budgetMs`, each in a task of its
 * own, the first one too. Stopping lets no further `visit` run.
 */
export function runInSlices(count: number, visit: (i: number) => void, budgetMs = SLICE_BUDGET_MS): SliceRun {
	let stopped = false;
	let settle!: (finished: boolean) => void;
	let fail!: (err: unknown) => void;
	const done = new Promise<boolean>((resolve, reject) => {
		settle = resolve;
		fail = reject;
	});
	let next = 0;
	const slice = () => {
		if (stopped) return;
		const until = performance.now() + budgetMs;
		try {
			// The clock is read every 64 entries: reading it costs more than most visits.
			while (next < count) {
				visit(next++);
				if ((next & 63) === 0 && performance.now() >= until) break;
			}
		} catch (err) {
			stopped = true;
			fail(err);
			return;
		}
		if (next < count) nextTurn(slice);
		else settle(true);
	};
	nextTurn(slice);
	return {
		done,
		stop: () => {
			if (stopped) return;
			stopped = true;
			settle(false);
		}
	};
}
