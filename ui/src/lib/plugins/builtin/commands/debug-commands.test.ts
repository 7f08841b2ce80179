import { describe, expect, it, vi } from 'vitest';
import type { BuiltinCommandContext } from './types';
import { debugCommandProvider } from './debug-commands';
import { fakeHost, fakePane, file, folder, parentRow } from './test-support';

const ctx = (selected: ReturnType<typeof file>[], pane: unknown): BuiltinCommandContext => ({
	pane: pane as BuiltinCommandContext['pane'],
	selectedFiles: selected,
	targetFile: selected[0] ?? null,
	currentPath: '/t',
	isWorkspace: false,
	hasPropertySchema: false,
	activeContextKeys: new Set(['hasSingleSelection', 'always'])
});

describe('Debug File command', () => {
	const pane = fakePane([file('a.txt'), folder('d')]);
	const host = fakeHost(pane);
	host.openDebugFile = vi.fn(async () => {});
	const [command] = debugCommandProvider(host).commands;

	it('is the developer catalogue item with no placements', () => {
		expect(command).toMatchObject({
			id: 'quorex.debug.file',
			label: 'Debug File',
			category: 'Developer',
			description: 'Show raw host data for the selected file or folder (JSON dump)',
			contextKeys: ['hasSingleSelection'],
			searchAliases: ['debug file', 'raw file data', 'file debug', 'inspect file']
		});
		expect(command.defaultPlacements).toBeUndefined();
	});

	it.each([
		['one file', [file('a.txt')], true],
		['one folder', [folder('d')], true],
		['the parent row', [parentRow()], false],
		['two entries', [file('a.txt'), folder('d')], false],
		['nothing', [], false]
	])('%s: available %s', (_, selected, available) => {
		expect(command.when!(ctx(selected, pane))).toBe(available);
	});

	it('opens the view with the entry, the pane and the active context keys', async () => {
		const entry = file('a.txt');
		await command.action(ctx([entry], pane));
		expect(host.openDebugFile).toHaveBeenCalledWith(entry, pane, ['hasSingleSelection', 'always']);
	});
});
