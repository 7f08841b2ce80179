import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { getToastManager } from 'brenmoor-ui';
import BoundaryHarness from './testing/BoundaryHarness.svelte';

afterEach(() => {
	cleanup();
	getToastManager().clear();
	vi.restoreAllMocks();
});

describe('PluginSurfaceBoundary', () => {
	it('shows the failure with Try again for a preview and notifies the user', async () => {
		vi.spyOn(console, 'error').mockImplementation(() => {});
		const when = { fail: true };
		render(BoundaryHarness, { surface: 'preview', when });
		expect(screen.getByText('Markdown Preview failed to load')).toBeTruthy();
		expect(getToastManager().toasts.map((t) => t.message)).toEqual(['Markdown Preview failed to load']);
		when.fail = false;
		await fireEvent.click(screen.getByText('Try again'));
		await tick();
		expect(screen.getByText('rendered')).toBeTruthy();
	});

	it('shows nothing and raises no notification for a thumbnail', () => {
		vi.spyOn(console, 'error').mockImplementation(() => {});
		const { container } = render(BoundaryHarness, { surface: 'thumbnail', when: { fail: true } });
		expect(container.textContent?.trim()).toBe('');
		expect(getToastManager().toasts).toEqual([]);
	});
});
