import { cleanup, render, screen } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { holdUntilFirstRows } from '$lib/core/first-rows';
import { foregroundLoad } from '$lib/core/foreground-loads';
import { lazyComponent } from './lazy-component';
import Greeting from './fixtures/Greeting.svelte';

afterEach(cleanup);

describe('a component loaded when first drawn', () => {
	it('draws the loaded component with live props and loads it once', async () => {
		const load = vi.fn(async () => ({ default: Greeting }));
		const Lazy = lazyComponent(load);
		expect(load).not.toHaveBeenCalled();
		const first = render(Lazy, { props: { name: 'Ada' } });
		expect(await screen.findByText('Hello Ada')).toBeTruthy();
		await first.rerender({ name: 'Grace' });
		flushSync();
		expect(screen.getByText('Hello Grace')).toBeTruthy();
		// Its code in, a later draw is there at once, in the same turn (a column of cells drawn together).
		render(Lazy, { props: { name: 'Linus' } });
		flushSync();
		expect(screen.getByText('Hello Linus')).toBeTruthy();
		expect(load).toHaveBeenCalledTimes(1);
	});

	it('preloaded, is drawn at once at its first draw', async () => {
		const load = vi.fn(async () => ({ default: Greeting }));
		const Lazy = lazyComponent(load);
		await Lazy.preload();
		render(Lazy, { props: { name: 'Ada' } });
		flushSync();
		expect(screen.getByText('Hello Ada')).toBeTruthy();
		expect(load).toHaveBeenCalledTimes(1);
	});

	it('answers the component itself once its code is in, and nothing before', async () => {
		const Lazy = lazyComponent(async () => ({ default: Greeting }));
		expect(Lazy.loaded()).toBeNull();
		await Lazy.preload();
		expect(Lazy.loaded()).toBe(Greeting);
	});

	it('says so when the code cannot load, and tries again next time', async () => {
		const load = vi.fn().mockRejectedValueOnce(new Error('offline')).mockResolvedValue({ default: Greeting });
		const Lazy = lazyComponent(load);
		render(Lazy, { props: { name: 'Ada' } });
		expect((await screen.findByRole('alert')).textContent).toContain('offline');
		render(Lazy, { props: { name: 'Ada' } });
		expect(await screen.findByText('Hello Ada')).toBeTruthy();
	});

	it('with warm, loads its code once the first rows and a listing are drawn, before it is drawn', async () => {
		let drawn!: () => void;
		holdUntilFirstRows(new Promise<void>((resolve) => (drawn = resolve)));
		let listed!: () => void;
		const listing = foregroundLoad(() => new Promise<void>((resolve) => (listed = resolve)));
		const load = vi.fn(async () => ({ default: Greeting }));
		lazyComponent(load, { warm: true });
		const cold = vi.fn(async () => ({ default: Greeting }));
		lazyComponent(cold);
		await new Promise((resolve) => setTimeout(resolve, 20));
		expect(load).not.toHaveBeenCalled();
		drawn();
		await new Promise((resolve) => setTimeout(resolve, 20));
		expect(load).not.toHaveBeenCalled();
		listed();
		await listing;
		await vi.waitFor(() => expect(load).toHaveBeenCalledTimes(1));
		expect(cold).not.toHaveBeenCalled();
	});
});
