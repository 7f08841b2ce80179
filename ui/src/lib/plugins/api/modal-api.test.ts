import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { ModalManager, ModalOverlay } from 'brenmoor-ui';
import type { ModalChoice } from './modal-api';

let manager: ModalManager;
vi.mock('brenmoor-ui', async (original) => ({ ...(await original<object>()), getModalManager: () => manager }));
const { createModalAPI } = await import('./modal-api');

if (typeof Element.prototype.animate !== 'function')
	Element.prototype.animate = function () {
		const animation = { onfinish: null as null | (() => void), cancel() {}, finished: Promise.resolve() };
		queueMicrotask(() => animation.onfinish?.());
		return animation as unknown as Animation;
	};

beforeEach(() => {
	manager = new ModalManager();
	render(ModalOverlay, { manager });
});
afterEach(cleanup);

const settle = async () => {
	for (let i = 0; i < 5; i++) {
		await tick();
		await new Promise((r) => setTimeout(r, 0));
	}
};
/** Waits for the dialog (its component loads on first use). */
const opened = async () => {
	await vi.waitFor(() => expect(document.querySelector('[role="dialog"]')).not.toBeNull(), { timeout: 10_000 });
	await settle();
};
const dialogText = () => document.querySelector('[role="dialog"]')?.textContent?.replace(/\s+/g, ' ').trim() ?? null;
const key = (name: string, target: Window | Element = window) => fireEvent.keyDown(target, { key: name });
const backdrop = () => fireEvent.click(document.querySelector('[role="dialog"]')!);

describe('modal.choose', () => {
	it.each([
		['no choices', [], 'Modal choices must not be empty'],
		['a blank id', [{ id: ' ', label: 'A' }], 'Modal choice ids and labels must be non-empty'],
		['a missing label', [{ id: 'a' }], 'Modal choice ids and labels must be non-empty'],
		['a repeated id', [{ id: 'a', label: 'A' }, { id: 'a', label: 'B' }], 'Duplicate modal choice id: "a"']
	])('refuses %s before any dialog opens', async (_name, choices, message) => {
		// Untyped callers (a community plug-in's frame) can pass anything.
		await expect(createModalAPI().choose({ title: 'Pick', choices: choices as ModalChoice[] })).rejects.toThrow(message);
		expect(manager.stack).toEqual([]);
	});

	it('shows one button per choice with its description and answers the chosen id', async () => {
		const answer = createModalAPI().choose({
			title: 'Open with',
			message: 'Pick a viewer',
			choices: [
				{ id: 'text', label: 'Text', description: 'Plain text editor' },
				{ id: 'hex', label: 'Hex', variant: 'danger' }
			]
		});
		await opened();
		expect(dialogText()).toBe('Open with Pick a viewer Text Plain text editor Hex Cancel');
		expect(document.querySelector('[data-choice="text"]')?.className).toMatch(/secondary/);
		expect(document.querySelector('[data-choice="hex"]')?.className).toMatch(/danger/);
		// A click outside keeps it open.
		await backdrop();
		await settle();
		expect(manager.stack).toHaveLength(1);
		await fireEvent.click(screen.getByText('Hex'));
		await expect(answer).resolves.toBe('hex');
	});

	it('answers null on Escape or cancel, and refuses an id it did not offer', async () => {
		const api = createModalAPI();
		const choices = [{ id: 'a', label: 'A' }];
		const escaped = api.choose({ title: 'Pick', choices, cancelLabel: 'Never mind' });
		await opened();
		expect(screen.getByRole('button', { name: 'Never mind' })).toBeTruthy();
		await key('Escape');
		await expect(escaped).resolves.toBeNull();
		const cancelled = api.choose({ title: 'Pick', choices });
		await opened();
		await fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
		await expect(cancelled).resolves.toBeNull();
		const odd = api.choose({ title: 'Pick', choices });
		await opened();
		manager.close('zzz');
		await expect(odd).rejects.toThrow('Modal returned an unknown choice id: "zzz"');
	});
});

describe('modal.prompt', () => {
	it('keeps the dialog open with the check’s message, then closes with the text', async () => {
		const checked: string[] = [];
		let release!: () => void;
		const validate = vi.fn(async (value: string) => {
			checked.push(value);
			if (value === 'slow') await new Promise<void>((r) => (release = r));
			if (value === 'boom') throw new Error('Name is taken');
			if (value === 'blank') throw new Error('');
			return value.length < 3 ? 'At least 3 characters' : undefined;
		});
		const answer = createModalAPI().prompt({ title: 'Rename', defaultValue: 'ab', validate });
		await opened();
		const field = screen.getByRole('textbox', { name: 'Rename' }) as HTMLInputElement;
		const confirm = () => screen.getByRole('button', { name: 'Confirm' });
		const error = () => document.querySelector('[role="alert"]')?.textContent ?? null;

		await fireEvent.click(confirm());
		await settle();
		expect(error()).toBe('At least 3 characters');
		expect(manager.stack).toHaveLength(1);

		for (const [value, shown] of [
			['boom', 'Name is taken'],
			['blank', 'Validation failed']
		]) {
			await fireEvent.input(field, { target: { value } });
			await key('Enter', field);
			await settle();
			expect(error()).toBe(shown);
		}

		// While a check runs the confirm button is busy and Enter starts no second check.
		await fireEvent.input(field, { target: { value: 'slow' } });
		await key('Enter', field);
		await settle();
		expect((confirm() as HTMLButtonElement).disabled).toBe(true);
		await key('Enter', field);
		await settle();
		expect(checked.filter((v) => v === 'slow')).toHaveLength(1);
		release();
		await settle();
		await expect(answer).resolves.toBe('slow');
	});

	it('answers null on Escape and stays open on a click outside; defaults its labels', async () => {
		const answer = createModalAPI().prompt({ title: 'Name', validate: () => 'never' });
		await opened();
		expect(screen.getByRole('button', { name: 'Cancel' })).toBeTruthy();
		await fireEvent.click(screen.getByRole('button', { name: 'Confirm' }));
		await settle();
		await backdrop();
		await settle();
		expect(document.querySelector('[role="alert"]')?.textContent).toBe('never');
		await key('Escape');
		await expect(answer).resolves.toBeNull();
	});
});
