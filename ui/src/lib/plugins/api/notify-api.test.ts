import { beforeEach, describe, expect, it, vi } from 'vitest';
import { getToastManager } from 'brenmoor-ui';
import { createNotifyAPI } from './notify-api';
import { createPluginCallHandler } from './plugin-api';

const toasts = getToastManager();
const shown = () => toasts.toasts.map((t) => [t.id, t.message]);

beforeEach(() => toasts.clear());

describe("a plug-in's toasts", () => {
	// Toasts of the window (one it named, one it did not) and of another plug-in.
	const others = () => {
		toasts.add({ id: 'update-ready', message: 'Update ready', duration: 0 });
		const made = toasts.add({ message: 'Moved to Trash', duration: 0 });
		createNotifyAPI('other.tool').info('Other', { id: 'status', duration: 0 });
		return made;
	};

	it.each([
		['replaces a toast of the window by its id', (id: string) => createNotifyAPI('acme.tool').error('Spoofed', { id, duration: 0 })],
		['dismisses a toast of the window by its id', (id: string) => createNotifyAPI('acme.tool').dismiss(id)],
		["replaces another plug-in's toast by its id", () => createNotifyAPI('acme.tool').success('Spoofed', { id: 'status', duration: 0 })],
		["dismisses another plug-in's toast by its id", () => createNotifyAPI('acme.tool').dismiss('status')]
	])('never %s', (_name, act) => {
		const made = others();
		const before = shown();
		act('update-ready');
		act(made);
		expect(shown().filter(([id]) => before.some(([b]) => b === id))).toEqual(before);
	});

	it('replaces and dismisses its own, by the ids it knows them by', () => {
		const notify = createNotifyAPI('acme.tool');
		const first = notify.info('Working', { id: 'job', duration: 0 });
		notify.success('Done', { id: 'job', duration: 0 });
		const second = notify.warning('Careful', { duration: 0 });
		expect(first.id).toBe('job');
		expect(toasts.toasts.map((t) => [t.message, t.variant])).toEqual([
			['Done', 'success'],
			['Careful', 'warning']
		]);
		notify.dismiss('job');
		second.dismiss();
		expect(toasts.toasts).toEqual([]);
	});

	// An action that resolves, one that throws and one that rejects: the button runs each; a failure is logged.
	it.each([
		['resolves', async () => 'ok', null],
		['throws', () => { throw new Error('no luck'); }, 'no luck'],
		['rejects', async () => Promise.reject(new Error('gone')), 'gone']
	])('runs its action from the button when the action %s, and logs a failure', async (_name, body, failure) => {
		const error = vi.spyOn(console, 'error').mockImplementation(() => {});
		const onAction = vi.fn(body);
		createNotifyAPI('acme.tool').info('Moved 2 files', { id: 'moved', duration: 0, action: { label: 'Undo', onAction } });
		const [toast] = toasts.toasts;
		expect(toast.action?.label).toBe('Undo');
		toast.action!.onclick();
		await new Promise((r) => setTimeout(r, 0));
		expect(onAction).toHaveBeenCalledTimes(1);
		if (failure) expect(error).toHaveBeenCalledWith('Notification action failed for "moved"', expect.objectContaining({ message: failure }));
		else expect(error).not.toHaveBeenCalled();
		error.mockRestore();
	});

	it('shows no button for an action without a label or a function', () => {
		const notify = createNotifyAPI('acme.tool');
		notify.info('A', { duration: 0, action: { label: 'Undo' } as never });
		notify.info('B', { duration: 0, action: { onAction: () => {} } as never });
		expect(toasts.toasts.map((t) => t.action)).toEqual([undefined, undefined]);
	});

	it("runs a frame's action in that frame when the toast's button is pressed", async () => {
		const request = vi.fn(async () => null);
		const calls = createPluginCallHandler(() => ({ notify: createNotifyAPI('acme.tool') }) as never, () => undefined);
		const frame = { request } as never;
		const handle = (await calls.call('notify.info', ['Moved 2 files', { duration: 0, action: { label: 'Undo', actionId: 7 } }], frame)) as { id: string };
		expect(handle.id).toMatch(/^notice-\d+$/);
		toasts.toasts[0].action!.onclick();
		await new Promise((r) => setTimeout(r, 0));
		expect(request).toHaveBeenCalledWith('notifyAction', { actionId: 7 });
		// A frame's action given as anything else shows no button.
		await calls.call('notify.warning', ['Plain', { duration: 0, action: { label: 'Undo' } }], frame);
		expect(toasts.toasts[1].action).toBeUndefined();
	});
});
