// Staggers tile mounts: one queue per kind for the whole window, starting a batch every interval.
export interface MountQueue {
	/** Queues a start; the answer takes it back out when it has not run yet. */
	enqueue(start: () => void): () => void;
}

const queues = new Map<string, MountQueue>();

type Schedule = (run: () => void, ms: number) => unknown;

export function createMountQueue(batch: number, intervalMs: number, schedule: Schedule = (run, ms) => setTimeout(run, ms)): MountQueue {
	const waiting: (() => void)[] = [];
	let timer: unknown = null;
	const drain = () => {
		timer = null;
		for (const start of waiting.splice(0, batch)) start();
		if (waiting.length > 0) timer = schedule(drain, intervalMs);
	};
	return {
		enqueue(start) {
			waiting.push(start);
			if (timer === null) timer = schedule(drain, 0);
			return () => {
				const at = waiting.indexOf(start);
				if (at >= 0) waiting.splice(at, 1);
			};
		}
	};
}

export function mountQueue(kind: string, batch: number, intervalMs: number): MountQueue {
	let queue = queues.get(kind);
	if (!queue) queues.set(kind, (queue = createMountQueue(batch, intervalMs)));
	return queue;
}
