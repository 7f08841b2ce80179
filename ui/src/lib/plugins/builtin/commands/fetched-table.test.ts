// Fresh modules: a production build fetches the commands' table beside the window's start; the other
// built-in plug-ins register before it is in, the commands once it is.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { PluginManager } from '../../plugin-manager';
import type { QuorexPlugin } from '../../types';
import { fakeHost, fakePane } from './test-support';

const TABLE_TEXT = readFileSync(path.join(import.meta.dirname, 'command-table.json'), 'utf8');

afterEach(() => {
	vi.unstubAllEnvs();
	vi.unstubAllGlobals();
	vi.restoreAllMocks();
});

/** The production modules, with every fetch answered by `answers` in turn. */
async function productionStart(answers: (() => Promise<Response>)[]) {
	vi.stubEnv('PROD', true);
	const fetched: string[] = [];
	vi.stubGlobal(
		'fetch',
		vi.fn((url: string) => {
			fetched.push(String(url));
			return answers.shift()!();
		})
	);
	vi.resetModules();
	const { registerBuiltinPlugins } = await import('../index');
	const registered: QuorexPlugin[] = [];
	const manager = {
		register: (plugin: QuorexPlugin) => void registered.push(plugin),
		prepareSettings: () => {},
		activate: async () => {}
	} as unknown as PluginManager;
	return { registerBuiltinPlugins, registered, manager, fetched, host: fakeHost(fakePane([])) };
}

const ids = (plugins: QuorexPlugin[]) => plugins.map((p) => p.id);

describe("the commands' table fetched in a production build", () => {
	it('registers the other built-in plug-ins at once and the commands, last, once the table is in', async () => {
		let answer!: (response: Response) => void;
		const { registerBuiltinPlugins, registered, manager, fetched, host } = await productionStart([
			() => new Promise<Response>((resolve) => (answer = resolve))
		]);
		const done = registerBuiltinPlugins(manager, { commandHost: host });
		expect(fetched).toHaveLength(1);
		expect(ids(registered)).toContain('quorex.builtin.modules');
		expect(ids(registered)).not.toContain('quorex.builtin-commands');
		answer(new Response(TABLE_TEXT));
		await done;
		expect(ids(registered).at(-1)).toBe('quorex.builtin-commands');
		const providers = registered.at(-1)!.providers as unknown as { commands: { id: string; label: string; shortcut?: { defaults: string[] } }[] }[];
		const newTab = providers.flatMap((p) => p.commands ?? []).find((c) => c.id === 'core.tab.new');
		expect(newTab).toMatchObject({ label: 'New Tab', shortcut: { defaults: ['CmdOrCtrl+T'] } });
	});

	it.each([
		['a refused read', () => Promise.resolve(new Response('', { status: 404, statusText: 'Not Found' }))],
		['a failed fetch', () => Promise.reject(new TypeError('Failed to fetch'))]
	])('after %s the window starts without the commands, and the next start reads the table again', async (_, failure) => {
		const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
		const { registerBuiltinPlugins, registered, manager, fetched, host } = await productionStart([
			// The read begun as the script starts, and the one the registration asks for again.
			failure,
			failure,
			() => Promise.resolve(new Response(TABLE_TEXT))
		]);
		await registerBuiltinPlugins(manager, { commandHost: host });
		expect(ids(registered)).toContain('quorex.builtin.modules');
		expect(ids(registered)).not.toContain('quorex.builtin-commands');
		expect(logged).toHaveBeenCalledWith('The built-in commands could not be registered:', expect.anything());
		registered.length = 0;
		await registerBuiltinPlugins(manager, { commandHost: host });
		expect(ids(registered).at(-1)).toBe('quorex.builtin-commands');
		expect(fetched).toHaveLength(3);
	});
});
