import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Core } from '$lib/app/core.svelte';
import { PREFERENCES_CHANGED_EVENT } from '$lib/app/preferences';
import ContextMenusPage from './pages/ContextMenusPage.svelte';
import { OrderedWrites } from './context-menus-page.logic';

afterEach(cleanup);

const PROVIDERS: Record<string, string> = { 'quorex.commands.file': 'File', 'acme.tools': 'Acme Tools' };
const command = (id: string, label: string, providerId: string, description?: string) => ({
	command: { id, label, description, defaultPlacements: [{ area: 'contextMenu' }] },
	providerId
});
const REGISTRATIONS = [
	command('core.file.rename', 'Rename', 'quorex.commands.file', 'Rename the selected item'),
	command('core.file.delete', 'Delete', 'quorex.commands.file'),
	command('acme.hash', 'Compute hash', 'acme.tools'),
	command('acme.upload', 'Upload', 'acme.tools', 'Send to the server')
];

function setup(hidden: string[] = [], failFirstWrite = false) {
	const writes: string[][] = [];
	const log: string[] = [];
	let stored = [...hidden];
	const core = {
		commands: {
			registry: { getAllRegistrations: () => REGISTRATIONS },
			getProviderName: (id: string) => PROVIDERS[id]
		},
		state: {
			get hiddenContextMenuEntryKeys() {
				return stored;
			},
			setHiddenContextMenuEntryKeys: vi.fn(async (keys: string[]) => {
				writes.push(keys);
				log.push('write');
				if (failFirstWrite && writes.length === 1) throw new Error('Failed to write session.json');
				stored = [...new Set(keys)];
			})
		},
		bridge: {
			emit: vi.fn(async (event: string) => {
				log.push(event);
			})
		}
	} as unknown as Core;
	render(ContextMenusPage, { core, navigate: () => {} });
	return { core, writes, log, stored: () => stored };
}

const toggle = (label: string) => screen.getByRole('switch', { name: label });
const showAll = () => screen.getByRole('button', { name: 'Show all' }) as HTMLButtonElement;

describe('Context Menus page', { timeout: 20_000 }, () => {
	it('hiding an entry stores its key, then announces the change', async () => {
		const { log, stored } = setup();
		expect(toggle('Rename').getAttribute('aria-checked')).toBe('true');
		await fireEvent.click(toggle('Rename'));
		expect(toggle('Rename').getAttribute('aria-checked')).toBe('false');
		await vi.waitFor(() => expect(log).toEqual(['write', PREFERENCES_CHANGED_EVENT]));
		expect(stored()).toEqual(['command:core.file.rename']);
	});

	it('toggling off and on quickly writes twice in order, ending visible, even when the first write fails', async () => {
		const { writes, stored, log } = setup([], true);
		await fireEvent.click(toggle('Delete'));
		await fireEvent.click(toggle('Delete'));
		await vi.waitFor(() => expect(writes).toEqual([['command:core.file.delete'], []]));
		expect(stored()).toEqual([]);
		await vi.waitFor(() => expect(log).toEqual(['write', 'write', PREFERENCES_CHANGED_EVENT]));
	});

	it('"Show all" keeps only keys of entries not registered, and waits for a registered hidden one', async () => {
		const { stored } = setup(['command:gone.plugin.thing']);
		expect(showAll().disabled).toBe(true);
		await fireEvent.click(toggle('Upload'));
		expect(showAll().disabled).toBe(false);
		await fireEvent.click(showAll());
		expect(toggle('Upload').getAttribute('aria-checked')).toBe('true');
		await vi.waitFor(() => expect(stored()).toEqual(['command:gone.plugin.thing']));
		expect(showAll().disabled).toBe(true);
	});

	it.each([
		['acme tools', ['Compute hash', 'Upload']],
		['  SERVER ', ['Upload']],
		['core.file.del', ['Delete']]
	])('searching %j lists %j', async (search, labels) => {
		setup();
		await fireEvent.input(screen.getByRole('searchbox', { name: 'Search menu entries' }), { target: { value: search } });
		const shown = screen.queryAllByRole('switch').map((s) => s.getAttribute('aria-label'));
		expect(shown).toEqual(labels);
	});

	it('says so when nothing matches', async () => {
		setup();
		await fireEvent.input(screen.getByRole('searchbox', { name: 'Search menu entries' }), { target: { value: 'zzz' } });
		expect(screen.getByText('No menu entries match \u201czzz\u201d')).toBeTruthy();
	});

	it('groups providers under their names, in catalogue order', () => {
		setup();
		const headings = [...document.querySelectorAll('.context-menus-page__provider')].map((h) => h.textContent);
		expect(headings).toEqual(['File', 'Workspaces', 'Acme Tools']);
	});
});

describe('OrderedWrites', () => {
	it('runs writes in order and lets a failure through to its own caller only', async () => {
		const done: number[] = [];
		const writes = new OrderedWrites<number>(async (n) => {
			await new Promise((r) => setTimeout(r, 3 - n));
			if (n === 1) throw new Error('one');
			done.push(n);
		});
		const results = await Promise.allSettled([writes.push(0), writes.push(1), writes.push(2)]);
		expect(done).toEqual([0, 2]);
		expect(results.map((r) => r.status)).toEqual(['fulfilled', 'rejected', 'fulfilled']);
	});
});
