import { cleanup, render } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ModalManager, PopoverManager, ToastManager, TooltipManager } from 'brenmoor-ui';
import OverlayHosts from './OverlayHosts.svelte';
import ToastHost from './ToastHost.svelte';

const overlays = () => ({ modal: new ModalManager(), popover: new PopoverManager(), tooltip: new TooltipManager() });

// Keys sent to whatever has the focus, as the browser sends them.
function type(text: string) {
	for (const key of text) (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
}

afterEach(() => cleanup());

describe("the window's dialog, popover and tooltip hosts", () => {
	it('draw nothing before the first rows until something is asked for', () => {
		const { container } = render(OverlayHosts, { props: { overlays: overlays(), afterFirstRows: false } });
		expect(container.innerHTML.replace(/<!---->/g, '').trim()).toBe('');
	});

	it('show a dialog asked for before its host loaded, with every key typed while it loaded in its field', async () => {
		const services = overlays();
		render(OverlayHosts, { props: { overlays: services, afterFirstRows: false } });
		const page = vi.fn();
		window.addEventListener('keydown', page);
		const answer = services.modal.prompt({ title: 'New folder' });
		type('Notes 2');
		const field = await vi.waitFor(
			() => {
				const input = document.querySelector<HTMLInputElement>('[role="dialog"] input');
				if (!input || document.activeElement !== input || input.value === '') throw new Error('the dialog has not taken the keys yet');
				return input;
			},
			{ timeout: 10_000 }
		);
		expect(field.value).toBe('Notes 2');
		// None of the held keys reached the page's own shortcuts.
		expect(page).not.toHaveBeenCalled();
		window.removeEventListener('keydown', page);
		services.modal.close('Notes 2');
		await expect(answer).resolves.toBe('Notes 2');
	});
});

describe("the window's toast host", () => {
	it('draws nothing before the first rows; a toast raised before its host loaded shows once it has', async () => {
		const manager = new ToastManager();
		const { container } = render(ToastHost, { props: { manager, afterFirstRows: false } });
		expect(container.innerHTML.replace(/<!---->/g, '').trim()).toBe('');
		manager.error('Could not read the folder');
		await vi.waitFor(() => expect(container.textContent).toContain('Could not read the folder'), { timeout: 10_000 });
	});
});
