import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { ModalManager, getModalManager, setPageModalManager, useModalManagerAPI } from './modal-manager.svelte';
import ModalOverlay from './ModalOverlay.svelte';
import ConfirmDialog from './dialogs/ConfirmDialog.svelte';
import AlertDialog from './dialogs/AlertDialog.svelte';
import { stubAnimations } from '../testing/animations';

stubAnimations();

let manager: ModalManager;

beforeEach(() => {
	vi.spyOn(Element.prototype, 'getClientRects').mockImplementation(() => [{}] as unknown as DOMRectList);
	manager = new ModalManager();
	render(ModalOverlay, { manager });
});
afterEach(() => {
	manager.closeAll();
	cleanup();
	vi.restoreAllMocks();
});

const settle = async () => {
	for (let i = 0; i < 5; i++) {
		await Promise.resolve();
		await tick();
	}
};
const key = (k: string, target: EventTarget = window) => {
	const event = new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true });
	target.dispatchEvent(event);
	return event;
};
const layers = () => [...document.querySelectorAll<HTMLElement>('.qrx-modal-layer')];

function track<T>(promise: Promise<T>) {
	const state: { done: boolean; value?: T } = { done: false };
	promise.then((value) => Object.assign(state, { done: true, value }));
	return state;
}

describe('modal stack', () => {
	it('closes only the top modal on Escape and leaves the lower one pending', async () => {
		const lower = track(manager.open(ConfirmDialog, { title: 'Lower' }));
		const upper = track(manager.open(ConfirmDialog, { title: 'Upper' }));
		await settle();
		expect(layers().map((l) => l.style.zIndex)).toEqual(['1000', '1010']);
		expect(layers()[0].inert).toBe(true);
		expect(key('Escape').defaultPrevented).toBe(true);
		await settle();
		expect(upper).toEqual({ done: true, value: undefined });
		expect(lower.done).toBe(false);
		expect(screen.getByText('Lower')).toBeTruthy();
		expect(layers()[0].inert).toBe(false);
	});

	it('closes on a backdrop click only when allowed, and not from a click inside the content', async () => {
		const blocked = track(manager.open(ConfirmDialog, { title: 'Keep' }, { closeOnBackdrop: false }));
		await settle();
		await fireEvent.click(layers()[0]);
		await settle();
		expect(blocked.done).toBe(false);
		manager.close(true);
		await settle();
		expect(blocked).toEqual({ done: true, value: true });

		const open = track(manager.open(ConfirmDialog, { title: 'Go' }));
		await settle();
		await fireEvent.click(screen.getByText('Go'));
		expect(open.done).toBe(false);
		await fireEvent.click(layers()[0]);
		await settle();
		expect(open).toEqual({ done: true, value: undefined });
	});

	it('lets a lower modal settle through its own onClose', async () => {
		const lower = track(manager.open(ConfirmDialog, { title: 'Lower' }));
		const upper = track(manager.open(ConfirmDialog, { title: 'Upper' }));
		await settle();
		(manager.stack[0].props.onClose as (r: unknown) => void)('mine');
		await settle();
		expect(lower).toEqual({ done: true, value: 'mine' });
		expect(upper.done).toBe(false);
	});

	it('copies icon options into props that lack them and resolves everything on closeAll', async () => {
		const a = track(manager.open(ConfirmDialog, { title: 'A', icon: 'x:own' }, { icon: 'x:opt', iconColor: 'red' }));
		expect(manager.stack[0].props).toMatchObject({ icon: 'x:own', iconColor: 'red' });
		const b = track(manager.open(ConfirmDialog, { title: 'B' }));
		manager.closeAll();
		await settle();
		expect([a, b]).toEqual([{ done: true, value: undefined }, { done: true, value: undefined }]);
		expect(manager.hasModals).toBe(false);
		manager.close('ignored');
	});
});

describe('built-in dialogs', () => {
	it('confirm resolves false when dismissed with Escape', async () => {
		const result = track(manager.confirm({ title: 'Delete?', danger: true }));
		await settle();
		key('Escape');
		await settle();
		expect(result).toEqual({ done: true, value: false });
	});

	it('confirm shows its message literally, starts on its confirm button and confirms on Enter anywhere', async () => {
		const result = track(manager.confirm({ title: 'Run', message: '<img src=x onerror=alert(1)> & more' }));
		await settle();
		expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Confirm' }));
		expect(screen.getByText('<img src=x onerror=alert(1)> & more')).toBeTruthy();
		expect(document.querySelector('.qrx-modal-layer img')).toBeNull();
		key('Enter', document.body);
		await settle();
		expect(result).toEqual({ done: true, value: true });
	});

	it('leaves Enter on a focused Cancel button to that button', async () => {
		const result = track(manager.confirm({ title: 'Delete files', danger: true }));
		await settle();
		const cancel = screen.getByRole('button', { name: 'Cancel' });
		cancel.focus();
		key('Enter', cancel);
		await fireEvent.click(cancel);
		await settle();
		expect(result).toEqual({ done: true, value: false });
	});

	it('reacts to Enter only in the top dialog', async () => {
		const lower = track(manager.confirm({ title: 'Lower' }));
		await settle();
		const upper = track(manager.open(AlertDialog, { title: 'Upper' }));
		await settle();
		key('Enter', document.body);
		await settle();
		expect(upper.done).toBe(true);
		expect(lower.done).toBe(false);
	});

	it('prompt returns the typed text on Enter and null when dismissed', async () => {
		const typed = track(manager.prompt({ title: 'Rename', defaultValue: 'old.txt', placeholder: 'Name' }));
		await settle();
		const field = screen.getByPlaceholderText('Name') as HTMLInputElement;
		expect(field.value).toBe('old.txt');
		expect(document.activeElement).toBe(field);
		expect([field.selectionStart, field.selectionEnd]).toEqual([0, 7]);
		await fireEvent.input(field, { target: { value: '' } });
		await fireEvent.keyDown(field, { key: 'Enter' });
		await settle();
		expect(typed).toEqual({ done: true, value: '' });

		const dismissed = track(manager.prompt({ title: 'Rename' }));
		await settle();
		key('Escape');
		await settle();
		expect(dismissed).toEqual({ done: true, value: null });
	});

	it('alert resolves when its backdrop is clicked', async () => {
		const done = track(manager.alert({ title: 'Heads up', message: 'line one\nline two' }));
		await settle();
		await fireEvent.click(layers()[0]);
		await settle();
		expect(done.done).toBe(true);
	});

	it('loads the dialogs itself when no host registered them', async () => {
		const standalone = new ModalManager();
		const result = track(standalone.confirm({ title: 'Early' }));
		await vi.waitFor(() => expect(standalone.stack).toHaveLength(1));
		standalone.close(true);
		await settle();
		expect(result).toEqual({ done: true, value: true });
	});
});

describe('set-up errors', () => {
	it('fails to hand out managers that were not set up', () => {
		// Files share a worker: a window set up by an earlier file is taken down first.
		setPageModalManager(null);
		expect(() => getModalManager()).toThrow(/not set up/);
		expect(() => useModalManagerAPI()).toThrow();
	});
});
