import { describe, expect, it, vi } from 'vitest';
import { onDemand } from './on-demand';

function deferred<T>() {
	let resolve!: (value: T) => void;
	let reject!: (error: unknown) => void;
	const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
	return { promise, resolve, reject };
}

/** A right-click dispatched on a button, handled by `handler` while it is dispatched. */
function rightClick(handler: (event: MouseEvent) => void) {
	const button = document.createElement('button');
	document.body.append(button);
	button.addEventListener('contextmenu', handler);
	const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 40, clientY: 60, ctrlKey: true });
	button.dispatchEvent(event);
	button.remove();
	return { button, event };
}

describe('code loaded on its first use', () => {
	it('holds the click that asked for it and handles it once loaded, as it stood when it came', async () => {
		const code = deferred<{ open: (x: number, y: number) => string }>();
		const menus = onDemand(() => code.promise);
		const seen: unknown[] = [];
		const { button, event } = rightClick((e) =>
			menus.withEvent(e, (m, held) => {
				held.preventDefault();
				seen.push(m.open(held.clientX, held.clientY), held.currentTarget, held.defaultPrevented, held.getModifierState('Control'));
			})
		);
		// Nothing runs before the code is in, and the window's own menu is kept from showing.
		expect(event.defaultPrevented).toBe(true);
		expect(seen).toEqual([]);
		code.resolve({ open: (x, y) => `menu at ${x},${y}` });
		await vi.waitFor(() => expect(seen).toEqual(['menu at 40,60', button, false, true]));
	});

	it('handles later clicks at once, in the same turn, leaving their default to the handler', async () => {
		const menus = onDemand(() => Promise.resolve({ name: 'menus' }));
		await menus.load();
		const seen: unknown[] = [];
		const { event } = rightClick((e) => menus.withEvent(e, (m, same) => seen.push(m.name, same === e)));
		expect(seen).toEqual(['menus', true]);
		expect(event.defaultPrevented).toBe(false);
	});

	it('asks for the code once however many clicks wait, and tries a failed load again', async () => {
		const first = deferred<string>();
		const load = vi.fn().mockReturnValueOnce(first.promise).mockResolvedValueOnce('in');
		const menus = onDemand(load);
		const error = vi.spyOn(console, 'error').mockImplementation(() => {});
		const used = vi.fn();
		rightClick((e) => menus.withEvent(e, used));
		rightClick((e) => menus.withEvent(e, used));
		first.reject(new Error('offline'));
		await vi.waitFor(() => expect(error).toHaveBeenCalledTimes(2));
		expect(load).toHaveBeenCalledTimes(1);
		expect(used).not.toHaveBeenCalled();
		rightClick((e) => menus.withEvent(e, used));
		await vi.waitFor(() => expect(used).toHaveBeenCalledTimes(1));
		expect(load).toHaveBeenCalledTimes(2);
		expect(menus.loaded()).toBe('in');
		error.mockRestore();
	});
});
