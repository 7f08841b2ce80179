import { afterEach, expect, it, vi } from 'vitest';
import { registerFileBrowserGlobalListeners } from './file-browser-listeners';

const stops: (() => void)[] = [];
afterEach(() => stops.splice(0).forEach((stop) => stop()));

function register(takes: boolean) {
	const mouse = vi.fn(() => takes);
	const escape = vi.fn();
	stops.push(registerFileBrowserGlobalListeners(mouse, escape));
	return { mouse, escape };
}
const press = (type: string, button: number) => window.dispatchEvent(new MouseEvent(type, { button, bubbles: true, cancelable: true }));

it('offers a side button to the browsers in order until one takes it, and never any other button', () => {
	const first = register(false);
	const second = register(true);
	const third = register(true);
	for (const type of ['mousedown', 'mouseup', 'auxclick']) press(type, 3);
	press('mousedown', 4);
	press('mousedown', 0);
	press('mousedown', 1);
	expect(first.mouse).toHaveBeenCalledTimes(4);
	expect(second.mouse).toHaveBeenCalledTimes(4);
	expect(third.mouse).not.toHaveBeenCalled();
});

it('gives Escape to the first browser only, and leaves the window once the last browser goes', () => {
	const spy = vi.spyOn(window, 'removeEventListener');
	const first = register(false);
	const second = register(false);
	window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
	window.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' }));
	expect(first.escape).toHaveBeenCalledTimes(1);
	expect(second.escape).not.toHaveBeenCalled();
	stops.shift()!();
	window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
	expect(second.escape).toHaveBeenCalledTimes(1);
	expect(spy).not.toHaveBeenCalled();
	stops.shift()!();
	expect(spy.mock.calls.map(([type]) => type).sort()).toEqual(['auxclick', 'keydown', 'mousedown', 'mouseup']);
	press('mousedown', 3);
	expect(second.mouse).not.toHaveBeenCalled();
	spy.mockRestore();
});
