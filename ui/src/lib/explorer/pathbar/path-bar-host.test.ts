// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { MenuItem } from 'brenmoor-ui';
import type { Command } from '$lib/app/commands/types';
import { createPathBarHost, type PathBarCommandSource } from './path-bar-host';

const child = (id: string, menuGroup?: string, hidden = false) => ({ id, label: id, menuGroup, hidden, action: () => {} });

describe('a path-bar dropdown of child commands', () => {
	it('puts a separator between children of different menu groups, none around children left out', () => {
		const children = [child('folder', 'file'), child('markdown', 'file'), child('gone', 'view', true), child('property', 'workspace'), child('view', 'savedView')];
		const parent = { id: 'core.file.new', label: 'New', children, action: () => {} } as unknown as Command;
		const commands: PathBarCommandSource = {
			getCommandAsToolbarItem: () => ({ command: parent, placement: {}, icon: undefined, isAvailable: true, isDisabled: false, isActive: false, execute: () => {} }) as never,
			getShortcutDisplay: () => null,
			getContextFresh: () => ({}) as never,
			isAvailable: (c) => !(c as unknown as { hidden: boolean }).hidden,
			isDisabled: () => false
		};
		const host = createPathBarHost({
			commands,
			config: { pathBarConfigV3: { version: 3, items: [], customGroups: [] }, setPathBarConfigV3: async () => {} },
			invoke: async () => undefined as never,
			alert: () => {},
			openInNewTab: () => {},
			folderSources: () => ({})
		});
		const rows = host.command('core.file.new', null)!.childMenu();
		expect(rows.map((r: MenuItem) => (r.type === 'separator' ? '-' : (r as { id: string }).id))).toEqual(['folder', 'markdown', '-', 'property', '-', 'view']);
	});
});
