import { describe, expect, it, vi } from 'vitest';
import { holdKeysUntil } from './held-keys';

const press = (key: string) => document.body.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));

describe('keys held for a command whose code is loading', () => {
	it('drops the held keys when the code cannot load, and lets later keys through', async () => {
		const heard: string[] = [];
		const listener = (event: KeyboardEvent) => heard.push(event.key);
		window.addEventListener('keydown', listener);
		const error = vi.spyOn(console, 'error').mockImplementation(() => {});
		let fail!: (err: Error) => void;
		holdKeysUntil(new KeyboardEvent('keydown', { key: 'F2' }), new Promise((_, reject) => (fail = reject)));
		press('x');
		expect(heard).toEqual([]);
		fail(new Error('offline'));
		await new Promise((resolve) => setTimeout(resolve, 0));
		press('y');
		expect(heard).toEqual(['y']);
		expect(error).toHaveBeenCalledOnce();
		error.mockRestore();
		window.removeEventListener('keydown', listener);
	});
});
