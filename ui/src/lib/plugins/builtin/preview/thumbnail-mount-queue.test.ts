// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { createMountQueue } from './thumbnail-mount-queue';

describe('tile mount queue', () => {
	it('starts a batch per interval and drops a start taken back before its turn', () => {
		const pending: (() => void)[] = [];
		const queue = createMountQueue(2, 50, (run) => pending.push(run));
		const started: number[] = [];
		const cancels = [1, 2, 3, 4, 5].map((n) => queue.enqueue(() => started.push(n)));
		cancels[3]();
		pending.shift()!();
		expect(started).toEqual([1, 2]);
		pending.shift()!();
		expect(started).toEqual([1, 2, 3, 5]);
		expect(pending).toHaveLength(0);
	});
});
