import { cleanup, render } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import Labelled from '../testing/Labelled.svelte';
import DeferredModuleSurface from './DeferredModuleSurface.svelte';

afterEach(() => {
	cleanup();
	vi.useRealTimers();
	vi.unstubAllGlobals();
});

// The frames the page would paint: each runs the callbacks asked for before it.
function frames() {
	let queued: FrameRequestCallback[] = [];
	vi.stubGlobal('requestAnimationFrame', (run: FrameRequestCallback) => queued.push(run));
	vi.stubGlobal('cancelAnimationFrame', (handle: number) => (queued[handle - 1] = () => {}));
	return () => {
		const now = queued;
		queued = [];
		for (const run of now) run(performance.now());
	};
}

describe('a deferred module surface', () => {
	it('leaves its module out of the frame that paints the chrome and draws it in the task after it', async () => {
		vi.useFakeTimers();
		const paint = frames();
		const { queryByText } = render(DeferredModuleSurface, { props: { component: Labelled, props: { label: 'Body' } } });
		await vi.advanceTimersByTimeAsync(50);
		expect(queryByText('Body'), 'nothing before the first frame').toBeNull();
		paint();
		expect(queryByText('Body'), 'not in the frame with the chrome').toBeNull();
		await vi.advanceTimersByTimeAsync(1);
		expect(queryByText('Body'), 'drawn without waiting for a second frame').not.toBeNull();
	});

	it('draws nothing when it goes before its frame comes', async () => {
		vi.useFakeTimers();
		const paint = frames();
		const { unmount } = render(DeferredModuleSurface, { props: { component: Labelled, props: { label: 'Body' } } });
		unmount();
		paint();
		await vi.advanceTimersByTimeAsync(10);
		expect(document.body.textContent).not.toContain('Body');
	});
});
