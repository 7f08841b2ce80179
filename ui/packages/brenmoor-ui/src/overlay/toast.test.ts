import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { ToastManager } from './toast-manager.svelte';
import ToastOverlay from './ToastOverlay.svelte';
import { stubAnimations } from '../testing/animations';

stubAnimations();

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
	cleanup();
	vi.useRealTimers();
});

const messages = (m: ToastManager) => m.toasts.map((t) => t.message);

describe('ToastManager', () => {
	it('keeps the five newest of six toasts', () => {
		const m = new ToastManager();
		for (let i = 1; i <= 6; i++) m.add({ message: `t${i}` });
		expect(messages(m)).toEqual(['t2', 't3', 't4', 't5', 't6']);
		expect(m.toasts.map((t) => t.id)).toEqual(['toast-2', 'toast-3', 'toast-4', 'toast-5', 'toast-6']);
	});

	it('replaces a listed toast in place and restarts its timer', () => {
		const m = new ToastManager();
		const first = m.add({ message: 'saving', duration: 1000 });
		m.add({ message: 'other', duration: 0 });
		vi.advanceTimersByTime(800);
		expect(m.add({ id: first, message: 'saved', variant: 'success', duration: 1000 })).toBe(first);
		expect(messages(m)).toEqual(['saved', 'other']);
		vi.advanceTimersByTime(800);
		expect(messages(m)).toEqual(['saved', 'other']);
		vi.advanceTimersByTime(200);
		expect(messages(m)).toEqual(['other']);
	});

	it('dismisses after the duration, keeps non-positive durations and cancels timers on clear', () => {
		const m = new ToastManager();
		m.add({ message: 'default' });
		m.add({ message: 'sticky', duration: 0 });
		m.add({ message: 'negative', duration: -1 });
		vi.advanceTimersByTime(4000);
		expect(messages(m)).toEqual(['sticky', 'negative']);
		m.clear();
		const late = m.add({ message: 'late', duration: 100 });
		m.dismiss(late);
		m.dismiss('nope');
		expect(m.toasts).toEqual([]);
		expect(vi.getTimerCount()).toBe(0);
	});

	it('never generates an id a caller already used', () => {
		const m = new ToastManager();
		m.add({ id: 'toast-1', message: 'mine', duration: 0 });
		const generated = m.add({ message: 'auto', duration: 0 });
		expect(generated).not.toBe('toast-1');
		expect(messages(m)).toEqual(['mine', 'auto']);
	});

	it.each(['success', 'error', 'warning', 'info'] as const)('%s adds a toast of that variant', (variant) => {
		const m = new ToastManager();
		m[variant]('done', { description: 'more' });
		expect(m.toasts[0]).toMatchObject({ message: 'done', description: 'more', variant });
	});

	it('honours a smaller maximum', () => {
		const m = new ToastManager(2);
		['a', 'b', 'c'].forEach((message) => m.add({ message }));
		expect(messages(m)).toEqual(['b', 'c']);
	});
});

describe('ToastOverlay', () => {
	it('runs an action and then dismisses, and offers Dismiss on dismissible toasts', async () => {
		const m = new ToastManager();
		const undo = vi.fn();
		render(ToastOverlay, { manager: m });
		m.add({ message: 'Moved 3 files', action: { label: 'Undo', onclick: undo } });
		m.add({ message: 'Pinned', dismissible: false });
		await Promise.resolve();
		expect(screen.getAllByRole('alert')).toHaveLength(2);
		expect(screen.getAllByRole('button', { name: 'Dismiss' })).toHaveLength(1);
		await fireEvent.click(screen.getByRole('button', { name: 'Undo' }));
		expect(undo).toHaveBeenCalledTimes(1);
		expect(messages(m)).toEqual(['Pinned']);
	});
});
