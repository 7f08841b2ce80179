// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { fakeRegistry } from '../testing/fakes';
import { defaultLayoutConfig, migratePanelLayoutSnapshot } from './dock-arrangement';
import { ModuleManager } from './module-manager.svelte';

const docks = ['left', 'right', 'bottom'] as ('left' | 'right' | 'bottom')[];
const registry = fakeRegistry([
	{ id: 'quorex.module.navigator', name: 'Navigator', allowedPositions: docks },
	{ id: 'quorex.module.preview', name: 'File', allowedPositions: docks },
	{ id: 'quorex.module.terminal', name: 'Terminal', allowedPositions: [...docks, 'center'], allowMultiple: true },
	{ id: 'quorex.module.help', name: 'Help', allowedPositions: ['center'] }
]);

function manager(stored: string | null = null) {
	const saved: string[] = [];
	const invoke = vi.fn(async (name: string, args?: Record<string, unknown>) => {
		if (name === 'get_dock_arrangement_cmd') return stored;
		if (name === 'set_dock_arrangement_cmd') saved.push(args!.snapshotJson as string);
		return null;
	});
	const destroyTerminalModuleInstance = vi.fn();
	const m = new ModuleManager({ invoke: invoke as never, registry, resources: { destroyTerminalModuleInstance } });
	return { m, saved, invoke, destroyTerminalModuleInstance };
}

const v8 = () => ({
	version: 8,
	config: {
		panels: {
			left: {
				position: 'left',
				arrangement: 'tabs',
				groups: [
					{
						id: 'default-left',
						modules: [
							{ id: 'tags-1', type: 'quorex.module.tags' },
							{ id: 'nav-default', type: 'navigator' },
							{ id: 'workspace-list-default', type: 'workspace-list' },
							{ id: 'recents-1', type: 'recents' }
						],
						activeModuleId: 'tags-1'
					}
				],
				size: 256,
				collapsed: false
			},
			right: defaultLayoutConfig().panels.right,
			bottom: defaultLayoutConfig().panels.bottom
		}
	},
	moduleStates: { 'tags-1': { q: 1 }, 'nav-default': { open: true } }
});

describe('dock arrangement load', () => {
	it('starts from an arrangement read before it without asking again', async () => {
		const { m, invoke } = manager('{"version":8}');
		m.init({ arrangement: JSON.stringify(v8()) });
		await m.ready();
		expect(m.moduleStates).toMatchObject({ 'nav-default': { open: true } });
		expect(invoke).not.toHaveBeenCalledWith('get_dock_arrangement_cmd');
	});
});

describe('dock arrangement migration', () => {
	it('drops tags modules, adds the property browser after the workspace list, and bumps the version', () => {
		const source = v8();
		const migrated = migratePanelLayoutSnapshot(source);
		const group = migrated.config.panels.left.groups[0];
		expect(group.modules.map((m) => m.id)).toEqual([
			'nav-default',
			'workspace-list-default',
			'property-browser-default',
			'recents-1'
		]);
		expect(group.activeModuleId).toBe('nav-default');
		expect(migrated.moduleStates).toEqual({ 'nav-default': { open: true } });
		expect(migrated.version).toBe(9);
		expect(source.version).toBe(8);
	});

	it('keeps an existing property browser and creates the left group when missing', () => {
		const withBrowser = v8();
		withBrowser.config.panels.right.groups[0].modules.push({ id: 'pb', type: 'property-browser' });
		expect(
			migratePanelLayoutSnapshot(withBrowser).config.panels.left.groups[0].modules.some(
				(m) => m.type === 'property-browser'
			)
		).toBe(false);
		const noGroups = v8();
		noGroups.config.panels.left.groups = [];
		expect(migratePanelLayoutSnapshot(noGroups).config.panels.left.groups).toEqual([
			{ id: 'default-left', modules: [{ id: 'property-browser-default', type: 'property-browser' }] }
		]);
	});

	it.each([[7], [10], [undefined]])('refuses version %s', (version) => {
		expect(() => migratePanelLayoutSnapshot({ ...v8(), version })).toThrow(
			`Unsupported panel layout version ${version}; expected 8 or 9`
		);
	});

	it('saves a migrated document at load, but not a default or current one', async () => {
		const old = manager(JSON.stringify(v8()));
		await old.m.ready();
		await old.m.flush();
		expect(old.saved.map((s) => JSON.parse(s).version)).toEqual([9]);

		const fresh = manager(null);
		await fresh.m.ready();
		expect(fresh.m.leftPanel.groups[0].modules.map((m) => m.id)).toEqual([
			'nav-default',
			'workspace-list-default',
			'property-browser-default'
		]);
		expect(fresh.m.bottomPanel.collapsed).toBe(true);
		await fresh.m.flush();
		expect(fresh.saved).toEqual([]);

		const missingDock = manager(JSON.stringify({ version: 9, config: { panels: { left: {}, right: {} } } }));
		await expect(missingDock.m.ready()).rejects.toThrow('Invalid current panel layout snapshot');
	});
});

describe('ModuleManager', () => {
	it('removing the last module keeps the only group but drops one of several', async () => {
		const { m, destroyTerminalModuleInstance } = manager();
		await m.ready();
		const term = m.addModule('bottom', 'terminal');
		expect(m.bottomPanel.collapsed).toBe(false);
		await m.removeModule(term.id);
		expect(destroyTerminalModuleInstance).toHaveBeenCalledWith(term.id);
		expect(m.bottomPanel.groups).toEqual([{ id: 'default-bottom', modules: [] }]);

		expect(m.moveModuleToNewGroup('page-default', 'right', 'inspector-default', 'after')).toBe(false);
		const a = m.addModule('right', 'terminal');
		expect(m.moveModuleToNewGroup(a.id, 'right', 'inspector-default', 'after')).toBe(true);
		expect(m.rightPanel.arrangement).toBe('split-v');
		expect(m.rightPanel.groups.map((g) => g.size)).toEqual([0.5, 0.5]);
		await m.removeModule(a.id);
		expect(m.rightPanel.groups.map((g) => g.id)).toEqual(['inspector-default']);
		expect(m.rightPanel.arrangement).toBe('tabs');
	});

	it('halves weights on every split and refuses to split a group by its own only module', async () => {
		const { m } = manager();
		await m.ready();
		const a = m.addModule('bottom', 'terminal');
		const b = m.addModule('bottom', 'terminal');
		const c = m.addModule('bottom', 'terminal');
		expect(m.moveModuleToNewGroup(b.id, 'bottom', 'default-bottom', 'after')).toBe(true);
		const second = m.bottomPanel.groups[1];
		expect(m.moveModuleToNewGroup(b.id, 'bottom', second.id, 'before')).toBe(false);
		expect(m.moveModuleToNewGroup(c.id, 'bottom', second.id, 'after')).toBe(true);
		expect(m.bottomPanel.groups.map((g) => [g.size, g.modules.map((x) => x.id)])).toEqual([
			[0.5, [a.id]],
			[0.25, [b.id]],
			[0.25, [c.id]]
		]);
		expect(m.bottomPanel.arrangement).toBe('split-h');
	});

	it('refuses positions the provider does not allow and puts a failed move back', async () => {
		const { m } = manager();
		await m.ready();
		expect(m.adoptModule({ id: 'h', type: 'help' }, 'left')).toBe(false);
		expect(m.adoptModule({ id: 'nav-default', type: 'navigator' }, 'left')).toBe(false);
		expect(m.moveModule('nav-default', 'right', 'inspector-default', 0)).toBe(true);
		expect(m.findModule('nav-default')).toMatchObject({ position: 'right', groupId: 'inspector-default', index: 0 });
		expect(m.leftPanel.groups[0].activeModuleId).toBe('workspace-list-default');
	});

	it('reveals a stored short-typed instance instead of adding another', async () => {
		const { m } = manager();
		await m.ready();
		m.setActiveModule('left', 'workspace-list-default');
		const found = m.revealModule('quorex.module.navigator');
		expect(found?.id).toBe('nav-default');
		expect(m.leftPanel.groups[0].activeModuleId).toBe('nav-default');
		expect(m.focusRequest?.id).toBe('nav-default');
		expect(m.findModulesByType('navigator')).toHaveLength(1);
	});

	it('queues saves behind each other, a failed one not stopping the next', async () => {
		let calls = 0;
		const seen: number[] = [];
		const invoke = vi.fn(async (name: string, args?: Record<string, unknown>) => {
			if (name === 'get_dock_arrangement_cmd') return null;
			calls++;
			if (calls === 1) throw 'disk full';
			seen.push(JSON.parse(args!.snapshotJson as string).config.panels.left.size);
		});
		const m = new ModuleManager({ invoke: invoke as never, registry, log: () => {} });
		await m.ready();
		m.setPanelSize('left', 300);
		m.setPanelSize('left', 310);
		await m.flush();
		expect(seen).toEqual([310]);
	});
});
