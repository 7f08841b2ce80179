import { beforeEach, describe, expect, it } from 'vitest';
import { getToastManager } from 'brenmoor-ui';
import { createNotifyAPI } from './notify-api';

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
});
