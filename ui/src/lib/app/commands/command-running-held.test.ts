// Commands asked for before the code that runs them is in: that code is held back here until the test lets it in.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installKeyboardShortcutHandler, ShortcutManager } from '$lib/app/shortcuts';
import { PaneContext } from '$lib/layout';
import { CommandManager, loadCommandRunning } from './command-manager.svelte';
import type { CommandContext } from './types';

const code = vi.hoisted(() => {
	let release!: () => void;
	return { arrived: new Promise<void>((resolve) => (release = resolve)), release: () => release() };
});
vi.mock('./command-running', async (original) => {
	await code.arrived;
	return original();
});

const stops: (() => void)[] = [];
afterEach(() => stops.splice(0).forEach((stop) => stop()));

describe('commands asked for before their running code is in', () => {
	it('runs a key, the keys after it and a click once the code comes, each once', async () => {
		const shortcuts = new ShortcutManager({ platform: 'linux' });
		const toasts = { add: vi.fn() };
		const pane = (id: string, currentPath: string) => {
			const view = { sortedFiles: [], selectedPaths: [] };
			const made = new PaneContext(id, { environment: { createExplorer: () => ({ navigate: async () => {}, destroy: () => {}, viewManager: view }) } });
			made.navigation.currentPath = currentPath;
			return made;
		};
		let shown = pane('pane-a', '/a');
		const manager = new CommandManager({ shortcuts, toasts, activeExplorerPane: () => shown });
		const ran: string[] = [];
		const record = (ctx: CommandContext) => void ran.push(`${ctx.currentPath}`);
		manager.registerProvider({
			type: 'command',
			id: 'p',
			name: 'P',
			commands: [
				{ id: 'mark', label: 'Mark', action: record, shortcut: { defaults: ['Ctrl+M'] }, toastData: { message: 'Marked' } },
				{ id: 'other', label: 'Other', action: (ctx) => void ran.push(`other ${ctx.currentPath}`), shortcut: { defaults: ['Ctrl+O'] } }
			]
		});
		stops.push(installKeyboardShortcutHandler(shortcuts));
		const heard: string[] = [];
		const listener = (event: KeyboardEvent) => heard.push(event.key);
		window.addEventListener('keydown', listener);
		stops.push(() => window.removeEventListener('keydown', listener));
		const press = (key: string) => {
			const event = new KeyboardEvent('keydown', { key, ctrlKey: true, bubbles: true, cancelable: true });
			document.body.dispatchEvent(event);
			return event;
		};

		const click = manager.execute('mark');
		const keys = [press('m'), press('o')];
		expect(keys.map((k) => k.defaultPrevented)).toEqual([true, true]);
		// A click acts on the pane shown when it was asked for.
		shown = pane('pane-b', '/b');
		await new Promise((resolve) => setTimeout(resolve, 20));
		expect([ran, heard, toasts.add.mock.calls.length]).toEqual([[], [], 0]);

		code.release();
		await loadCommandRunning();
		expect(await click).toBe(true);
		// The keys keep their order; the click, asked for apart from them, keeps its pane.
		await expect.poll(() => ran.filter((r) => r !== '/a')).toEqual(['/b', 'other /b']);
		expect(ran.filter((r) => r === '/a')).toHaveLength(1);
		expect(heard).toEqual(['m', 'o']);
		expect(toasts.add.mock.calls).toEqual([[{ message: 'Marked' }], [{ message: 'Marked' }]]);
	});
});
