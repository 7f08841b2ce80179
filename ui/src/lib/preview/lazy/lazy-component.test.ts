import { render, screen } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { describe, expect, it, vi } from 'vitest';
import { lazyComponent } from './lazy-component';
import Greeting from './fixtures/Greeting.svelte';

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
		render(Lazy, { props: { name: 'Linus' } });
		expect(await screen.findByText('Hello Linus')).toBeTruthy();
		expect(load).toHaveBeenCalledTimes(1);
	});

	it('says so when the code cannot load, and tries again next time', async () => {
		const load = vi.fn().mockRejectedValueOnce(new Error('offline')).mockResolvedValue({ default: Greeting });
		const Lazy = lazyComponent(load);
		render(Lazy, { props: { name: 'Ada' } });
		expect((await screen.findByRole('alert')).textContent).toContain('offline');
		render(Lazy, { props: { name: 'Ada' } });
		expect(await screen.findByText('Hello Ada')).toBeTruthy();
	});
});
